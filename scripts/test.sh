#!/bin/bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs the whole suite headless on a private session bus; builds the fuzz targets
# with clang and replays each kept corpus through them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh fuzz
build=build/test
# A warning fails the build in CI only; given either way, so a build folder that CI
# configured does not keep it on.
werror=OFF
if [ -n "${CI:-}" ]; then werror=ON; fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPEMBY_SANITIZE=ON -DPEMBY_WERROR=$werror >/dev/null
cmake --build "$build"

# The fuzz build as the README gives it, only the fuzz targets and what they link.
fuzz=build/fuzz
cmake -S . -B "$fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPEMBY_FUZZ=ON \
      -DPEMBY_SANITIZE=ON -DPEMBY_TESTS=OFF -DPEMBY_BENCH=OFF -DPEMBY_WERROR=$werror >/dev/null
targets=()
for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build "$fuzz" --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Each fuzz target replays its kept corpus under libFuzzer: -runs=0 runs every input
# there once and makes no new ones.
for target in "${targets[@]}"; do
    "$fuzz/fuzz/$target" -runs=0 "fuzz/corpus/${target%_fuzz}" 2>"$fuzz/$target.log" || {
        cat "$fuzz/$target.log" >&2
        echo "$target fails on its kept corpus" >&2
        exit 1
    }
done
# No session bus in CI and none of the user's in a developer's run: every test gets
# this private one, which starts none of the machine's installed services.
# LeakSanitizer's own tracer now and then crashes as a test process exits ("Tracer
# caught signal 11") after every check passed; a failed test is run once more so that
# crash fails nothing, while a fault that fails twice still fails the run.
exec dbus-run-session --config-file=tests/dbus-session.conf -- \
    ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)" --repeat until-pass:2
