#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for SECONDS (default 30), starting
# from its seed corpus fuzz/corpus/<target>/. Inputs found on the way are kept in
# build-fuzz/corpus/<target>/; a finding (crash, leak, undefined behaviour, broken property,
# hang) is saved under build-fuzz/findings/<target>/ and makes the script fail.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]     TARGET: value, response, screens, sim_text, ...
#
# A finding replays with: build-fuzz/fuzz/<target>_fuzzer FILE
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
evremote_install_packages

seconds=${1:-30}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(value response screens sim_text sim_sms sim_faults sim_router sim_http)
fi

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

evremote_configure build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DEVREMOTE_FUZZ=ON -DEVREMOTE_WERROR=ON
cmake --build build-fuzz -j "$(nproc)" --target fuzz

failed=()
for target in "${targets[@]}"; do
    binary=build-fuzz/fuzz/${target}_fuzzer
    if [ ! -x "$binary" ]; then
        echo "no fuzz target named $target" >&2
        exit 2
    fi
    corpus=build-fuzz/corpus/$target
    findings=build-fuzz/findings/$target
    log=build-fuzz/logs/$target.log
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    # The simulator's readers take bodies of up to 1 MiB and the phone's JSON reader answers of up
    # to 4 MiB: they are fuzzed with inputs of more than a mebibyte, where deep nesting shows.
    max_len=()
    case $target in
    value | response | sim_router | sim_faults | sim_http) max_len=(-max_len=1100000) ;;
    esac
    if "$binary" "${max_len[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
        -print_funcs=0 -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        echo "fuzz $target: ${runs:-?} inputs in ${seconds} s (${rate:-?}/s), no finding"
    else
        echo "fuzz $target: FINDING (log: $log, input under $findings/)"
        grep -v '^#[0-9]' "$log" | tail -40
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz findings in: ${failed[*]}"
    exit 1
fi
