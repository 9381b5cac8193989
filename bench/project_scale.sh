#!/usr/bin/env bash
# Time and peak memory of every project command on projects of 10, 100, 1,000 and 2,000 theory
# and practice programs (2 lessons each) and of one program of 1,000, 10,000 and 100,000
# lessons, twice: korvel-cli on project files (files past the bounds of 50 programs and 1,000
# lessons a program are refused at once, exit status 2), and the commands' work itself on the
# same projects built in memory, where no bound applies: it must grow in proportion to the
# project.
#
#   bench/project_scale.sh [BUILD_FOLDER [KORVEL_CLI]]
#
# KORVEL_CLI measures another korvel-cli (an older build) on the same files.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cli="${2:-$build/src/app/korvel-cli}"
tool="$build/bench/bench_project_scale"
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing: apt-get install -y time" >&2; exit 1; }
nice -n 10 cmake --build "$build" --target korvel-cli korvel_cli_project bench_project_scale >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sizes=("10 2" "100 2" "1000 2" "2000 2" "1 1000" "1 10000" "1 100000")
commands=(validate validate-practice fingerprint-theory fingerprint-practice export-theory export-practice
    export-xlsx export-practice-xlsx)

cli_args() { # COMMAND FILE
    case "$1" in
    validate) echo "validate $2" ;;
    validate-practice) echo "validate $2 --practice" ;;
    fingerprint-theory) echo "fingerprint $2 --type theory" ;;
    fingerprint-practice) echo "fingerprint $2 --type practice" ;;
    export-theory | export-practice) echo "$1 $2 $work/out.pdf" ;;
    *) echo "$1 $2 $work/out.xlsx" ;;
    esac
}

printf '%-14s %-22s | %-26s | %-18s\n' "" "" "korvel-cli (file)" "work (in memory)"
printf '%-14s %-22s | %6s %9s %9s | %8s %9s\n' "size" "command" "exit" "seconds" "peak MB" "seconds" "peak MB"
for size in "${sizes[@]}"; do
    read -r programs lessons <<<"$size"
    label="${programs}p×${lessons}l"
    file="$work/project_${programs}_${lessons}.dee.json"
    "$tool" write "$programs" "$lessons" "$file"
    for command in "${commands[@]}"; do
        status=0
        read -r -a args <<<"$(cli_args "$command" "$file")"
        # A minute at most per run: a command that runs unbounded shows as a timeout.
        /usr/bin/time -f '%e %M' -o "$work/time" timeout 60 "$cli" "${args[@]}" >/dev/null 2>&1 || status=$?
        read -r seconds kilobytes <"$work/time" 2>/dev/null || { seconds=-; kilobytes=0; }
        [[ "$kilobytes" =~ ^[0-9]+$ ]] || { seconds=-; kilobytes=0; }
        memory="$(timeout 120 "$tool" run "$command" "$programs" "$lessons" 2>/dev/null || echo "- -")"
        read -r work_seconds work_mb <<<"$memory"
        printf '%-14s %-22s | %6s %9s %9d | %8s %9s\n' "$label" "$command" "$status" "$seconds" \
            "$((kilobytes / 1024))" "$work_seconds" "$work_mb"
        rm -f "$work/out.pdf" "$work/out.xlsx"
    done
    rm -f "$file"
done
