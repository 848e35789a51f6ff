// The loader's start: the initialisation in its order, and the pieces it is
// made of (the switches, TEMP, the paths, the detection of EMS, XMS and the
// mouse). All of it is initialisation code, dropped when the loader stays
// resident.
#pragma once
#include <stdint.h>

namespace loader {

constexpr uint16_t PROGRAM_PATH_BYTES = 64;
// The main program's path: the loader's own directory and "QVM.EXE".
extern char program_path[PROGRAM_PATH_BYTES];

// The whole start; the DOS entry and the host runner call it. Ends in
// dos_stay_resident on success; otherwise returns 0 (the exit code) after
// its message and the undoing.
int16_t qvload_main();

// The TEMP variable of the environment (segment) into swap_path.
void scan_environment(uint16_t environment);
// program_path from the loader's own path after the environment. False when
// the loader's directory and "QVM.EXE" do not fit in the 64 bytes.
bool build_program_path(uint16_t environment);
// The switches + - E X P of the command tail at PSP offset 80h.
void apply_switches();
// The command tail asks for the usage text: a '?', or the word HELP.
bool usage_asked();
// swap_path: the directory made a full path (drive, and directory from the
// root), a '\' unless it ends in one, "QVMSWAP.000". False when the
// directory (from TEMP or P) does not fit in swap_path; swap_path is then
// empty.
bool build_swap_name();
// The swap directory came from the P switch (not from TEMP).
bool swap_directory_given_by_switch();

void detect_xms();
void detect_ems();
void detect_mouse();

} // namespace loader
