#!/usr/bin/env bash
# Time and peak memory of `korvel-cli read-dee` and `korvel-cli identity` on two hostile PDFs:
# a 200 MB text stream packed into a few hundred KB, and a page of 14,400 × 14,400 points.
#
#   bench/hostile_pdf.sh [BUILD_FOLDER]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cli="$build/src/app/korvel-cli"
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing: apt-get install -y time" >&2; exit 1; }
cmake --build "$build" --target korvel-cli >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import sys, zlib

def one_page_pdf(path, width, height, content, entries):
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources << /Font << /F1 5 0 R >> >> "
        b"/Contents 4 0 R >>" % (width, height),
        b"<< /Length %d%s >>\nstream\n" % (len(content), entries) + content + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    pdf = b"%PDF-1.7\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(pdf))
        pdf += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(pdf)
    pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    pdf += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    open(path, "wb").write(pdf)

unit = b"(ABCDEFGHIJKLMNOPQRSTUVWXYZ ABCDEFGHIJKLMNOPQRSTUVWXYZ) Tj 0 -1 Td\n"
packer = zlib.compressobj(9)
chunk = unit * ((1 << 20) // len(unit))
packed = packer.compress(b"BT /F1 10 Tf 72 720 Td\n")
for _ in range(200):
    packed += packer.compress(chunk)
packed += packer.compress(b"ET\n") + packer.flush()
one_page_pdf(sys.argv[1] + "/bomb.pdf", 612, 792, packed, b" /Filter /FlateDecode")
one_page_pdf(sys.argv[1] + "/giant.pdf", 14400, 14400,
             b"BT /F1 12 Tf 36 14352 Td (A page larger than any sheet of paper) Tj ET\n", b"")
PY

printf '%-10s %-10s %10s %12s %s\n' command file seconds peak_MB exit
for pdf in bomb giant; do
    for command in read-dee identity; do
        set +e
        /usr/bin/time -v -o "$work/time.txt" "$cli" "$command" "$work/$pdf.pdf" >/dev/null 2>"$work/err.txt"
        status=$?
        set -e
        seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' "$work/time.txt")
        peak=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$work/time.txt")
        printf '%-10s %-10s %10s %12s %s\n' "$command" "$pdf.pdf ($(du -k "$work/$pdf.pdf" | cut -f1) KB)" "$seconds" "$peak" "$status"
    done
done
