# PDF reading and writing: libmupdf.a and libmupdf-third.a, static like Debian's package.
# Debian's tarball drops the third-party sources, so every library comes from the prefix; of the
# fonts it keeps only the Base 14 as generated C, which are compiled in (the other built-in
# fonts are left out: TOFU). The colour management (lcms2mt) is gone as in Debian's build, and
# HTML/EPUB are off because the gumbo parser is gone too.
source_package=mupdf
version=1.21.1+ds2-1+deb12u1
depends=(zlib freetype libjpeg-turbo openjpeg2 jbig2dec mujs harfbuzz)
expects=(lib/libmupdf.a lib/libmupdf-third.a include/mupdf/fitz.h include/mupdf/pdf.h)

build() {
    cd "$src"
    local fonts
    fonts=$(cd "$src" && echo generated/resources/fonts/urw/*.cff.c)
    local includes="-I$prefix/include -I$prefix/include/freetype2 -I$prefix/include/harfbuzz"
    includes+=" -I$prefix/include/openjpeg-2.5 -I/usr/$cross/include"
    local defines="-DFZ_ENABLE_ICC=0 -DFZ_ENABLE_HTML=0 -DFZ_ENABLE_EPUB=0 -DTOFU -DTOFU_CJK"
    local flags=(
        OS=MINGW build=release verbose=yes prefix="$prefix"
        CC="$cross-gcc-posix" CXX="$cross-g++-posix" AR="$cross-ar" RANLIB="$cross-ranlib"
        LD="$cross-ld" WINDRES="$cross-windres"
        USE_SYSTEM_LIBS=yes USE_SYSTEM_MUJS=yes USE_SYSTEM_LCMS2=yes
        HAVE_OBJCOPY=no HAVE_GLUT=no HAVE_X11=no HAVE_PTHREAD=no
        FONT_GEN="$fonts"
        XCFLAGS="-O2 $includes $defines"
    )
    make -j"$jobs" "${flags[@]}" libs

    # The product links both archives whole, so every symbol in them must resolve against the
    # prefix: a program linked the same way proves it (an HTML object calling gumbo would not).
    cat >"$build/smoke.c" <<'C'
#include <mupdf/fitz.h>
int main(void)
{
    fz_context *ctx = fz_new_context(NULL, NULL, FZ_STORE_DEFAULT);
    fz_register_document_handlers(ctx);
    fz_drop_context(ctx);
    return 0;
}
C
    "$cross-gcc-posix" "$build/smoke.c" -Iinclude -o "$build/smoke.exe" \
        -Wl,--whole-archive build/release/libmupdf.a build/release/libmupdf-third.a \
        -Wl,--no-whole-archive -L"$prefix/lib" -lmujs -lharfbuzz -lfreetype -lopenjp2 \
        -ljbig2dec -ljpeg -lz -lm

    make "${flags[@]}" install-libs
}
