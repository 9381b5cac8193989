#!/usr/bin/env bash
# One whole Basic certification run in headless Chromium against the fake services.
#
#   bench/certify.sh [BUILD_FOLDER] [SMS_WAIT_SECONDS=60]
#
# 1. A run with no delays of the fake services: wall time of the whole run and the WebDriver
#    requests of every page step (commands sent between one status line and the next). The run's
#    own fixed wait for a late cookie notice before the provider page (15 s) is part of it.
# 2. A run in which the person at the browser takes SMS_WAIT_SECONDS for the one-time code: the CPU
#    time of the run's thread during that wait (target: under 1% of the wait).
# Needs /usr/bin/chromium and /usr/bin/chromedriver; not part of ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
sms_wait="${2:-60}"

cmake --build "$build" --target bench_certify >/dev/null
echo "== run without delays"
"$build/bench/bench_certify" 0
echo
echo "== run with a ${sms_wait} s wait for the SMS code"
"$build/bench/bench_certify" "$sms_wait" | grep -E "^SMS wait|^whole run"
