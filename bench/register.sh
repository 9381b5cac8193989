#!/usr/bin/env bash
# The school register on 5,000 generated projects in year/month folders, with its own data folder:
#   bench/register.sh BUILD_DIR [COUNT]
# Prints the first index, a re-open with nothing changed, a re-open after one file changed, the
# double-booking check of one candidate against all others, and the register window's peak memory.
set -euo pipefail
build=${1:?usage: bench/register.sh BUILD_DIR [COUNT]}
count=${2:-5000}
work=$(mktemp -d /tmp/korvel-register-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen
"$build/bench/bench_register" generate "$work/school" "$count"
du -sh "$work/school" | sed 's/^/projects on disk: /'
sync
"$build/bench/bench_register" index "$work/school"
"$build/bench/bench_register_window" "$work/school"
