# Sourced by build-windows, test-windows and .ci/run: where the Windows dependency prefix is and
# whether it is complete, asked of scripts/windows-deps without building anything.
#
#   windows_prefix_complete   sets $prefix; true when scripts/windows-deps --list calls every
#                             package built
windows_prefix_complete() {
    local deps
    deps="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/windows-deps"
    prefix=""
    [ -x "$deps" ] || return 1
    prefix=$("$deps" --print-prefix 2>/dev/null) || return 1
    [ -n "$prefix" ] && [ -d "$prefix" ] || return 1
    local list
    list=$("$deps" --list 2>/dev/null) || return 1
    [ -n "$list" ] && ! grep -qvw built <<<"$list"
}
