# For Leptonica, which reads and writes the pages Tesseract recognises.
source_package=libpng1.6
version=1.6.39-2+deb12u5
depends=(zlib)
expects=(bin/libpng16.dll lib/libpng16.dll.a lib/pkgconfig/libpng.pc include/png.h)

build() {
    cmake_package -DPNG_SHARED=ON -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
}
