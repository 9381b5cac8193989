#!/usr/bin/env bash
# Size and speed of the declaration PDFs: a 28-row theory declaration and a 20-row practice
# declaration of bench/sample_project.dee.json, written by korvel-cli, and the time of
# `korvel-cli export-theory` against `mutool create` writing one page of the same content stream
# with the same two font files. Both commands run in one hyperfine session, rounds alternating
# their order so that load drift on a shared machine hits both alike.
#
# Usage: bench/declarations.sh [BUILD_DIR]   (needs mutool, hyperfine, python3)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
CLI=$BUILD/src/app/korvel-cli
PROJECT=$ROOT/bench/sample_project.dee.json
REGULAR=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
BOLD=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
ROUNDS=${ROUNDS:-3}
RUNS=${RUNS:-20}

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

"$CLI" export-theory "$PROJECT" "$WORK/theory.pdf"
"$CLI" export-practice "$PROJECT" "$WORK/practice.pdf"
theory_pages=$(mutool show "$WORK/theory.pdf" pages | wc -l)
practice_pages=$(mutool show "$WORK/practice.pdf" pages | wc -l)
echo "theory declaration (28 rows):   $(stat -c %s "$WORK/theory.pdf") bytes, $theory_pages pages"
echo "practice declaration (20 rows): $(stat -c %s "$WORK/practice.pdf") bytes, $practice_pages pages"

# The first page's content stream, decoded, fed to mutool create with the fonts under the same names.
page=$(mutool show "$WORK/theory.pdf" pages | head -1 | awk '{print $4}')
contents=$(mutool show "$WORK/theory.pdf" "$page" | awk '/\/Contents/ {print $2}')
{
    echo "%%MediaBox 0 0 842 595"
    echo "%%Font GreekRegular $REGULAR"
    echo "%%Font GreekBold $BOLD"
    mutool show -b "$WORK/theory.pdf" "$contents"
} > "$WORK/page.txt"

ours="$CLI export-theory $PROJECT $WORK/bench.pdf"
mutools="mutool create -O compress,compress-fonts,garbage=deduplicate -o $WORK/create.pdf $WORK/page.txt"
for round in $(seq 1 "$ROUNDS"); do
    if (( round % 2 )); then first=$ours; second=$mutools; else first=$mutools; second=$ours; fi
    hyperfine -N --warmup 3 --runs "$RUNS" --style basic --export-json "$WORK/round$round.json" \
        "$first" "$second" > /dev/null
done
echo "mutool create, one page: $(stat -c %s "$WORK/create.pdf") bytes"

python3 - "$WORK" "$ROUNDS" "$ours" <<'PY'
import json, statistics, sys
work, rounds, ours = sys.argv[1], int(sys.argv[2]), sys.argv[3]
times = {"korvel-cli export-theory": [], "mutool create": []}
for r in range(1, rounds + 1):
    for result in json.load(open(f"{work}/round{r}.json"))["results"]:
        key = "korvel-cli export-theory" if result["command"] == ours else "mutool create"
        times[key].extend(result["times"])
for key, values in times.items():
    print(f"{key:26s} median {statistics.median(values) * 1000:7.2f} ms  "
          f"mean {statistics.mean(values) * 1000:7.2f} ms  (n={len(values)})")
ratio = statistics.median(times["korvel-cli export-theory"]) / statistics.median(times["mutool create"])
print(f"ratio (medians): {ratio:.2f}  (target <= 1.5)")
PY
