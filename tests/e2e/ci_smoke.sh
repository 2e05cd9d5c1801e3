#!/usr/bin/env bash
# End-to-end check of the built engines through a pipe, the way a GUI starts
# them: each must greet with its banner and leave with code 0 on "quit".
# With --emulator each engine runs under that program (qemu-i386 runs
# korvalent32 on a kernel that cannot).
#
#   tests/e2e/ci_smoke.sh [--emulator <program>] <korvalent64> [<korvalent64i> <korvalent32>]
set -eu

banner='Korvalent v1.50 [r2055/01.01.2014]'
. "$(dirname "$0")/engine_args.sh"
read_engine_arguments "usage: $0 [--emulator <program>] <korvalent64> [<korvalent64i> <korvalent32>]" "$@"
set -- "${engine_arguments[@]}"

failures=0
for engine in "$@"; do
    if [ ! -x "$engine" ]; then
        echo "FAIL $engine: no such executable"
        failures=$((failures + 1))
        continue
    fi
    status=0
    output=$(printf 'quit\n' | timeout 20 "${emulator[@]}" "$engine") || status=$?
    first_line=$(printf '%s\n' "$output" | head -n 1)
    if [ "$status" -ne 0 ]; then
        echo "FAIL $engine: exit code $status after quit"
        failures=$((failures + 1))
    elif [ "$first_line" != "$banner" ]; then
        echo "FAIL $engine: first line '$first_line', expected '$banner'"
        failures=$((failures + 1))
    else
        echo "ok   $engine"
    fi
done

[ "$failures" -eq 0 ]
