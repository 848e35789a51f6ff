// The text console for DOS: keys through the BIOS (or DOS, when standard
// input is not the console), line input through DOS, output through
// standard output, the cursor and clearing through the BIOS. Whatever waits
// in standard output's buffer is written first, so that screen operations
// and key reads happen after the text that came before them.
#include "rt/console.h"
#include "bios_call.h"
#include "bios_video.h"
#include "dos_functions.h"
#include "far_memory.h"
#include "rt/stdio.h"
#include "rt/sys.h"

namespace rt {
namespace con {
namespace {

constexpr int MAX_LINE = 254;      // DOS line input holds 255 bytes with the CR

// INT 16h, function in AH. The status calls leave ZF set when no key waits
// and AX the key that does; the reads take it (AH scan code, AL character).
// The enhanced pair, used on a 101/102-key keyboard as DOS's console driver
// does, also gives F11, F12 and the gray keys (AL E0h).
constexpr uint8_t KEYBOARD_READ = 0x00;
constexpr uint8_t KEYBOARD_STATUS = 0x01;
constexpr uint8_t KEYBOARD_READ_ENHANCED = 0x10;
constexpr uint8_t KEYBOARD_STATUS_ENHANCED = 0x11;
constexpr uint16_t BIOS_DATA_SEGMENT = 0x40;
constexpr uint16_t BIOS_KEYBOARD_FLAGS_3 = 0x96;
constexpr uint8_t KEYBOARD_101_KEYS = 0x10;
constexpr uint8_t KEY_GRAY_PREFIX = 0xE0;

// IOCTL get device information (AL 0), DX bits.
constexpr uint8_t IOCTL_GET_DEVICE_INFO = 0x00;
constexpr uint16_t DEVICE_CHARACTER = 0x80;
constexpr uint16_t DEVICE_CONSOLE_INPUT = 0x01;
constexpr uint16_t STDIN_HANDLE = 0;

x86_regs video(uint8_t function, uint8_t al = 0)
{
    x86_regs r = make_regs(uint16_t(function << 8 | al));
    return r;
}

uint8_t active_page()
{
    x86_regs r = video(VIDEO_GET_MODE);
    call_int10(&r);
    return r.bh();
}

// BIOS cursor position, from 0.
void get_position(uint8_t* row, uint8_t* column)
{
    fflush(out);
    x86_regs r = video(VIDEO_GET_CURSOR);
    r.bx = uint16_t(active_page() << 8);
    call_int10(&r);
    *row = r.dh();
    *column = r.dl();
}

void set_position(uint8_t row, uint8_t column)
{
    x86_regs r = video(VIDEO_SET_CURSOR);
    r.bx = uint16_t(active_page() << 8);
    r.dx = uint16_t(row << 8 | column);
    call_int10(&r);
}

int16_t clamp(int16_t v, int16_t low, int16_t high) { return v < low ? low : v > high ? high : v; }

uint8_t dos_key_call(uint8_t function)
{
    fflush(out);
    x86_regs r = make_regs(dos_ax(function));
    call_int21(&r);
    return r.al();
}

} // namespace

void clear_screen()
{
    fflush(out);
    x86_regs r = video(VIDEO_SCROLL_UP, 0);
    r.bx = uint16_t(VIDEO_ATTRIBUTE_NORMAL << 8);
    r.cx = 0;
    r.dx = uint16_t((ROWS - 1) << 8 | (COLUMNS - 1));
    call_int10(&r);
    set_position(0, 0);
}

int16_t cursor_row()
{
    uint8_t row, column;
    get_position(&row, &column);
    return int16_t(row + 1);
}

int16_t cursor_column()
{
    uint8_t row, column;
    get_position(&row, &column);
    return int16_t(column + 1);
}

void set_cursor(int16_t row, int16_t column)
{
    fflush(out);
    set_position(uint8_t(clamp(row, 1, ROWS) - 1), uint8_t(clamp(column, 1, COLUMNS) - 1));
}

void clear_to_end_of_line()
{
    uint8_t row, column;
    get_position(&row, &column);
    if (column >= COLUMNS) return;
    uint8_t page = active_page();
    // Blanks in the attribute that stands at the cursor; the cursor stays.
    x86_regs cell = video(VIDEO_READ_CELL);
    cell.bx = uint16_t(page << 8);
    call_int10(&cell);
    x86_regs r = video(VIDEO_WRITE_CELLS, ' ');
    r.bx = uint16_t(page << 8 | cell.ah());
    r.cx = uint16_t(COLUMNS - column);
    call_int10(&r);
}

namespace {

// Keys through the BIOS while standard input is the console. DOS's key
// calls (01h-0Bh but 06h and 07h) look for Ctrl-C first whatever the break
// setting, take it out of the keys and call INT 23h; after a handler that
// returns, DOS starts the call again. A Ctrl-C that came between 0Bh's own
// look and the key it reported was then met by 08h, whose new start waits
// for another key: FreeDOS's terminal stood still with the line running.
// The BIOS hands Ctrl-C over as the key it is.
class bios_keys {
public:
    bool waiting()
    {
        if (scan_code_ != 0) return true;
        for (;;) {
            x86_regs r = make_regs(uint16_t(status_ << 8));
            call_int16(&r);
            if (r.flags & X86_FLAG_ZERO) return false;
            if (r.ax != 0) return true;
            // Ctrl-Break leaves an empty key (0000h), which DOS drops too.
            take();
        }
    }

