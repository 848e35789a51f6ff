// Every text qvload shows, byte for byte, and the BIOS teletype writer.
#include "loader/messages.h"
#include "loader/platform/loader_platform.h"

namespace loader {

// Holds the loader's screen texts as NUL-terminated strings and writes them one character at a
// time through the BIOS. Some are whole lines and some are pieces: a text without a closing CR LF
// leaves the cursor where it is, so the next one printed continues the line. MSG_CANNOT_LOAD
// followed by MSG_INSUFFICIENT_MEMORY thus reads "Cannot load QVM.EXE: Insufficient memory".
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
const char MSG_USAGE[] =
    "\r\nQVLOAD starts the main program QVM.EXE, keeps it in EMS, XMS or a swap"
    "\r\nfile, and stays resident in a few KB: the hot key that QVM.EXE chose"
    "\r\nbrings it up.  QVM.EXE must be in QVLOAD.COM's own directory."
    "\r\n"
    "\r\nQVLOAD [switches]"
    "\r\n  E  X     EMS, XMS may be used (the default)"
    "\r\n  -  +     the E and X after it switch off, on: -E, -EX, -E+X"
    "\r\n  Pdir     the swap file goes into dir, not into the directory of TEMP"
    "\r\n  ?        this text; nothing is started"
    "\r\n"
    "\r\nqvload is removed when QVM.EXE asks for it, in a pop-up at the DOS"
    "\r\nprompt.  See QVLOAD.DOC.\r\n";

// Stops at the NUL, so an empty text prints nothing. The teletype call acts on CR, LF and BEL
// instead of drawing them, and LF alone keeps the column, hence both characters at line ends.
void print_bios(const char* text)
{
    while (*text) platform::bios_teletype(uint8_t(*text++));
}

} // namespace loader
