# MuPDF's JavaScript interpreter, for forms; one static library built from one.c.
source_package=mujs
version=1.3.2-1
depends=()
expects=(lib/libmujs.a include/mujs.h)

build() {
    cd "$build"
    "$cross-gcc-posix" -O2 -std=c99 -c "$src/one.c" -o one.o
    "$cross-ar" rcs libmujs.a one.o
    install -m 644 libmujs.a "$prefix/lib/"
    install -m 644 "$src/mujs.h" "$prefix/include/"
}
