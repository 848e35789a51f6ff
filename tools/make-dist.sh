#!/bin/sh
# Builds the release: QVTOOLS.ZIP and QVTOOLS.IMG (a 1.44 MB FAT12 floppy)
# with the same files, for a DOS user to copy, unpack or mount.
#
#   DOS_BUILD_DIR=build/dos DIST_DIR=build/dist sh tools/make-dist.sh
#
# From the DOS build it takes only QVDIAL.EXE, QVSETUP.EXE, RARA.EXE and
# QVLOAD.COM; the manuals and the sample scripts (dialer/samples/*.SCR, not
# the modem simulator's scenario) come from the sources, package/ gives
# README.TXT and FILE_ID.DIZ, tools/mkcfg.py the setup file for COM1 at
# 2400 bit/s. Text files get CR LF line ends. Every name must be 8.3 in
# capitals. Time stamps are the last commit's (in UTC), so that the same
# sources give the same bytes.
set -eu

cd "$(dirname "$0")/.."
DOS_BUILD_DIR=${DOS_BUILD_DIR:-build/dos}
DIST_DIR=${DIST_DIR:-build/dist}
PYTHON=${PYTHON:-python3}
NAME=QVTOOLS
LABEL=QVTOOLS
FLOPPY_KB=1440
# mkfs.fat lives in /usr/sbin, which a user's PATH may lack.
PATH=$PATH:/usr/sbin:/sbin

fail() { echo "make-dist: $*" >&2; exit 1; }

for tool in zip mcopy mkfs.fat; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing: run tools/install-deps.sh"
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# $1 source, $2 name in the package, $3 what to do when $1 is missing
add() {
    [ -f "$1" ] || fail "$1 is missing${3:+: $3}"
    cp "$1" "$stage/$2"
    order="$order $2"
}

order=""
add package/README.TXT README.TXT
add package/FILE_ID.DIZ FILE_ID.DIZ
for program in QVDIAL.EXE QVSETUP.EXE RARA.EXE QVLOAD.COM; do
    add "$DOS_BUILD_DIR/$program" "$program" "build it first (make dos)"
done
add dialer/QVDIAL.DOC QVDIAL.DOC
add wait/RARA.DOC RARA.DOC
add loader/QVLOAD.DOC QVLOAD.DOC
for sample in dialer/samples/*.SCR; do
    add "$sample" "$(basename "$sample")"
done
"$PYTHON" tools/mkcfg.py --port 1 --speed 2400 -o "$stage/QVCONFIG.CFG"
order="$order QVCONFIG.CFG"

for name in $order; do
    echo "$name" | grep -Eq '^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$' ||
        fail "$name is no 8.3 name in capitals"
    case "$name" in
    *.EXE | *.COM | *.CFG) ;;
    *)  # Text: plain ASCII, CR LF.
        LC_ALL=C grep -q '[^[:print:][:space:]]' "$stage/$name" &&
            fail "$name holds other characters than printable ASCII"
        sed 's/\r*$/\r/' "$stage/$name" >"$stage/$name.crlf"
        mv "$stage/$name.crlf" "$stage/$name" ;;
    esac
done

export TZ=UTC
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
for name in $order; do
    touch -d "@$epoch" "$stage/$name"
done

mkdir -p "$DIST_DIR"
zip_file=$(cd "$DIST_DIR" && pwd)/$NAME.ZIP
image=$(cd "$DIST_DIR" && pwd)/$NAME.IMG
rm -f "$zip_file" "$image"

# -k: DOS names and attributes only; -X: no Unix extra fields; -D: no
# directory entries.
# shellcheck disable=SC2086  # the file list is split on purpose
(cd "$stage" && zip -q -k -X -D "$zip_file" $order)

mkfs.fat -C -F 12 -n "$LABEL" --invariant "$image" "$FLOPPY_KB" >/dev/null
# shellcheck disable=SC2086
(cd "$stage" && MTOOLS_SKIP_CHECK=1 mcopy -i "$image" -m $order ::/)

echo "make-dist: $zip_file ($(wc -c <"$zip_file") bytes), $image ($(wc -c <"$image") bytes)"
