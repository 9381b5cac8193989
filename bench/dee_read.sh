#!/usr/bin/env bash
# Time per card: `korvel-cli read-dee FILE` against `mutool draw -F txt FILE` (MuPDF's own text
# output of the same file), one process per read, over the readable card fixtures.
#
#   bench/dee_read.sh [BUILD_FOLDER] [ROUNDS=10] [RUNS_PER_ROUND=10]
#
# The two commands take turns: every round runs both, the order swapped from one round to the
# next, so a busy neighbour slows both alike. Reported per file: the median wall time of each
# and their ratio, and the ratio of processor time (user + system); then the median ratios over
# all files. Ends with the in-process rate of bench_dee_read.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-10}"
runs="${3:-10}"
cli="$build/src/app/korvel-cli"
fixtures="$build/tests/fixtures/dee"

command -v hyperfine >/dev/null || { echo "hyperfine is missing: apt-get install -y hyperfine" >&2; exit 1; }
command -v mutool >/dev/null || { echo "mutool is missing: apt-get install -y mupdf-tools" >&2; exit 1; }
cmake --build "$build" --target korvel-cli dee_fixture_files bench_dee_read >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cards=()
for pdf in "$fixtures"/*.pdf; do
    if "$cli" read-dee "$pdf" >/dev/null 2>&1; then
        cards+=("$pdf")
    fi
done

for pdf in "${cards[@]}"; do
    name="$(basename "$pdf" .pdf)"
    ours="$cli read-dee $pdf"
    theirs="mutool draw -q -F txt -o /dev/null $pdf"
    for round in $(seq "$rounds"); do
        if ((round % 2)); then first="$ours" second="$theirs"; else first="$theirs" second="$ours"; fi
        hyperfine -N --style none --warmup 2 --runs "$runs" --export-json "$work/$name.$round.json" \
            "$first" "$second" >/dev/null 2>&1
    done
done

python3 - "$work" "$cli" <<'PY'
import glob, json, os, statistics, sys
work, cli = sys.argv[1], sys.argv[2]
files = {}
for path in sorted(glob.glob(os.path.join(work, "*.json"))):
    name = os.path.basename(path).split(".")[0]
    entry = files.setdefault(name, {"ours": [], "theirs": [], "ours_cpu": [], "theirs_cpu": []})
    for result in json.load(open(path))["results"]:
        side = "ours" if result["command"].startswith(cli) else "theirs"
        entry[side] += result["times"]
        entry[side + "_cpu"].append(result["user"] + result["system"])
wall_ratios, cpu_ratios = [], []
print(f"{'file':<20} {'read-dee ms':>12} {'mutool ms':>10} {'wall ratio':>11} {'cpu ratio':>10}")
for name, e in files.items():
    ours, theirs = statistics.median(e["ours"]), statistics.median(e["theirs"])
    cpu = statistics.mean(e["ours_cpu"]) / statistics.mean(e["theirs_cpu"])
    wall_ratios.append(ours / theirs)
    cpu_ratios.append(cpu)
    print(f"{name:<20} {ours*1000:12.2f} {theirs*1000:10.2f} {ours/theirs:11.2f} {cpu:10.2f}")
print(f"median wall-time ratio read-dee / mutool: {statistics.median(wall_ratios):.2f} (target <= 1.3)")
print(f"median processor-time ratio:              {statistics.median(cpu_ratios):.2f}")
PY

echo
"$build/bench/bench_dee_read" "$fixtures" 100
