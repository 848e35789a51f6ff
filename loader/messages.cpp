// Every text qvload shows, byte for byte, and the BIOS teletype writer.
#include "loader/messages.h"
#include "loader/platform/loader_platform.h"

namespace loader {

// Holds the message texts and sends them to the screen one character at a time until the NUL.
// Several texts are fragments without a line end, so that a caller can print a reason or a result
// after them on the same line.
const char MSG_ALREADY_RESIDENT[] = "\r\nAlready resident\a\r\n";
const char MSG_CANNOT_LOADHIGH[] = "\a\r\nCannot loadhigh\r\n";
const char MSG_CANNOT_LOAD[] = "\a\r\nCannot load QVM.EXE";
const char MSG_ERROR_BUILDING_SWAP_FILE[] = ": Error building swap file\r\n";
const char MSG_INSUFFICIENT_MEMORY[] = ": Insufficient memory\r\n";
const char MSG_LINE_END[] = "\r\n";
const char MSG_SWAP_DIRECTORY_TOO_LONG[] = "\a\r\nSwap directory too long (at most 77 characters)\r\n";
const char MSG_PROGRAM_PATH_TOO_LONG[] = "\a\r\nCannot load QVM.EXE: path too long\r\n";
const char MSG_SWAPPING[] = "  Swapping ";
const char MSG_TO_EMS[] = "to EMS";
const char MSG_TO_XMS[] = "to XMS";
const char MSG_TO_DISK[] = "to disk\r\n";
const char MSG_DISABLED[] = "disabled\r\n";
const char MSG_FAILED[] = " failed\r\n";

// An empty string prints nothing; a null pointer is not checked for.
void print_bios(const char* text)
{
    while (*text) platform::bios_teletype(uint8_t(*text++));
}

} // namespace loader
