#!/usr/bin/env bash
# Runs both card-reader fuzzers one after the other on one core at the lowest priority.
#   tests/fuzz/run_fuzzers.sh [SECONDS_EACH] [BUILD_FOLDER]
# The build folder is configured with CC=clang CXX=clang++ -DKORVEL_BUILD_FUZZERS=ON; the
# seeds are the standard card fixtures and their extracted text.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-600}"
build="${2:-$root/build-fuzz}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DKORVEL_BUILD_FUZZERS=ON -DKORVEL_BUILD_BENCH=OFF
fi
cmake --build "$build" --target fuzz_dee_text fuzz_dee_pdf make_dee_fixture

work="$build/fuzz"
mkdir -p "$work/seeds_pdf" "$work/seeds_text" "$work/corpus_pdf" "$work/corpus_text" "$work/artifacts"
"$build/tests/fixtures/make_dee_fixture" --standard "$work/seeds_pdf"
for pdf in "$work"/seeds_pdf/*.pdf; do
    mutool draw -q -F txt -o "$work/seeds_text/$(basename "$pdf" .pdf).txt" "$pdf" 2>/dev/null || true
done

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run() {
    local name="$1" corpus="$2" seeds="$3"
    shift 3
    nice -n 19 taskset -c 0 "$build/tests/fuzz/fuzz_$name" "$corpus" "$seeds" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/$name-" "$@" \
        2>&1 | tee "$work/fuzz_$name.log" | grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)' || true
}
run dee_text "$work/corpus_text" "$work/seeds_text" -dict="$root/tests/fuzz/dee_text.dict" -max_len=8192
run dee_pdf "$work/corpus_pdf" "$work/seeds_pdf" -max_len=65536
if ls "$work"/artifacts/* >/dev/null 2>&1; then
    echo "Artifacts left in $work/artifacts"
    exit 1
fi
