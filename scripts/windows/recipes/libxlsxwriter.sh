# The exporter's workbooks. Configured like Debian's package, but with the bundled minizip and
# MD5 code (Debian links the system minizip and OpenSSL, neither of which is built here).
source_package=libxlsxwriter
version=1.1.4-2
depends=(zlib)
expects=(bin/libxlsxwriter.dll lib/libxlsxwriter.dll.a lib/pkgconfig/xlsxwriter.pc include/xlsxwriter.h)

build() {
    cmake_package -DUSE_SYSTEM_MINIZIP=OFF -DUSE_OPENSSL_MD5=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
}
