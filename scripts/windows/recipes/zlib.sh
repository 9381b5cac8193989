# Debian's own mingw-w64 zlib (libz-mingw-w64-dev, libz-mingw-w64): headers and import library
# stay in the toolchain's sysroot, where every CMake build finds them; the DLL and a pkg-config
# file come into the prefix so that programs can be deployed and pkg-config users find it.
source_package=
version=1.2.13+dfsg-1
depends=()
expects=(bin/zlib1.dll lib/pkgconfig/zlib.pc)

build() {
    install -m 644 "/usr/$cross/lib/zlib1.dll" "$prefix/bin/"
    mkdir -p "$prefix/lib/pkgconfig"
    install -m 644 "/usr/$cross/lib/pkgconfig/zlib.pc" "$prefix/lib/pkgconfig/"
}
