// QVM.EXE, the stand-in main program that qvload starts (the package's real
// QVM.EXE is not part of this repository). Started by qvload, it finds the
// loader (INT 2Fh F200h), cuts its memory block, registers its pop-up entry
// and hot key (F201h) and ends. Its pop-up entry counts its calls in the
// BIOS intra-application area, shows a line on the bottom row and puts the
// row back.
//
// What it does is chosen through the environment, which qvload hands on:
//   QVMKB=n        keep a memory block of n KB, PSP included (default: the
//                  smallest block that holds the program)
//   QVMKEY=sscc    hot key: shift mask ss and scan code cc in hex (0A00)
//   QVMREKEY=sscc  after registering, a second F201h with this hot key
//   QVMREG=0       end without registering
//   QVMRC=n        end with return code n (after registering)
//   QVMUNLOAD=n    ask qvload to unload (F202h): 0 at registration, else in
//                  the n-th pop-up
//   QVMSHOW=t      hold each pop-up t timer ticks and copy the screen, as the
//                  n-th pop-up shows it, to POPUPn.TXT beside QVM.EXE
//   QVMUART=hhh    with QVMSHOW: read the line status register of the serial
//                  port at base hhh (hex) at the pop-up's entry and after
//                  the hold, and add a line "uart=hhh entry=xx held=xx" (the
//                  two readings, hex) after the screen in POPUPn.TXT
//   QVMTIME=1      time the registration call and stamp each pop-up's entry
//                  and return, with RDTSC (DOSBox: emulated cycles)
// Messages go to standard output: "QVM: registered" or what went wrong.
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "rt/string.h"
#include "rt/sys.h"
#include "runtime/dos/bios_call.h"
#include "runtime/dos/dos_functions.h"
#include "runtime/dos/far_memory.h"
#include "runtime/dos/memory_layout.h"
#include "tests/dosbox/progs/loader_probe.h"

using namespace loader_probe;

extern "C" {
void qvm_popup_entry();
[[noreturn]] void qvm_start_on_own_stack(void (*run)());
void qvm_popup();
}

