// The swap directory (TEMP, or the P switch), the switches, the swap file
// name and the main program's path. Values that do not fit their buffers
// are refused, never cut or written past the end.
#include "loader/dos_layout.h"
#include "loader/resident_state.h"
#include "loader/startup.h"

namespace loader {

using namespace platform;

char program_path[PROGRAM_PATH_BYTES];

namespace {

constexpr char CR = '\r';
constexpr char PROGRAM_NAME[] = "QVM.EXE";
constexpr char SWAP_FILE_NAME[] = "QVMSWAP.000";
constexpr uint32_t SEGMENT_BYTES = 0x10000;

// Set when the last swap directory given (TEMP or P) did not fit swap_path.
bool swap_directory_too_long;
// Set when the swap directory is the P switch's, not TEMP's.
bool swap_directory_from_switch;

// The drive letter, ':', '\', 63 characters of current directory, '\', and
// the directory as given.
constexpr uint16_t FULL_PATH_BYTES = 3 + 64 + 1 + sizeof swap_path;

// Bytes of the environment block, from its memory control block; one
// segment's worth at most, since the scans address it through one segment.
uint32_t environment_bytes(uint16_t environment)
{
    if (environment == 0) return 0;
    uint32_t bytes = uint32_t(peek16(uint16_t(environment - 1), MCB_SIZE)) * 16;
    return bytes > SEGMENT_BYTES ? SEGMENT_BYTES : bytes;
}

// Copies the text at segment:offset, up to a NUL, the end offset or (with
// stop_at_blank) a blank or CR, into swap_path. Returns where it stopped.
uint32_t set_swap_directory(uint16_t segment, uint32_t offset, uint32_t end, bool stop_at_blank)
{
    uint16_t n = 0;
    swap_directory_too_long = false;
    for (; offset < end; ++offset) {
        char c = char(peek8(segment, uint16_t(offset)));
        if (c == 0 || (stop_at_blank && (c == ' ' || c == CR))) break;
        if (n == sizeof swap_path - 1) swap_directory_too_long = true;
        if (!swap_directory_too_long) swap_path[n++] = c;
    }
    swap_path[swap_directory_too_long ? 0 : n] = 0;
    return offset;
}

bool is_temp_variable(uint16_t environment, uint32_t offset, uint32_t end)
{
    static constexpr char NAME[] = "TEMP";
    if (offset + 4 >= end) return false;
    for (uint16_t i = 0; i < 4; ++i)
        if (peek8(environment, uint16_t(offset + i)) != uint8_t(NAME[i])) return false;
    uint8_t after = peek8(environment, uint16_t(offset + 4));
    return after == ' ' || after == '=';
}

// The offset after the string at offset and its NUL.
uint32_t skip_string(uint16_t segment, uint32_t offset, uint32_t end)
{
    while (offset < end && peek8(segment, uint16_t(offset))) ++offset;
    return offset + 1;
}

uint16_t text_length(const char* text)
{
    uint16_t n = 0;
    while (text[n]) ++n;
    return n;
}

void copy_text(char* to, const char* from)
{
    while ((*to++ = *from++)) {
    }
}

// swap_path as a full path, the drive and the directory from the root, so
// that the swap file is found from whatever directory is current at a
// pop-up. DOS takes '/' as a separator too: each becomes '\' first. A
// network path (two separators first, \\SERVER\SHARE) is full already and
// a drive that DOS does not know is left as given. False when the full
// path does not fit swap_path (swap_path is then empty).
bool make_swap_directory_full()
{
    for (char* c = swap_path; *c; ++c)
        if (*c == '/') *c = '\\';
    if (swap_path[0] == 0 || (swap_path[0] == '\\' && swap_path[1] == '\\')) return true;
    char full[FULL_PATH_BYTES];
    const char* rest = swap_path;
    uint8_t drive;
    if (swap_path[1] == ':') {
        char letter = swap_path[0];
        if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
        drive = uint8_t(letter - 'A');
        rest += 2;
    } else {
        drive = dos_current_drive();
    }
    full[0] = char('A' + drive);
    full[1] = ':';
    uint16_t n = 2;
    if (*rest != '\\') {
        full[n++] = '\\';
        if (!dos_current_directory(uint8_t(drive + 1), full + n)) return true;
        n = text_length(full);
        if (n > 3) full[n++] = '\\';
    }
    copy_text(full + n, rest);
    if (text_length(full) >= sizeof swap_path) {
        swap_path[0] = 0;
        return false;
    }
    copy_text(swap_path, full);
    return true;
}

} // namespace

void scan_environment(uint16_t environment)
{
    swap_directory_too_long = false;
    uint32_t end = environment_bytes(environment);
    for (uint32_t offset = 0; offset < end && peek8(environment, uint16_t(offset));
         offset = skip_string(environment, offset, end)) {
        if (!is_temp_variable(environment, offset, end)) continue;
        uint32_t value = offset + 4;
        for (uint8_t c; value < end && ((c = peek8(environment, uint16_t(value))) == ' ' || c == '=');
             ++value) {
        }
        set_swap_directory(environment, value, end, false);
    }
}

bool build_program_path(uint16_t environment)
{
    uint32_t end = environment_bytes(environment);
    uint32_t offset = 0;
    while (offset < end && peek8(environment, uint16_t(offset))) offset = skip_string(environment, offset, end);
    offset += 1 + 2;                                    // the final empty string, the count
    uint16_t n = 0, after_directory = 0;
    for (; offset < end; ++offset, ++n) {
        char c = char(peek8(environment, uint16_t(offset)));
        if (c == 0) break;
        if (n < PROGRAM_PATH_BYTES) program_path[n] = c;
        if (c == '\\') after_directory = uint16_t(n + 1);
    }
    if (after_directory + sizeof PROGRAM_NAME > PROGRAM_PATH_BYTES) {
        program_path[0] = 0;
        return false;
    }
    copy_text(program_path + after_directory, PROGRAM_NAME);
    return true;
}

void apply_switches()
{
    uint32_t end = PSP_TAIL + (peek8(psp_segment, PSP_TAIL_LENGTH) & 0x7F);
    uint16_t sense = 1;
    swap_directory_from_switch = false;
    for (uint32_t offset = PSP_TAIL; offset < end;) {
        char c = char(peek8(psp_segment, uint16_t(offset++)));
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        switch (c) {
        case '+': sense = 1; break;
        case '-': sense = 0; break;
        case 'E': ems_allowed = sense; break;
        case 'X': xms_allowed = sense; break;
        case 'P':
            offset = set_swap_directory(psp_segment, offset, end, true);
            swap_directory_from_switch = true;
            sense = 1;
            break;
        default: break;                                 // skipped without a message
        }
    }
}

bool swap_directory_given_by_switch() { return swap_directory_from_switch; }

bool build_swap_name()
{
    if (swap_directory_too_long || !make_swap_directory_full()) return false;
    uint16_t n = text_length(swap_path);
    if (n == 0) return true;
    bool add_backslash = swap_path[n - 1] != '\\';
    if (n + add_backslash + sizeof SWAP_FILE_NAME > sizeof swap_path) {
        swap_path[0] = 0;
        return false;
    }
    if (add_backslash) swap_path[n++] = '\\';
    copy_text(swap_path + n, SWAP_FILE_NAME);
    return true;
}

} // namespace loader
