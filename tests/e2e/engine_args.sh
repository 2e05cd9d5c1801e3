# Sourced by the scripts that run engine executables: their common arguments
#
#   [--emulator <program>] <engine> [more arguments]
#
# read_engine_arguments USAGE "$@" leaves the emulator (empty, or the
# program that goes before each engine on its command line: qemu-i386 runs
# korvalent32 on a kernel that cannot) in the array `emulator` and the
# engine with what follows it in the array `engine_arguments`. Without an
# engine it prints USAGE on standard error and exits with 2. Under an
# emulator it says so on a line of its own, "run under <program>", which the
# test summary of scripts/build_and_test.sh reads.
read_engine_arguments() {
    local usage=$1
    shift
    emulator=()
    if [ "${1:-}" = "--emulator" ] && [ "$#" -ge 2 ]; then
        emulator=("$2")
        shift 2
    fi
    if [ "$#" -eq 0 ] || [ "$1" = "--emulator" ]; then
        echo "$usage" >&2
        exit 2
    fi
    if [ "${#emulator[@]}" -gt 0 ]; then
        echo "run under ${emulator[0]}"
    fi
    engine_arguments=("$@")
}
