// Every text qvload shows, and print_bios, which writes them through the
// BIOS teletype (so they cannot be redirected).
#pragma once

namespace loader {

void print_bios(const char* text);

extern const char MSG_ALREADY_RESIDENT[];
extern const char MSG_CANNOT_LOADHIGH[];
extern const char MSG_CANNOT_LOAD[];
extern const char MSG_ERROR_BUILDING_SWAP_FILE[];
extern const char MSG_INSUFFICIENT_MEMORY[];
extern const char MSG_LINE_END[];
extern const char MSG_SWAP_DIRECTORY_TOO_LONG[];
extern const char MSG_PROGRAM_PATH_TOO_LONG[];
extern const char MSG_SWAPPING[];
extern const char MSG_TO_EMS[];
extern const char MSG_TO_XMS[];
extern const char MSG_TO_DISK[];
extern const char MSG_DISABLED[];
extern const char MSG_FAILED[];
extern const char MSG_USAGE[];

} // namespace loader
