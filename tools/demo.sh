#!/bin/sh
# Shows the three programs at work in DOSBox, headless: QVdial against the
# project's modem simulator on COM1, rara waiting for a time of day, and
# qvload popping the stand-in main program up over a foreground program.
# Each run's screen as the user would see it, then its exit code and wall
# time. Builds nothing: `make demo` builds first.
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

# rara: the clock is set to a few seconds before the time it waits for.
show "RARA 9:30AM: a wait that ends at half past nine" \
    --setup 'SETCLOCK.COM 09:29:56' RARA.EXE 9:30AM

# qvload starts the stand-in main program QVM.EXE (from the DOS build's test
# programs), which registers Alt+left Shift as its hot key. The foreground
# probe fills 256 KB with a pattern and presses the hot key twice: each
# pop-up puts the probe aside, shows the stand-in's line on the bottom row
# and puts the probe back, which then checks every byte and vector
# (POPUP2.TXT is the screen as the second pop-up showed it). Then, at the
# DOS prompt (PAUSE), HOTKEY presses the hot key once more; the stand-in
# asks for the unload in this third pop-up and qvload is gone: the largest
# free block and the vectors are as before it. KEYFEED types the key that
# ends the PAUSE.
show "qvload: the stand-in main program pops up over a foreground, then unloads" \
    --file "QVM.EXE=${QV_DOS_BUILD:-build/dos}/tests/QVM.EXE" \
    --setup 'SET QVMUNLOAD=3' --setup 'SET QVMSHOW=18' \
    --setup 'KEYFEED.COM 8000 x' --setup 'HOTKEY.COM 5000' \
    --setup 'FGPROBE.COM STATE > BEFORE.TXT' \
    --after 'ECHO The foreground program: 256 KB of pattern, the hot key pressed twice' \
    --after 'FGPROBE.COM FILL 256 POP 2' \
    --after 'ECHO At the DOS prompt the hot key once more: the last pop-up unloads qvload' \
    --after 'PAUSE' \
    --after 'FGPROBE.COM STATE > AFTER.TXT' \
    --show-file POPUP2.TXT --show-file POPUP3.TXT --show-file BEFORE.TXT --show-file AFTER.TXT \
    QVLOAD.COM
