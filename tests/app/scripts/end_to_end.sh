#!/bin/sh
# Runs a scripted phone session against evremote-sim.
#
#   end_to_end.sh SIM PHONE SCRIPT OUTDIR SCREEN_MODE [SCRIPT...]
#
# Further scripts go on where the one before ends: the phone runs them as one session.
# The phone speaks to the compiled-in service port 5006 and has no option to change it. So the
# session runs in a network namespace of its own when the system allows one (its loopback is
# private: port 5006 is free there and parallel runs cannot meet); otherwise on the host's
# loopback when nothing listens on 5006 yet, and is skipped (status 77) when something does.
# Afterwards the simulator's request log must show the login, the vehicle lookup, the vehicle
# list and the latest report.
set -u
SIM=$1 PHONE=$2 SCRIPT=$3 OUT=$4 MODE=$5
PORT=5006

if [ "${EVREMOTE_E2E_NETNS:-}" != 1 ] && unshare -rn true 2>/dev/null; then
    EVREMOTE_E2E_NETNS=1 exec unshare -rn sh -c 'ip link set lo up && exec sh "$0" "$@"' \
        "$0" "$@"
fi
if [ "${EVREMOTE_E2E_NETNS:-}" != 1 ]; then
    if bash -c "exec 3<>/dev/tcp/127.0.0.1/$PORT" 2>/dev/null ||
        { command -v ss >/dev/null && ss -ltn "sport = :$PORT" | grep -q LISTEN; }; then
        echo "end_to_end: port $PORT is taken and no private network namespace is available; skipped"
        exit 77
    fi
fi

rm -rf "$OUT" && mkdir -p "$OUT/data" || exit 1
shift 5
cat "$SCRIPT" "$@" >"$OUT/session.txt" || exit 1
SIM=$(realpath "$SIM") PHONE=$(realpath "$PHONE") OUT=$(realpath "$OUT")
SCRIPT="$OUT/session.txt"
cd "$OUT" || exit 1

"$SIM" --port "$PORT" >sim.out 2>sim.log &
SIM_PID=$!
trap 'kill "$SIM_PID" 2>/dev/null; wait "$SIM_PID" 2>/dev/null' EXIT
i=0
until grep -q "listening on" sim.out 2>/dev/null; do
    i=$((i + 1))
    if [ $i -gt 100 ] || ! kill -0 "$SIM_PID" 2>/dev/null; then
        echo "end_to_end: evremote-sim did not start"; cat sim.log; exit 1
    fi
    sleep 0.1
done

QT_QPA_PLATFORM=offscreen timeout 120 "$PHONE" --script "$SCRIPT" --screen-mode "$MODE" \
    --data-dir "$OUT/data" >phone.log 2>&1
status=$?
if [ $status -ne 0 ]; then
    echo "end_to_end: the scripted session failed ($status)"; tail -n 30 phone.log; exit 1
fi
for action in login.do queryAutoSummaryById.do queryAutoSummariesLikeLicense.do \
    queryLatestSummaryReportByAutoId.do; do
    if ! grep -q "/VEDIVUverirArorev/mobile/$action .*-> 200" sim.log; then
        echo "end_to_end: the simulator saw no $action"; cat sim.log; exit 1
    fi
done
echo "end_to_end: session passed; screenshots in $OUT"
