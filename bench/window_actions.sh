#!/usr/bin/env bash
# Two actions of the lesson book as a user sees them (target: each within 150 ms):
#   - opening a DEE: the file chosen in "Άνοιγμα PDF ΔΕΕ" to the lesson table painted with its rows
#     (a card with four protocols);
#   - opening the practice lessons window of a four-protocol project: the click to its first paint.
#
#   bench/window_actions.sh [BUILD_FOLDER] [ROUNDS=10] [OPENS_PER_PROCESS=5]
#
# Every round starts one fresh process of each program, the order swapped from one round to the
# next so that a busy neighbour slows both alike. Reported: the median over the rounds of the
# first open in a process (what a user meets after starting the program) and of the later
# opens, as wall time and as processor time (user + system) of the process meanwhile.
# Runs under the offscreen platform unless QT_QPA_PLATFORM says otherwise, with a data folder
# of its own that already holds a school name (no first-run prompt).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-10}"
opens="${3:-5}"

cmake --build "$build" --target bench_dee_open bench_practice_open >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_DATA_HOME/Tavrin" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '{"school_name": "ΣΧΟΛΗ ΟΔΗΓΩΝ ΜΕΤΡΗΣΗΣ"}' >"$XDG_DATA_HOME/Tavrin/settings.json"

card="$work/four_protocols.pdf"
project="$work/four_protocols.dee.json"
"$build/bench/bench_dee_open" --write "$card" >/dev/null
"$build/bench/bench_practice_open" --write "$project" >/dev/null

dee() { "$build/bench/bench_dee_open" "$card" "$opens" >>"$work/dee.txt"; }
practice() { "$build/bench/bench_practice_open" "$project" "$opens" >>"$work/practice.txt"; }
for round in $(seq "$rounds"); do
    if ((round % 2)); then dee; practice; else practice; dee; fi
done

python3 - "$work" <<'PY'
import os, re, statistics, sys
work = sys.argv[1]
for name, title in (("dee", "DEE open, file chosen to table painted"),
                    ("practice", "practice window open, click to first paint")):
    text = open(os.path.join(work, name + ".txt")).read()
    for kind in ("FIRST_OPEN", "LATER_OPENS"):
        found = re.findall(kind + r".*?wall_ms=([\d.]+) cpu_ms=([\d.]+)", text)
        if not found:
            continue
        wall = statistics.median(float(w) for w, _ in found)
        cpu = statistics.median(float(c) for _, c in found)
        label = "first open in a process" if kind == "FIRST_OPEN" else "later opens"
        print(f"{title}, {label} (median of {len(found)} processes): "
              f"{wall:.1f} ms wall, {cpu:.1f} ms processor (target <= 150 ms)")
PY
