# The OCR engine, as lean as the identity read needs: no training tools, no curl, no libarchive,
# no OpenMP. -march=native would tune for the building machine, not the school's PC.
source_package=tesseract
version=5.3.0-2
depends=(leptonica)
expects=(bin/libtesseract-5.dll lib/libtesseract.dll.a lib/pkgconfig/tesseract.pc
    lib/cmake/tesseract/TesseractConfig.cmake include/tesseract/baseapi.h)

build() {
    cmake_package -DSW_BUILD=OFF -DBUILD_TRAINING_TOOLS=OFF -DBUILD_TESTS=OFF \
        -DDISABLE_CURL=ON -DDISABLE_ARCHIVE=ON -DOPENMP_BUILD=OFF -DGRAPHICS_DISABLED=ON \
        -DCOMPILER_SUPPORTS_MARCH_NATIVE=OFF -DENABLE_LTO=OFF \
        -DLeptonica_DIR="$prefix/lib/cmake/leptonica"
}
