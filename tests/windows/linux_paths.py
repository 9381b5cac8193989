#!/usr/bin/env python3
"""Copies standard input to standard output with Windows line ends made Unix ones and every path
on Wine's Z: drive written as the Linux path it names (Z:\\work\\x, JSON-escaped or not, becomes
/work/x).

scripts/test-windows compares korvel-cli's answers on Windows and on Linux through this: a program
names files in its system's own way, and only that may differ."""
import re
import sys

# Z: followed by backslash-separated names; a JSON string doubles each backslash.
WINE_PATH = re.compile(r"Z:((?:\\\\|\\)[^\s\"'|<>*?]*)")


def as_linux(match):
    return re.sub(r"\\\\|\\", "/", match.group(1))


def main():
    text = sys.stdin.buffer.read().decode("utf-8").replace("\r\n", "\n")
    sys.stdout.buffer.write(WINE_PATH.sub(as_linux, text).encode("utf-8"))


if __name__ == "__main__":
    main()
