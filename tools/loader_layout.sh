#!/bin/sh
# Writes the header sim/loader_layout.h from QVLOAD.COM's linked ELF: the
# loader block's sizes in paragraphs from the PSP, as the DOS image has them,
# for the host build's simulated loader.
#   sh tools/loader_layout.sh build/dos/obj/QVLOAD.COM.elf > loader_layout.h
set -e
elf=$1
symbol() {
    value=$(nm "$elf" | awk -v name="$1" '$3 == name { print $1 }')
    [ -n "$value" ] || { echo "$0: no symbol $1 in $elf" >&2; exit 1; }
    echo "$value"
}
paragraphs() { printf '0x%04X' $(( (0x$1 + 15) / 16 )); }
resident=$(paragraphs "$(symbol __resident_end)")
image=$(paragraphs "$(symbol __image_end)")
cat <<HEADER
// QVLOAD.COM's memory block as the DOS build links it, in paragraphs from
// the PSP: the resident code and data up to the initialisation routine
// (the mouse state buffer, sized at start-up, follows them), and all of
// the image with the start-up stack. Written by tools/loader_layout.sh
// from the link; the DOS build fails while this file differs from it.
#pragma once
#include <stdint.h>

namespace sim {

constexpr uint16_t LOADER_RESIDENT_PARAGRAPHS = $resident;
constexpr uint16_t LOADER_IMAGE_PARAGRAPHS = $image;

} // namespace sim
HEADER
