#!/usr/bin/env bash
# The Debian package as a school's machine gets it: made with CPack from this build, unpacked with
# dpkg-deb into a temporary root, and its programs run from there with a clean environment (no
# KORVEL_DATA_DIR, no library path, a temporary home and working folder), so nothing of the build
# tree can stand in for what the package lacks.
#
#   package_test.sh BUILD_DIR SOURCE_DIR DEE_FIXTURE_PDF
set -euo pipefail
build=$1
source=$2
fixture=$3

work=$(mktemp -d /tmp/korvel-package-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# --- the package ---------------------------------------------------------------------------------
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack could not build the package"
fi
debs=("$work"/out/korvel_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single korvel_*.deb in $(ls "$work/out")"
deb=${debs[0]}
echo "package: $(basename "$deb") ($(du -h "$deb" | cut -f1))"

[ "$(dpkg-deb -f "$deb" Package)" = korvel ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Ours, and what dpkg-shlibdeps found in the programs' shared libraries.
for wanted in tesseract-ocr-ell tesseract-ocr-eng libqt6widgets6 libcurl4 libxlsxwriter libsodium libtesseract libharfbuzz-subset0 libsqlite3-0 libical3 libc6; do
    grep -q "$wanted" <<<"$depends" || fail "Depends lacks $wanted"
done
# The private MuPDF library is in the package, not a dependency.
! grep -q "mupdf" <<<"$depends" || fail "Depends names MuPDF"
[ "$(dpkg-deb -f "$deb" Recommends)" = "chromium-driver | firefox-esr, fonts-symbola" ] ||
    fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"

# --- its files -----------------------------------------------------------------------------------
root="$work/root"
dpkg-deb -x "$deb" "$root"
usr="$root/usr"
for program in korvel kyvra-basic kyvra-pro korvel-cli; do
    [ -x "$usr/bin/$program" ] || fail "usr/bin/$program missing"
    runpath=$(readelf -d "$usr/bin/$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    [ "$runpath" = '$ORIGIN/../lib/korvel' ] || fail "$program RUNPATH is '$runpath'"
    if ldd "$usr/bin/$program" | grep -q "not found"; then
        ldd "$usr/bin/$program" >&2
        fail "$program misses a library"
    fi
done
# The modules loaded on demand (MuPDF's library too, with the first document) sit in the private
# folder and find what they link; reading a card below loads MuPDF's from there.
for module in libkorvel_mupdf.so libkorvel_ocr.so libkorvel_http.so libkorvel_hb_subset.so libkorvel_xlsx.so \
    libkorvel_ical.so libkorvel_sodium.so libkorvel_cli_helper.so libkorvel_cli_project.so; do
    [ -f "$usr/lib/korvel/$module" ] || fail "usr/lib/korvel/$module missing"
    if ldd "$usr/lib/korvel/$module" | grep -q "not found"; then
        ldd "$usr/lib/korvel/$module" >&2
        fail "$module misses a library"
    fi
done
cmp -s "$usr/share/korvel/categories.json" "$source/data/categories.json" || fail "share/korvel/categories.json"
for id in gr.korvel.Korvel gr.korvel.KyvraBasic gr.korvel.KyvraPro; do
    entry="$usr/share/applications/$id.desktop"
    [ -f "$entry" ] || fail "$id.desktop missing"
    desktop-file-validate "$entry" || fail "desktop-file-validate $id.desktop"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "icon $icon missing"
    program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [ -x "$usr/bin/$program" ] || fail "$id.desktop starts $program, which is not in the package"
done
appstreamcli validate --no-net "$usr/share/metainfo/gr.korvel.Korvel.metainfo.xml" ||
    fail "appstreamcli validate"
unexpected=$(cd "$root" && find . -type f | grep -v -E '^\./usr/(bin|lib/korvel|share/(korvel|applications|icons|metainfo|doc))/' || true)
[ -z "$unexpected" ] || fail "unexpected files in the package: $unexpected"

# --- running it ----------------------------------------------------------------------------------
home="$work/home"
mkdir -p "$home" "$work/cwd"
chmod 700 "$home" # also the runtime folder, which Qt wants private
cp "$fixture" "$work/cwd/card.pdf"
cat >"$work/cwd/project.dee.json" <<'JSON'
{
  "version": 10,
  "student": {"last_name": "Νικολάου", "first_name": "Ελένη"},
  "theory_programs": [
    {"protocol_number": "111/2025", "requested_category": "Β", "protocol_raw": "",
     "training_category": "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "default_instructor": "", "same_instructor": true,
     "lessons": [{"date": "01/02/2025", "instructor": "Παπαδόπουλος", "kind": "ΚΟΚ 1", "hours": "1",
                  "start": "08:30", "end": "09:15", "description": "Σήμανση", "lesson_id": 1}]}
  ]
}
JSON
run() {
    (cd "$work/cwd" && env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/data" \
        XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" LANG=el_GR.UTF-8 LC_ALL=el_GR.UTF-8 \
        QT_QPA_PLATFORM=offscreen "$@")
}

run env LD_DEBUG=files "$usr/bin/korvel-cli" read-dee card.pdf >"$work/card.json" 2>"$work/read.err" ||
    { cat "$work/read.err" >&2; fail "korvel-cli read-dee"; }
mupdf=$(sed -n 's/.*needed by \([^ ]*libkorvel_mupdf\.so\) .*/\1/p' "$work/read.err" | head -n 1)
[ -n "$mupdf" ] && [ "$(realpath "$mupdf")" = "$(realpath "$usr/lib/korvel/libkorvel_mupdf.so")" ] ||
    fail "read-dee took MuPDF from '$mupdf', not from the package"
grep -q '"protocol_number"' "$work/card.json" || fail "read-dee printed no protocol: $(cat "$work/card.json")"
echo "read-dee: $(tr -d '\n' <"$work/card.json" | cut -c1-160)…"

run "$usr/bin/korvel-cli" export-theory project.dee.json theory.pdf || fail "korvel-cli export-theory"
[ "$(head -c 5 "$work/cwd/theory.pdf")" = "%PDF-" ] || fail "export-theory wrote no PDF"
echo "export-theory: $(stat -c %s "$work/cwd/theory.pdf") bytes"

# The helper's commands come from the installed module.
run "$usr/bin/korvel-cli" identity card.pdf >"$work/identity.txt" 2>"$work/identity.err" ||
    { cat "$work/identity.err" >&2; fail "korvel-cli identity"; }
echo "identity: $(head -c 120 "$work/identity.txt")"
# The lesson book starts, finds its catalogue in share/korvel and paints its window, without
# loading the libraries that only certification, exports or documents need (the loader names each
# file it opens).
painted=$(run timeout 120 env KORVEL_EXIT_AFTER_FIRST_PAINT=1 LD_DEBUG=files "$usr/bin/korvel" 2>"$work/korvel.err") ||
    { cat "$work/korvel.err" >&2; fail "korvel did not start"; }
[ "$painted" = KORVEL_FIRST_PAINT ] || fail "korvel printed '$painted'"
for library in libcurl libtesseract liblept libxlsxwriter libharfbuzz-subset libkorvel_ocr libkorvel_http \
    libkorvel_mupdf libmujs libopenjp2 libjbig2dec libsodium libkorvel_sodium libical libkorvel_ical; do
    ! grep -q "file=$library" "$work/korvel.err" || fail "korvel loaded $library at start"
done
echo "korvel: first paint"
echo "package test passed"
