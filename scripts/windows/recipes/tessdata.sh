# The Greek and English trained data, taken from Debian's tesseract-ocr-ell and tesseract-ocr-eng
# so that both systems read with the same models (English reads the tax number's digits again
# when the Greek model misreads them).
source_package=
version=1:4.1.0-2
depends=()
expects=(share/tessdata/ell.traineddata share/tessdata/eng.traineddata)

build() {
    mkdir -p "$prefix/share/tessdata"
    local language
    for language in ell eng; do
        install -m 644 "/usr/share/tesseract-ocr/5/tessdata/$language.traineddata" "$prefix/share/tessdata/"
    done
}
