# Without the SIMD code, which needs nasm: scanned pages decode fast enough in C.
source_package=libjpeg-turbo
version=1:2.1.5-2
depends=()
expects=(bin/libjpeg-62.dll lib/libjpeg.dll.a lib/pkgconfig/libjpeg.pc include/jpeglib.h)

build() {
    cmake_package -DENABLE_STATIC=OFF -DENABLE_SHARED=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
}
