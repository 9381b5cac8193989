# JPEG 2000 images inside PDFs, for MuPDF.
source_package=openjpeg2
version=2.5.0-2+deb12u3
depends=()
expects=(bin/libopenjp2.dll lib/libopenjp2.dll.a lib/pkgconfig/libopenjp2.pc include/openjpeg-2.5/openjpeg.h)

build() {
    cmake_package -DBUILD_STATIC_LIBS=OFF -DBUILD_CODEC=OFF -DBUILD_TESTING=OFF
}
