#!/bin/sh
# Installs the Debian packages that the builds and tests need, only those
# that are missing. Quiet when everything is there; on a failure it prints
# apt-get's output. Runs as root, or through sudo when that exists.
set -eu

# qemu-system-x86, mtools and dosfstools: the FreeDOS machine of the
# end-to-end tests (qemu-system-i386, mcopy, mkfs.fat).
PACKAGES="make g++ g++-multilib binutils cmake libgtest-dev libgmock-dev googletest
dosbox qemu-system-x86 dosfstools mtools zip python3 python3-unicorn"

missing=""
for package in $PACKAGES; do
    if ! dpkg -s "$package" 2>/dev/null | grep -q '^Status: install ok installed'; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

as_root=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        as_root="sudo -n"
    else
        echo "install-deps: need root to install:$missing" >&2
        exit 1
    fi
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
export DEBIAN_FRONTEND=noninteractive
# shellcheck disable=SC2086  # the package list is split on purpose
if ! { $as_root apt-get update -q &&
       $as_root apt-get install -y -q --no-install-recommends $missing; } </dev/null >"$log" 2>&1; then
    cat "$log" >&2
    echo "install-deps: could not install:$missing" >&2
    exit 1
fi