    int16_t read()
    {
        if (scan_code_ != 0) {
            int16_t scan = scan_code_;
            scan_code_ = 0;
            return scan;
        }
        uint16_t key;
        do key = take(); while (key == 0);
        uint8_t character = uint8_t(key);
        if (character == KEY_GRAY_PREFIX && (key >> 8) != 0) character = 0;
        if (character == 0) scan_code_ = uint8_t(key >> 8);
        return character;
    }

    void choose_functions()
    {
        bool enhanced = far_read8(BIOS_DATA_SEGMENT, BIOS_KEYBOARD_FLAGS_3) & KEYBOARD_101_KEYS;
        status_ = enhanced ? KEYBOARD_STATUS_ENHANCED : KEYBOARD_STATUS;
        read_ = enhanced ? KEYBOARD_READ_ENHANCED : KEYBOARD_READ;
    }

private:
    uint16_t take()
    {
        x86_regs r = make_regs(uint16_t(read_ << 8));
        call_int16(&r);
        return r.ax;
    }

    uint8_t status_ = KEYBOARD_STATUS;
    uint8_t read_ = KEYBOARD_READ;
    uint8_t scan_code_ = 0;      // an extended key's, given after its 0
};

bios_keys bios;

// Decided at the first key call: a redirected standard input stays DOS's.
enum class key_source : uint8_t { unknown, bios, dos };
key_source source = key_source::unknown;

bool keys_from_bios()
{
    if (source == key_source::unknown) {
        x86_regs r = make_regs(dos_ax(DOS_IOCTL, IOCTL_GET_DEVICE_INFO));
        r.bx = STDIN_HANDLE;
        constexpr uint16_t CONSOLE = DEVICE_CHARACTER | DEVICE_CONSOLE_INPUT;
        bool console = !call_int21(&r) && (r.dx & CONSOLE) == CONSOLE;
        source = console ? key_source::bios : key_source::dos;
        if (console) bios.choose_functions();
    }
    return source == key_source::bios;
}

} // namespace

bool key_waiting()
{
    if (!keys_from_bios()) return dos_key_call(DOS_CHECK_INPUT) != 0;
    fflush(out);
    return bios.waiting();
}

int16_t read_key()
{
    if (!keys_from_bios()) return dos_key_call(DOS_READ_KEY);
    fflush(out);
    return bios.read();
}

int16_t read_line(char* buffer, int16_t max_chars)
{
    if (!buffer) return 0;
    if (max_chars <= 0) {
        buffer[0] = 0;
        return 0;
    }
    // DOS's layout: size including the CR, count typed, the text, CR. The
    // size is always the largest: DOSBox refuses even the Enter key once the
    // buffer is full, so a line of exactly the size could never be ended.
    // Whatever is typed beyond max_chars is dropped.
    uint8_t input[MAX_LINE + 3];
    input[0] = MAX_LINE + 1;
    input[1] = 0;
    fflush(out);
    x86_regs r = make_regs(dos_ax(DOS_BUFFERED_INPUT));
    r.dx = near_offset(input);
    call_int21(&r);
    int16_t count = input[1] > max_chars ? max_chars : input[1];
    for (int16_t i = 0; i < count; ++i) buffer[i] = char(input[2 + i]);
    buffer[count] = 0;
    // DOS echoes the Enter as a bare CR; the next output goes below the line.
    fputc('\n', out);
    fflush(out);
    return count;
}

// Through the BIOS, not standard output: a redirected run still beeps and
// gets no control character in its file. The bell draws nothing, so any
// page will do.
void bell()
{
    fflush(out);
    x86_regs r = video(VIDEO_TELETYPE, '\a');
    r.bx = 0;
    call_int10(&r);
}

void pause_ms(uint32_t ms)
{
    fflush(out);
    constexpr int32_t DAY_MS = 86400000;
    auto now = [] {
        sys::dos_time t;
        sys::get_time(&t);
        // DOSBox's clock can read 24:00:00 and later instead of starting
        // again at midnight; such values simply go on counting up.
        return int32_t(t.hour) * 3600000 + int32_t(t.minute) * 60000 + int32_t(t.second) * 1000 +
               int32_t(t.hundredths) * 10;
    };
    // Summing the steps also covers pauses longer than a day.
    int32_t last = now();
    uint32_t passed = 0;
    while (passed < ms) {
        int32_t t = now();
        int32_t step = t - last;
        if (step < 0) step += DAY_MS;   // the clock started again at midnight
        passed += uint32_t(step);
        last = t;
    }
}

} // namespace con
} // namespace rt
