# The exporter tests open the written workbooks again; reading needs no encryption.
source_package=libzip
version=1.7.3-1
depends=(zlib)
expects=(bin/libzip.dll lib/libzip.dll.a lib/pkgconfig/libzip.pc include/zip.h)

build() {
    cmake_package -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF \
        -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
        -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_DOC=OFF
}