namespace {

constexpr uint8_t VIDEO_GET_MODE = 0x0F;
constexpr uint8_t VIDEO_MODE_MONOCHROME = 7;
constexpr uint16_t VIDEO_SEGMENT_MONOCHROME = 0xB000;
constexpr uint16_t VIDEO_SEGMENT_COLOUR = 0xB800;
constexpr uint16_t BIOS_PAGE_START = 0x004E;
constexpr int COLUMNS = 80;
constexpr int ROWS = 25;
constexpr int SHOW_ROW = ROWS - 1;
constexpr uint8_t SHOW_ATTRIBUTE = 0x70;          // black on grey
constexpr uint16_t KB_PARAGRAPHS = 1024 / PARAGRAPH;
constexpr long MAX_KEEP_KB = 640;
constexpr uint8_t DOS_ALLOCATE = 0x48;

struct options {
    uint16_t keep_kb = 0;                         // 0: the smallest block
    uint8_t shift = DEFAULT_HOTKEY_SHIFT;
    uint8_t scan = DEFAULT_HOTKEY_SCAN;
    bool rekey = false;
    uint8_t rekey_shift = 0, rekey_scan = 0;
    bool do_register = true;
    uint8_t return_code = 0;
    int32_t unload_at = -1;                       // -1: never
    uint16_t show_ticks = 0;
    bool timed = false;
    uint16_t uart = 0;                            // 0: no line status readings
};

// Set before registering, so the saved image, which every pop-up starts
// from, holds them.
options settings;
char program_directory[80];

int fail(const char* text)
{
    rt::printf("QVM: %s\n", text);
    return 1;
}

bool read_key(const char* name, uint8_t* shift, uint8_t* scan)
{
    const char* v = rt::getenv(name);
    if (!v) return true;
    long key = parse_hex(v);
    if (key < 0 || key > 0xFFFF) return false;
    *shift = uint8_t(key >> 8);
    *scan = uint8_t(key);
    return true;
}

bool read_options()
{
    options& o = settings;
    if (const char* v = rt::getenv("QVMKB")) {
        long kb = rt::atol(v);
        if (kb < 0 || kb > MAX_KEEP_KB) return false;
        o.keep_kb = uint16_t(kb);
    }
    if (!read_key("QVMKEY", &o.shift, &o.scan)) return false;
    if (rt::getenv("QVMREKEY")) {
        o.rekey = true;
        if (!read_key("QVMREKEY", &o.rekey_shift, &o.rekey_scan)) return false;
    }
    if (const char* v = rt::getenv("QVMREG")) o.do_register = rt::atoi(v) != 0;
    if (const char* v = rt::getenv("QVMRC")) o.return_code = uint8_t(rt::atoi(v));
    if (const char* v = rt::getenv("QVMUNLOAD")) o.unload_at = rt::atol(v);
    if (const char* v = rt::getenv("QVMSHOW")) o.show_ticks = uint16_t(rt::atoi(v));
    if (const char* v = rt::getenv("QVMTIME")) o.timed = rt::atoi(v) != 0;
    if (const char* v = rt::getenv("QVMUART")) {
        long base = parse_hex(v);
        if (base <= 0 || base > 0xFFF8) return false;
        o.uart = uint16_t(base);
    }
    return true;
}

// The directory of QVM.EXE, with its backslash, for the screen copies.
void keep_program_directory()
{
    rt::strlcpy(program_directory, rt::sys::program_path(), sizeof program_directory);
    char* slash = rt::strrchr(program_directory, '\\');
    *(slash ? slash + 1 : program_directory) = 0;
}

// The paragraphs the PSP block must keep: the PSP, the image, its stacks
// and the start-up's copies.
uint16_t smallest_block()
{
    uint16_t used = uint16_t((near_offset(rt::dos::free_memory_start) + PARAGRAPH - 1) / PARAGRAPH);
    return uint16_t(PSP_PARAGRAPHS + used);
}

// Cuts the PSP block. The cut-off part becomes a free block of its own
// before the free rest of memory; an allocation query (which fails) makes
// DOS join the two, so that qvload's measure ends where this program does.
bool resize_block(uint16_t paragraphs)
{
    x86_regs r = make_regs(dos_ax(DOS_RESIZE_BLOCK));
    r.es = rt::dos::psp_segment;
    r.bx = paragraphs;
    if (call_int21(&r)) return false;
    r = make_regs(dos_ax(DOS_ALLOCATE));
    r.bx = 0xFFFF;
    call_int21(&r);
    return true;
}

uint16_t register_popup(uint8_t shift, uint8_t scan)
{
    registration_block block = {0, near_offset(reinterpret_cast<const void*>(&qvm_popup_entry)),
                                program_segment(), shift, scan};
    return multiplex(LOADER_REGISTER, program_segment(), near_offset(&block));
}

// The registration run, on the start stack inside the kept block.
[[noreturn]] void registration_run()
{
    const options& o = settings;
    uint16_t keep = smallest_block();
    if (o.keep_kb && uint32_t(o.keep_kb) * KB_PARAGRAPHS > keep)
        keep = uint16_t(uint32_t(o.keep_kb) * KB_PARAGRAPHS);
    if (!resize_block(keep)) rt::exit(fail("cannot resize the memory block"));
    if (o.do_register) {
        far_write16(BIOS_DATA, POPUP_COUNT, 0);
        far_write16(BIOS_DATA, POPUP_F200_ANSWER, 0);
        far_write16(BIOS_DATA, POPUP_PSP, 0);
        far_write8(BIOS_DATA, POPUP_PSP_AREA_KEPT, 1);
        uint32_t start = o.timed ? time_stamp() : 0;
        uint16_t answer = register_popup(o.shift, o.scan);
        uint32_t cycles = o.timed ? time_stamp() - start : 0;
        rt::printf(answer == 0 ? "QVM: registered\n" : "QVM: registration refused (%04X)\n", answer);
        if (o.timed) rt::printf("QVM: registration took %lu cycles\n", static_cast<unsigned long>(cycles));
        if (o.rekey) rt::printf("QVM: hot key change answered %04X\n", register_popup(o.rekey_shift, o.rekey_scan));
        if (answer == 0 && o.unload_at == 0) rt::printf("QVM: unload asked, answered %04X\n", multiplex(LOADER_UNLOAD));
    }
    rt::exit(o.return_code);
}

// ---------------------------------------------------------------- pop-up

uint16_t video_segment()
{
    x86_regs r = make_regs(uint16_t(VIDEO_GET_MODE << 8));
    call_int10(&r);
    return r.al() == VIDEO_MODE_MONOCHROME ? VIDEO_SEGMENT_MONOCHROME : VIDEO_SEGMENT_COLOUR;
}

void wait_ticks(uint16_t ticks)
{
    uint16_t start = bios_ticks();
    while (uint16_t(bios_ticks() - start) < ticks) {
    }
}

constexpr uint16_t UART_LINE_STATUS = 5;

uint8_t line_status(uint16_t base)
{
    uint8_t v;
    uint16_t port = uint16_t(base + UART_LINE_STATUS);
    asm volatile("inb %w1, %b0" : "=a"(v) : "Nd"(port));
    return v;
}

struct line_readings {
    uint8_t entry, held;
};

// uart: nullptr, or the line status readings to add after the screen.
void copy_screen_to_file(uint16_t segment, uint16_t page, uint16_t count, const line_readings* uart)
{
    char name[sizeof program_directory + 16];
    rt::snprintf(name, sizeof name, "%sPOPUP%u.TXT", program_directory, unsigned(count));
    int16_t f = rt::sys::create(name);
    if (f < 0) return;
    char line[COLUMNS + 2];
    for (int row = 0; row < ROWS; ++row) {
        for (int column = 0; column < COLUMNS; ++column)
            line[column] = char(far_read8(segment, uint16_t(page + (row * COLUMNS + column) * 2)));
        line[COLUMNS] = '\r';
        line[COLUMNS + 1] = '\n';
        rt::sys::write(f, line, sizeof line);
    }
    if (uart) {
        int n = rt::snprintf(line, sizeof line, "uart=%X entry=%02X held=%02X\r\n", unsigned(settings.uart),
                             unsigned(uart->entry), unsigned(uart->held));
        rt::sys::write(f, line, uint16_t(n));
    }
    rt::sys::close(f);
}

} // namespace

