# The Greek trained data, taken from Debian's tesseract-ocr-ell so that both systems read with
# the same model.
source_package=
version=1:4.1.0-2
depends=()
expects=(share/tessdata/ell.traineddata)

build() {
    local data=/usr/share/tesseract-ocr/5/tessdata/ell.traineddata
    mkdir -p "$prefix/share/tessdata"
    install -m 644 "$data" "$prefix/share/tessdata/"
}
