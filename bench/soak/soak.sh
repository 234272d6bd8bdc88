#!/usr/bin/env bash
# Soak of the logged-in application: evremote (offscreen) against evremote-sim for a while, with
# the reply poll and the find-car map's refresh running, sampling the phone's resident memory and
# CPU time from /proc every interval. Prints one line a sample, then the RSS slope (least
# squares) and the mean CPU of the samples after the first two.
#
#   bench/soak/soak.sh [--build DIR] [SECONDS] [INTERVAL]     defaults: build, 3600 and 60
#
# Uses DIR/phone/evremote and DIR/sim/evremote-sim (DIR relative to the current folder, or
# build/ of the checkout); when either is missing, installs the packages, configures DIR (as
# ./run does build/) and builds the two. The phone speaks only to port 5006, so the run takes a
# private network namespace when the system allows one, and otherwise the host's loopback when
# port 5006 is free. Not part of ./test.
set -euo pipefail
script=$(realpath "$0")
usage() {
    sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$script"
}
build=
positional=()
while [ $# -gt 0 ]; do
    case $1 in
    -h | --help)
        usage
        exit 0
        ;;
    --build)
        [ $# -ge 2 ] || { echo "soak: --build needs a folder" >&2; exit 2; }
        build=$(realpath -m "$2")
        shift 2
        ;;
    *)
        positional+=("$1")
        shift
        ;;
    esac
done
cd "$(dirname "$script")/../.."
root=$PWD
build=${build:-$root/build}
duration=${positional[0]:-3600}
interval=${positional[1]:-60}
out=$build/soak
port=5006

# Built before the private network namespace is taken: the package installer needs the network.
if [ ! -x "$build/phone/evremote" ] || [ ! -x "$build/sim/evremote-sim" ]; then
    source tools/setup.sh
    evremote_install_packages
    evremote_configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEVREMOTE_WERROR=ON
    cmake --build "$build" --target evremote evremote-sim
fi

if [ "${EVREMOTE_SOAK_NETNS:-}" != 1 ] && unshare -rn true 2>/dev/null; then
    EVREMOTE_SOAK_NETNS=1 exec unshare -rn bash -c 'ip link set lo up && exec bash "$0" "$@"' \
        "$script" --build "$build" "$duration" "$interval"
fi
if [ "${EVREMOTE_SOAK_NETNS:-}" != 1 ] && bash -c "exec 3<>/dev/tcp/127.0.0.1/$port" 2>/dev/null; then
    echo "soak: port $port is taken and no private network namespace is available" >&2
    exit 1
fi

rm -rf "$out" && mkdir -p "$out/data"
sim_pid=
phone_pid=
cleanup() {
    [ -n "$phone_pid" ] && kill "$phone_pid" 2>/dev/null && wait "$phone_pid" 2>/dev/null
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    return 0
}
trap cleanup EXIT

"$build/sim/evremote-sim" --port "$port" >"$out/sim.out" 2>"$out/sim.log" &
sim_pid=$!
for _ in $(seq 100); do
    grep -q "listening on" "$out/sim.out" 2>/dev/null && break
    sleep 0.1
done
grep -q "listening on" "$out/sim.out" || { echo "soak: evremote-sim did not start" >&2; exit 1; }
# The demo vehicle's data link goes down: its commands fall back to a text message.
curl -sf -X POST -d '{"online": false}' "http://127.0.0.1:$port/sim/admin/vehicles/2001" >/dev/null

# The session, kept open past the end of the soak.
cp bench/soak/soak_session.txt "$out/session.txt"
echo "wait $((duration + 2 * interval))" >>"$out/session.txt"
QT_QPA_PLATFORM=offscreen EVREMOTE_LOG_FILE="$out/evremote.log" \
    "$build/phone/evremote" --script "$out/session.txt" --data-dir "$out/data" >"$out/phone.log" 2>&1 &
phone_pid=$!

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

echo "soak: ${duration} s, a sample every ${interval} s; log in $out"
echo "minute  rss_kib  cpu_percent  sim_rss_kib"
samples=$out/samples.txt
: >"$samples"
previous=$(cpu_ticks "$phone_pid")
elapsed=0
while [ "$elapsed" -lt "$duration" ]; do
    sleep "$interval"
    elapsed=$((elapsed + interval))
    if ! kill -0 "$phone_pid" 2>/dev/null; then
        echo "soak: the phone ended early; its log:" >&2
        tail -n 20 "$out/phone.log" >&2
        exit 1
    fi
    now=$(cpu_ticks "$phone_pid")
    cpu=$(awk -v d=$((now - previous)) -v t="$ticks" -v s="$interval" \
        'BEGIN { printf "%.3f", 100 * d / t / s }')
    previous=$now
    line="$(awk -v e="$elapsed" 'BEGIN { printf "%.1f", e / 60 }') $(rss_kib "$phone_pid") $cpu $(rss_kib "$sim_pid")"
    echo "$line" | tee -a "$samples"
done

awk '
    { x[NR] = $1; y[NR] = $2; c[NR] = $3 }
    END {
        n = NR
        for (i = 1; i <= n; i++) { sx += x[i]; sy += y[i] }
        mx = sx / n; my = sy / n
        for (i = 1; i <= n; i++) { sxy += (x[i] - mx) * (y[i] - my); sxx += (x[i] - mx) ^ 2 }
        slope = sxx > 0 ? sxy / sxx : 0
        for (i = 3; i <= n; i++) { sc += c[i]; m++ }
        printf "RSS: first %d KiB, last %d KiB, slope %.1f KiB/minute (%.2f MiB/hour)\n",
            y[1], y[n], slope, slope * 60 / 1024
        printf "CPU: %.3f %% of a core on average after the first two samples\n", m ? sc / m : c[n]
    }' "$samples"
