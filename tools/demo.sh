#!/bin/sh
# Shows QVdial at work in DOSBox, headless, against the project's modem
# simulator on COM1: each run's screen as the user would see it, then its
# exit code and wall time. Builds nothing: `make demo` builds first.
# Every DOSBox run has a time limit, and the harness ends the simulator with
# each run: nothing is left running.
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

"$PYTHON" tools/mkcfg.py --port 1 --speed 2400 -o "$work/QVCONFIG.CFG"

# What the simulated modem does with the numbers dialled (tools/modemsim/README.md).
cat > "$work/demo.scn" <<'SCENARIO'
product 2400
number 555-0142
  attempt after 2 CONNECT 2400
  greeting after 0 "\r\nWelcome to the Quorvane demonstration board.\r\n"
number *
  attempt after 3 BUSY
SCENARIO

show "QVdial with no arguments: the help screen" QVDIAL.EXE

# The key feeder types ATZ and Enter in the terminal, then ESC and Q, which
# open the modem console and leave it.
show "QVdial -TD: the terminal in demonstration mode, ATZ typed, then ESC Q" \
    --modem-sim "$work/demo.scn" --file "QVCONFIG.CFG=$work/QVCONFIG.CFG" \
    --setup 'KEYFEED.COM 3000 ATZ\r 1500 ESC 500 Q' \
    QVDIAL.EXE -TD

show "QVdial -D555-0142: a dial session" \
    --modem-sim "$work/demo.scn" --file "QVCONFIG.CFG=$work/QVCONFIG.CFG" \
    QVDIAL.EXE -D555-0142

# A dialer script: the call goes through and the board's greeting is read
# off the line before the script hangs up.
printf 'LOGFILE DEMO.LOG\r\nDIAL 555-0142\r\nWAITFORSTRING Welcome\r\nHANGUP\r\nQUIT Call done.\r\n' > "$work/DEMO.SCR"
show "QVdial -F DEMO.SCR: a script dials, reads the greeting, hangs up" \
    --modem-sim "$work/demo.scn" --file "QVCONFIG.CFG=$work/QVCONFIG.CFG" \
    --file "DEMO.SCR=$work/DEMO.SCR" \
    QVDIAL.EXE -F DEMO.SCR
