# JBIG2 images inside PDFs, for MuPDF; a static library, as MuPDF links it whole. The tarball
# has no configure script, and the library is a plain list of C files, so they are compiled
# directly (the _WIN32 branch of os_types.h stands in for the configure results).
source_package=jbig2dec
version=0.19-3
depends=()
expects=(lib/libjbig2dec.a include/jbig2.h lib/pkgconfig/jbig2dec.pc)

build() {
    cd "$build"
    local files=(jbig2.c jbig2_arith.c jbig2_arith_int.c jbig2_arith_iaid.c jbig2_huffman.c
        jbig2_hufftab.c jbig2_segment.c jbig2_page.c jbig2_symbol_dict.c jbig2_text.c
        jbig2_generic.c jbig2_refinement.c jbig2_mmr.c jbig2_halftone.c jbig2_image.c
        jbig2_image_pbm.c)
    local f
    for f in "${files[@]}"; do
        "$cross-gcc-posix" -O2 -c "$src/$f" -o "${f%.c}.o"
    done
    "$cross-ar" rcs libjbig2dec.a ./*.o
    install -m 644 libjbig2dec.a "$prefix/lib/"
    install -m 644 "$src/jbig2.h" "$prefix/include/"
    mkdir -p "$prefix/lib/pkgconfig"
    cat >"$prefix/lib/pkgconfig/jbig2dec.pc" <<PC
prefix=$prefix
Name: jbig2dec
Description: JBIG2 decoder library
Version: 0.19
Libs: -L\${prefix}/lib -ljbig2dec
Cflags: -I\${prefix}/include
PC
}
