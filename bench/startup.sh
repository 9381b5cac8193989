#!/usr/bin/env bash
# The lesson book's start-up and footprint.
#
#   bench/startup.sh [BUILD_FOLDER] [ROUNDS=10] [RUNS_PER_ROUND=5]
#
# 1. Time from process start to the first painted main window: `korvel` with
#    KORVEL_EXIT_AFTER_FIRST_PAINT=1 against bench_bare_window (a bare Qt main window built the
#    same way that reports its first paint alike). The two take turns: every round runs both,
#    the order swapped from one round to the next, so a busy neighbour slows both alike.
#    Reported, as medians and ratios (target <= 1.5): whole-process wall time (hyperfine, tearing
#    the window down included); then, from a second pass in the same alternating order, the time
#    from starting the process to its first paint (the program prints its monotonic clock then),
#    the processor time each program reports having spent up to its first paint (loading
#    included, tearing down not), and the whole process's processor time (user + system).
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

python3 - "$work" "$ours" "$bare" "$rounds" "$runs" <<'PY'
import glob, json, os, statistics, subprocess, sys, time
work, ours, bare = sys.argv[1:4]
rounds, runs = int(sys.argv[4]), int(sys.argv[5])
# Second pass, same alternating order: each start's time to its first paint and processor time
# up to it (as the program reports them), and its whole processor time (the kernel's accounting).
cpu = {"korvel": [], "bare": []}
whole_cpu = {"korvel": [], "bare": []}
to_paint = {"korvel": [], "bare": []}
for round in range(rounds * runs):
    order = [ours, bare] if round % 2 == 0 else [bare, ours]
    for program in order:
        name = "korvel" if program == ours else "bare"
        started = time.clock_gettime(time.CLOCK_MONOTONIC) * 1000
        child = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        err = child.stderr.read().decode("utf-8", "replace")
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = 0  # reaped by wait4 above, with its own resource usage
        if status != 0:
            sys.exit(f"{program} failed with status {status}")
        whole_cpu[name].append(usage.ru_utime + usage.ru_stime)
        reported = dict(line.split()[:2] for line in err.splitlines() if line.startswith("KORVEL_FIRST_PAINT_"))
        cpu[name].append(float(reported["KORVEL_FIRST_PAINT_CPU_MS"]))
        to_paint[name].append(float(reported["KORVEL_FIRST_PAINT_CLOCK_MS"]) - started)
times = {"korvel": [], "bare": []}
for path in glob.glob(os.path.join(work, "startup.*.json")):
    for result in json.load(open(path))["results"]:
        times["korvel" if result["command"] == ours else "bare"] += result["times"]
k, b = statistics.median(times["korvel"]), statistics.median(times["bare"])
print(f"whole process (hyperfine), median of {len(times['korvel'])} starts: korvel {k*1000:.1f} ms, bare Qt window {b*1000:.1f} ms")
print(f"whole-process ratio korvel / bare: {k/b:.2f}")
kp, bp = statistics.median(to_paint["korvel"]), statistics.median(to_paint["bare"])
print(f"process start to first paint, median of {len(to_paint['korvel'])}: korvel {kp:.1f} ms, bare {bp:.1f} ms, "
      f"ratio {kp/bp:.2f} (target <= 1.5)")
kw, bw = statistics.median(whole_cpu["korvel"]), statistics.median(whole_cpu["bare"])
print(f"whole-process processor time (user + system), median of {len(whole_cpu['korvel'])}: "
      f"korvel {kw*1000:.1f} ms, bare {bw*1000:.1f} ms, ratio {kw/bw:.2f} (target <= 1.5)")
kc, bc = statistics.median(cpu["korvel"]), statistics.median(cpu["bare"])
print(f"processor time to first paint, median of {len(cpu['korvel'])}: korvel {kc:.1f} ms, bare {bc:.1f} ms, "
      f"ratio {kc/bc:.2f} (target <= 1.5)")
PY

project="$work/four_protocols.dee.json"
"$build/bench/bench_window_open" --write "$project" >/dev/null
/usr/bin/time -v "$build/bench/bench_window_open" "$project" 2>"$work/time.txt"
peak_kb="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")"
echo "peak memory with four protocols open: $((peak_kb / 1024)) MB (target <= 120 MB)"
