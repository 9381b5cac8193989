#!/usr/bin/env bash
# The lesson book's start-up and footprint.
#
#   bench/startup.sh [BUILD_FOLDER] [ROUNDS=10] [RUNS_PER_ROUND=5]
#
# 1. Time from process start to the first painted main window: `korvel` with
#    KORVEL_EXIT_AFTER_FIRST_PAINT=1 against bench_bare_window (a bare Qt main window built the
#    same way that reports its first paint alike). The two take turns: every round runs both,
#    the order swapped from one round to the next, so a busy neighbour slows both alike.
#    Reported: the median of each and their ratio (target <= 1.5) as whole-process wall time, and
#    the processor time each program reports having spent up to its first paint (loading included,
#    tearing the window down afterwards not), from the same alternating order.
# 2. Peak memory (maximum resident set size, /usr/bin/time -v) of the window with a project of
#    four protocols opened and every program shown once (target <= 120 MB), and the time per key
#    press in a time field meanwhile.
# Runs under the offscreen platform unless QT_QPA_PLATFORM says otherwise, with a data folder
# of its own that already holds a school name (no first-run prompt).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-10}"
runs="${3:-5}"

command -v hyperfine >/dev/null || { echo "hyperfine is missing: apt-get install -y hyperfine" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing: apt-get install -y time" >&2; exit 1; }
cmake --build "$build" --target korvel bench_bare_window bench_window_open >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_DATA_HOME/Tavrin" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '{"school_name": "ΣΧΟΛΗ ΟΔΗΓΩΝ ΜΕΤΡΗΣΗΣ"}' >"$XDG_DATA_HOME/Tavrin/settings.json"
export KORVEL_EXIT_AFTER_FIRST_PAINT=1

ours="$build/src/app/korvel"
bare="$build/bench/bench_bare_window"
for round in $(seq "$rounds"); do
    if ((round % 2)); then first="$ours" second="$bare"; else first="$bare" second="$ours"; fi
    hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$work/startup.$round.json" \
        "$first" "$second" >/dev/null 2>&1
done

for round in $(seq $((rounds * runs))); do
    if ((round % 2)); then first="$ours" second="$bare"; else first="$bare" second="$ours"; fi
    for program in "$first" "$second"; do
        name=bare
        [ "$program" = "$ours" ] && name=korvel
        "$program" 2>&1 >/dev/null | sed -n 's/^KORVEL_FIRST_PAINT_CPU_MS //p' >>"$work/cpu.$name"
    done
done

python3 - "$work" "$ours" <<'PY'
import glob, json, os, statistics, sys
work, ours = sys.argv[1], sys.argv[2]
cpu = {name: [float(line) for line in open(os.path.join(work, "cpu." + name))] for name in ("korvel", "bare")}
times = {"korvel": [], "bare": []}
for path in glob.glob(os.path.join(work, "startup.*.json")):
    for result in json.load(open(path))["results"]:
        times["korvel" if result["command"] == ours else "bare"] += result["times"]
k, b = statistics.median(times["korvel"]), statistics.median(times["bare"])
print(f"first paint, median of {len(times['korvel'])} starts: korvel {k*1000:.1f} ms, bare Qt window {b*1000:.1f} ms")
print(f"start-up ratio korvel / bare: {k/b:.2f} (target <= 1.5)")
kc, bc = statistics.median(cpu["korvel"]), statistics.median(cpu["bare"])
print(f"processor time to first paint, median of {len(cpu['korvel'])}: korvel {kc:.1f} ms, bare {bc:.1f} ms, "
      f"ratio {kc/bc:.2f} (target <= 1.5)")
PY

project="$work/four_protocols.dee.json"
"$build/bench/bench_window_open" --write "$project" >/dev/null
/usr/bin/time -v "$build/bench/bench_window_open" "$project" 2>"$work/time.txt"
peak_kb="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")"
echo "peak memory with four protocols open: $((peak_kb / 1024)) MB (target <= 120 MB)"
