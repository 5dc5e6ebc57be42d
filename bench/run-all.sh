#!/bin/bash
# Builds the benchmark programs in release mode and runs every one of them, writing
# what they print to bench/RESULTS.md with the machine, the date, what else was running
# and a closing list of every figure over twice its floor.
#
#   bench/run-all.sh [program…]     # every *_bench program unless some are named
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/rel
out=bench/RESULTS.md
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPEMBY_TESTS=OFF -DPEMBY_BENCH=ON >/dev/null
programs=()
if [ $# -gt 0 ]; then
    programs=("$@")
else
    for src in bench/*_bench.cpp; do programs+=("$(basename "$src" .cpp)"); done
fi
nice cmake --build "$build" --target "${programs[@]}"

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# What else keeps the machine busy: compilers and linkers of other builds, and the
# load over the last minute.
others() {
    local n
    n=$(pgrep -c -x 'cc1plus|cc1|ld|ld.gold|ld.lld|clang|clang++|ninja' || true)
    echo "${n:-0} compiler, linker or ninja processes running, load average $(cut -d' ' -f1-3 /proc/loadavg)"
}
before=$(others)

failed=0
for program in "${programs[@]}"; do
    echo "running $program" >&2
    start=$(date +%s)
    status=0
    "$build/bench/$program" >"$scratch/$program.out" 2>"$scratch/$program.err" || status=$?
    echo "$(( $(date +%s) - start )) $status $(others)" >"$scratch/$program.took"
    if [ "$status" -ne 0 ]; then
        failed=1
        echo "$program exited with $status" >&2
    fi
done
after=$(others)

{
    echo "# Benchmark results"
    echo
    echo "Written by \`bench/run-all.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC') from commit" \
         "$(git rev-parse --short HEAD)$(git diff --quiet HEAD -- src bench || echo ' with changes not committed'), release build."
    echo "What each program measures is in the README; every figure with a floor prints it in one form,"
    echo "\"… ms, floor … ms, ratio …x\", and says what its floor is: the least the same work takes on this"
    echo "machine, taken in turns with it (which goes first alternating), medians over the rounds."
    echo
    echo "## The machine"
    echo
    echo "- $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores," \
         "$(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo) of memory"
    echo "- $(uname -sr); $(. /etc/os-release && echo "$PRETTY_NAME"); Qt $(qmake6 -query QT_VERSION 2>/dev/null ||
         pkg-config --modversion Qt6Core 2>/dev/null || echo '?'); $(c++ --version | head -1)"
    echo "- temporary files (where the benchmarks write) on $(df -T "${TMPDIR:-/tmp}" | awk 'NR == 2 {print $2}')"
    echo "- at the start: $before"
    echo "- at the end: $after"
    if [ "${before%% *}" != 0 ] || [ "${after%% *}" != 0 ]; then
        echo
        echo "Other builds were running beside the benchmarks: every figure is slower and noisier than on a quiet"
        echo "machine, the floors with them, since each is taken in turns with its operation."
    fi
    echo
    for program in "${programs[@]}"; do
        read -r took status busy <"$scratch/$program.took"
        echo "## $program"
        echo
        echo "$took s, $(if [ "$status" -eq 0 ]; then echo "exit 0"; else echo "FAILED with exit $status"; fi); at its end $busy"
        echo
        echo '```'
        cat "$scratch/$program.out"
        if [ "$status" -ne 0 ]; then
            echo "--- the last lines it wrote to stderr:"
            tail -n 20 "$scratch/$program.err"
        fi
        echo '```'
        echo
    done
    echo "## Figures over twice their floor"
    echo
    echo "Every line above whose ratio is over 2.0x; the README says, for each kind, what it would take."
    echo
    over=$(for program in "${programs[@]}"; do
        grep -E 'ratio +[0-9.]+x' "$scratch/$program.out" | while IFS= read -r line; do
            ratio=$(sed -E 's/.*ratio +([0-9.]+)x.*/\1/' <<<"$line")
            if awk -v r="$ratio" 'BEGIN {exit !(r > 2.0)}'; then
                # The operation, its figures and its ratio: the line up to the ratio.
                echo "- $program: \`$(sed -E 's/(ratio +[0-9.]+x).*/\1/; s/ +/ /g' <<<"$line")\`"
            fi
        done
    done)
    if [ -n "$over" ]; then echo "$over"; else echo "None."; fi
} >"$out"
echo "wrote $out" >&2
exit "$failed"
