#!/bin/sh
# Shows QVdial at work in DOSBox, headless: each run's screen as the user
# would see it, then its exit code and wall time. Builds nothing: `make demo`
# builds first. Every DOSBox run has a time limit and is ended by the
# harness; nothing is left running.
set -eu

cd "$(dirname "$0")/.."
PYTHON=${PYTHON:-python3}
HARNESS=tests/dosbox/harness.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# show TITLE [harness options] PROGRAM [ARGUMENT...]
show() {
    title=$1
    shift
    printf '\n===== %s\n' "$title"
    status=0
    "$PYTHON" "$HARNESS" --no-redirect --time-limit 60 "$@" || status=$?
    if [ "$status" -ge 124 ]; then
        echo "demo: the DOSBox run failed (status $status)" >&2
        exit 1
    fi
}

"$PYTHON" tools/mkcfg.py --port 1 --speed 9600 -o "$work/QVCONFIG.CFG"

show "QVDIAL with no arguments: the help screen" QVDIAL.EXE

# -TD: the terminal in demonstration mode. The key feeder types ESC and Q,
# which leave the terminal's console and end the program.
show "QVDIAL -TD: a demonstration start with the setup file on C:" \
    --file "QVCONFIG.CFG=$work/QVCONFIG.CFG" \
    --setup "KEYFEED.COM 2000 ESC Q" \
    QVDIAL.EXE -TD

# Dial session against the bundled modem simulator: start tools/modemsim on a
# free loopback port with a scenario whose number connects and greets, run
#   QVDIAL.EXE -D<number>   with --serial "1=nullmodem server:127.0.0.1 port:<port>"
# and stop the simulator in the trap above.