// The current PSP's default FCBs and the DTA, which a main program may use
// during its pop-up: filled at the entry's start, checked at its end.
constexpr uint16_t PSP_AREA_START = 0x5C;
constexpr uint16_t PSP_AREA_END = 0x100;

uint8_t psp_area_byte(uint16_t offset) { return uint8_t(offset * 7 + 0x31); }

// Runs on the entry's own stack, interrupts enabled, with the loader's PSP
// current and the vector table of the registration in force. It notes what
// it found of DOS's state for the probe.
extern "C" void qvm_popup()
{
    if (settings.timed) far_write32(BIOS_DATA, POPUP_ENTERED_AT, time_stamp());
    line_readings uart = {0, 0};
    if (settings.uart) uart.entry = line_status(settings.uart);
    const uint16_t psp = current_psp();
    for (uint16_t at = PSP_AREA_START; at < PSP_AREA_END; ++at) far_write8(psp, at, psp_area_byte(at));
    uint16_t count = uint16_t(popup_count() + 1);
    far_write16(BIOS_DATA, POPUP_COUNT, count);
    far_write16(BIOS_DATA, POPUP_F200_ANSWER, multiplex(LOADER_INSTALLED_CHECK));
    far_write16(BIOS_DATA, POPUP_PSP, current_psp());
    far_write8(BIOS_DATA, POPUP_BREAK, break_checking());

    uint16_t segment = video_segment();
    uint16_t row = uint16_t(far_read16(BIOS_DATA, BIOS_PAGE_START) + SHOW_ROW * COLUMNS * 2);
    uint16_t saved[COLUMNS];
    char text[COLUMNS + 1];
    rt::snprintf(text, sizeof text, " QVM pop-up %u: the main program runs over the foreground", unsigned(count));
    size_t length = rt::strlen(text);
    for (int column = 0; column < COLUMNS; ++column) {
        uint16_t at = uint16_t(row + column * 2);
        saved[column] = far_read16(segment, at);
        char c = size_t(column) < length ? text[column] : ' ';
        far_write16(segment, at, uint16_t(SHOW_ATTRIBUTE << 8 | uint8_t(c)));
    }
    if (settings.unload_at == int32_t(count)) multiplex(LOADER_UNLOAD);
    if (settings.show_ticks) {
        wait_ticks(settings.show_ticks);
        if (settings.uart) uart.held = line_status(settings.uart);
        copy_screen_to_file(segment, far_read16(BIOS_DATA, BIOS_PAGE_START), count,
                            settings.uart ? &uart : nullptr);
    }
    for (int column = 0; column < COLUMNS; ++column)
        far_write16(segment, uint16_t(row + column * 2), saved[column]);
    // At least one timer tick (the loader's timer hook is in the table).
    if (!settings.timed && !settings.show_ticks) wait_ticks(1);
    for (uint16_t at = PSP_AREA_START; at < PSP_AREA_END; ++at)
        if (far_read8(psp, at) != psp_area_byte(at)) far_write8(BIOS_DATA, POPUP_PSP_AREA_KEPT, 0);
    if (settings.timed) far_write32(BIOS_DATA, POPUP_RETURNED_AT, time_stamp());
}

int main()
{
    if (!read_options()) return fail("QVMKEY and QVMREKEY take four hex digits, QVMKB at most 640, QVMUART a port");
    if (multiplex(LOADER_INSTALLED_CHECK) != LOADER_INSTALLED) return fail("qvload is not installed");
    keep_program_directory();
    qvm_start_on_own_stack(registration_run);
}
