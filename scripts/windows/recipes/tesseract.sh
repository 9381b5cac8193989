# The OCR engine, as lean as the identity read needs: no training tools, no curl, no libarchive,
# no OpenMP. -march=native would tune for the building machine, not the school's PC.
# Leptonica's link interface names OpenJPEG without its folder, so the linker is told by hand.
source_package=tesseract
version=5.3.0-2
depends=(leptonica)
expects=(bin/libtesseract53.dll lib/libtesseract53.dll.a lib/pkgconfig/tesseract.pc
    lib/cmake/tesseract/TesseractConfig.cmake include/tesseract/baseapi.h)

build() {
    cmake_package -DSW_BUILD=OFF -DBUILD_TRAINING_TOOLS=OFF -DBUILD_TESTS=OFF \
        -DDISABLE_CURL=ON -DDISABLE_ARCHIVE=ON -DOPENMP_BUILD=OFF -DGRAPHICS_DISABLED=ON \
        -DCOMPILER_SUPPORTS_MARCH_NATIVE=OFF -DENABLE_LTO=OFF \
        -DLeptonica_DIR="$prefix/lib/cmake/leptonica" \
        -DCMAKE_SHARED_LINKER_FLAGS="-L$prefix/lib" -DCMAKE_EXE_LINKER_FLAGS="-L$prefix/lib"
}
