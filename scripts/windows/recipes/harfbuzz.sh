# Text shaping for MuPDF and the font subsetting of the exporter (hb-subset). Shared: the static
# libharfbuzz.a and libharfbuzz-subset.a each carry the same internal objects and clash when
# one program links both.
source_package=harfbuzz
version=6.0.0+dfsg-3
depends=(freetype)
expects=(
    bin/libharfbuzz.dll bin/libharfbuzz-subset.dll lib/libharfbuzz.dll.a lib/libharfbuzz-subset.dll.a
    lib/pkgconfig/harfbuzz.pc lib/pkgconfig/harfbuzz-subset.pc include/harfbuzz/hb-subset.h
)

build() {
    cmake_package -DHB_BUILD_SUBSET=ON -DHB_HAVE_FREETYPE=ON -DHB_BUILD_UTILS=OFF \
        -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF -DHB_HAVE_INTROSPECTION=OFF \
        -DHB_HAVE_GRAPHITE2=OFF -DHB_BUILD_TESTS=OFF
    # HarfBuzz 6.0 installs the subset DLL only together with its utilities.
    install -m 644 "$build/libharfbuzz-subset.dll" "$prefix/bin/"
}
