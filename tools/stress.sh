#!/usr/bin/env bash
# Runs the tests again and again on two busy cores, each round with a fresh random order, and
# prints every failure with the command that replays it. Runs the built folders as they are:
# build them first (./test builds both).
#
#   tools/stress.sh [--rounds N] [--cpus LIST] [--builds "DIR ..."] [--tests REGEX]
#       The suite of each build folder (default: build build-asan) under CTest, N rounds each
#       (default 5), pinned to the cores LIST (default 0,1, as taskset -c takes them) beside two
#       busy processes on the same cores. --tests REGEX runs only the CTest entries it matches
#       (ctest -R), e.g. --tests '^app_tests'.
#   tools/stress.sh --crowd N [--cpus LIST] [--copies PLAIN,SANITIZED] [--binary PATH]
#       N rounds of one test executable (default: tests/app/app_tests), each round starting PLAIN
#       copies from build/ and SANITIZED copies from build-asan/ (default 10,4) at once, all tests
#       of a copy in one shuffled process, pinned to LIST beside four busy processes; every copy
#       counts as a run.
#
# Every copy and round gets a seed of its own. At the end: the runs, the failures, and for each
# failure the command that replays its order. Exits 1 when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

rounds=5
cpus=0,1
builds="build build-asan"
tests=""
crowd=0
copies=10,4
binary=tests/app/app_tests

usage() {
    sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'
    exit "${1:-0}"
}

while [ $# -gt 0 ]; do
    case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --builds) builds=$2; shift 2 ;;
    --tests) tests=$2; shift 2 ;;
    --crowd) crowd=$2; shift 2 ;;
    --copies) copies=$2; shift 2 ;;
    --binary) binary=$2; shift 2 ;;
    --help | -h) usage 0 ;;
    *) echo "unknown option: $1" >&2; usage 2 >&2 ;;
    esac
done

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

out=$(mktemp -d)
busy=()
stop_busy() {
    local pid
    for pid in "${busy[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    busy=()
}
trap 'stop_busy; rm -rf "$out"' EXIT
trap 'exit 130' INT TERM

# start_busy N: N processes spinning on the pinned cores.
start_busy() {
    local i
    for ((i = 0; i < $1; i++)); do
        taskset -c "$cpus" sh -c 'while :; do :; done' &
        busy+=($!)
    done
}

# GoogleTest takes seeds from 1 to 99999.
seed() { echo $(((RANDOM * 32768 + RANDOM) % 99999 + 1)); }

runs=0
failures=()
started=$(date +%s)

if [ "$crowd" -gt 0 ]; then
    plain=${copies%,*}
    sanitized=${copies#*,}
    for dir in build build-asan; do
        [ -x "$dir/$binary" ] || { echo "missing $dir/$binary: build it first" >&2; exit 2; }
    done
    start_busy 4
    for ((run = 1; run <= crowd; run++)); do
        pids=()
        commands=()
        for ((i = 0; i < plain + sanitized; i++)); do
            dir=build
            [ "$i" -ge "$plain" ] && dir=build-asan
            s=$(seed)
            command="$dir/$binary --gtest_shuffle --gtest_random_seed=$s"
            # Each copy in a working folder of its own, for what a test writes there.
            mkdir -p "$out/copy$i"
            (cd "$out/copy$i" && exec taskset -c "$cpus" "$root/$dir/$binary" --gtest_shuffle \
                --gtest_random_seed="$s") >"$out/copy$i.log" 2>&1 &
            pids+=($!)
            commands+=("$command")
        done
        for ((i = 0; i < ${#pids[@]}; i++)); do
            runs=$((runs + 1))
            if ! wait "${pids[i]}"; then
                failures+=("run $run: $(grep -m3 '^\[  FAILED  \]' "$out/copy$i.log" | head -1)
    replay: ${commands[i]}")
                cp "$out/copy$i.log" "build/stress-failure-$run-$i.log"
            fi
        done
        echo "round $run of $crowd: ${#failures[@]} failures so far ($(($(date +%s) - started)) s)"
    done
else
    start_busy 2
    for dir in $builds; do
        [ -f "$dir/CTestTestfile.cmake" ] || { echo "missing $dir: build it first" >&2; exit 2; }
        timeout=300
        [ "$dir" = build-asan ] && timeout=600
        for ((round = 1; round <= rounds; round++)); do
            s=$(seed)
            log="$out/$dir-$round.log"
            runs=$((runs + 1))
            t0=$(date +%s)
            # Every shuffled executable takes the round's seed from the environment; a failed
            # one prints its replay command ("Replay this order: ...").
            GTEST_RANDOM_SEED=$s taskset -c "$cpus" \
                ctest --test-dir "$dir" -j 2 --timeout "$timeout" --output-on-failure \
                ${tests:+-R "$tests"} >"$log" 2>&1
            status=$?
            summary=$(grep -m1 'tests passed' "$log")
            echo "$dir round $round of $rounds (seed $s): ${summary:-status $status}," \
                "$(($(date +%s) - t0)) s"
            if [ "$status" -ne 0 ]; then
                while read -r line; do
                    failures+=("$dir seed $s: $line")
                done < <(grep -E '^\[  FAILED  \] [A-Za-z]|Replay this order|\*\*\*(Failed|Timeout|Exception)' "$log")
                cp "$log" "build/stress-failure-$dir-$round.log"
            fi
        done
    done
fi

stop_busy
echo
echo "$runs runs in $(($(date +%s) - started)) s on cores $cpus: ${#failures[@]} failure lines"
for f in "${failures[@]}"; do
    echo "  $f"
done
[ ${#failures[@]} -eq 0 ]
