# Tesseract's image library; reads the PNG, JPEG and JPEG 2000 pages it is handed.
source_package=leptonlib
version=1.82.0-3
depends=(zlib libpng libjpeg-turbo openjpeg2)
expects=(bin/libleptonica-1.82.0.dll lib/libleptonica-1.82.0.dll.a lib/pkgconfig/lept.pc
    lib/cmake/leptonica/LeptonicaConfig.cmake include/leptonica/allheaders.h)

build() {
    # OpenJPEG comes through pkg-config, whose -L the build drops: the linker is told by hand.
    cmake_package -DSW_BUILD=OFF -DBUILD_PROG=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON -DCMAKE_SHARED_LINKER_FLAGS="-L$prefix/lib"
}
