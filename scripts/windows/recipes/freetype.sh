# MuPDF's and HarfBuzz's font rasteriser; zlib for compressed fonts, nothing else.
source_package=freetype
version=2.12.1+dfsg-5+deb12u4
depends=(zlib)
expects=(bin/libfreetype.dll lib/libfreetype.dll.a lib/pkgconfig/freetype2.pc include/freetype2/ft2build.h)

build() {
    cmake_package -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}
