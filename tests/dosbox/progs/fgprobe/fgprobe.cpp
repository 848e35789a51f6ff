// FGPROBE command...
// A foreground program for the qvload tests: it fills memory with a
// pattern, presses the hot key as DOSBox allows (the BIOS shift flags set,
// a byte written to the keyboard controller, which answers FAh and IRQ 1),
// lets the pop-up run and checks its memory and the whole vector table after
// each. Commands, run in order:
//   STATE       the largest free block (INT 21h 48h, taken after this
//               program cut itself to 64 KB), the F200h answer, free EMS
//               pages, the largest free XMS block and the vectors qvload
//               hooks
//   F201        a registration call (its entry this program's exit, Alt +
//               left Shift), as a program other than qvload's child would
//               make it; print the answer
//   F202        ask qvload to unload; print the answer
//   MUX hhhh    INT 2Fh with AX = hhhh and a pattern in every other
//               register (32-bit halves too), ES and the carry flag; print
//               the answer and whether all but AX came back as they went
//   FILL kb     allocate kb KB and fill them with the pattern
//   SHIFT hh    the shift flags the hot key presses set (default 0A)
//   TIMER       later presses wait for the pop-up at a timer tick (default)
//   IDLE        later presses wait inside INT 28h calls, with DOS's busy
//               byte set as DOS sets it in a console wait; first they check
//               that no pop-up comes at a tick while DOS is busy
//   POP n       press the hot key n times; each pop-up is awaited (the
//               stand-in's count grows), then memory, vectors and DOS's state
//               for this program (current PSP, DTA, Ctrl-Break checking,
//               switched on for the series, allocation strategy and upper
//               memory link) are checked; the first press without a
//               pop-up ends the series
//   NOPOP n     press n times; each waits a second for a pop-up that should
//               not come, then checks as POP does
//   DISKFREE d  free bytes on drive d
//   STACK o b f the resident qvload's bytes o to o+b of its PSP block (hex),
//               filled with f at its start: how many from the top were used
//   MCB         DOS's chain of memory blocks, one line a block
//   PIC         the 8259s' masks and in-service registers (master byte
//               first) and the vectors of IRQ 0 to 7 (08h-0Fh)
//   UMB n       upper memory linked into DOS's chain (1) or not (0), INT
//               21h 5803h; print the link state as 5802h gives it
//   STRATEGY hh DOS's allocation strategy (5801h, hex: 80 high first);
//               print it as 5800h gives it
//   DISKIF      an INT 13h call (AH=01h) made with interrupts enabled:
//               print whether they still are after it
//   RUN p t     start program p with the command tail t (one word) and
//               this program's environment, and print its exit status: a
//               qvload started so lies after this foreground in memory
//   TIME n      n pop-ups as with IDLE, timed with RDTSC (the stand-in must
//               run with QVMTIME=1): cycles from the hot key to the entry
//               and from the entry's return to this program running again
//   HOOKS n     cycles (RDTSC) of n INT 10h AH=0Fh calls and of n INT 13h
//               AH=01h calls, what a timer tick and a keyboard event take
//               from a busy loop, each per call, tick or event: run with
//               and without qvload, the difference is what its hooks add
//   COPY kb     cycles of a plain memory copy of kb KB (64 KB at a time,
//               from the filled memory), for comparison
// Output, on standard output: lines of key=value words; each POP and NOPOP
// ends with a line beginning "series=". Exit code 0, or 1 for a command it
// cannot run.
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "rt/string.h"
#include "runtime/dos/bios_call.h"
#include "runtime/dos/dos_functions.h"
#include "runtime/dos/far_memory.h"
#include "runtime/dos/memory_layout.h"
#include "tests/dosbox/progs/loader_probe.h"

using namespace loader_probe;

extern "C" {
void fg_pattern_fill(uint16_t segment, uint16_t dwords, uint32_t value, uint32_t step);
uint32_t fg_pattern_check(uint16_t segment, uint16_t dwords, uint32_t value, uint32_t step);
void fg_copy(uint16_t to_segment, uint16_t from_segment, uint16_t dwords);
}

namespace {

constexpr uint8_t DOS_ALLOCATE = 0x48;
constexpr uint8_t DOS_INDOS_ADDRESS = 0x34;
constexpr uint8_t DOS_DISK_FREE = 0x36;
constexpr uint8_t DOS_FREE_BLOCK = 0x49;
constexpr uint8_t DOS_LIST_OF_LISTS = 0x52;
constexpr uint8_t DOS_EXEC = 0x4B;
constexpr uint8_t DOS_CHILD_STATUS = 0x4D;
constexpr uint8_t DOS_GET_DTA = 0x2F;
constexpr uint8_t DOS_MEMORY_STRATEGY = 0x58;   // AL 0/1 strategy, 2/3 upper memory link
constexpr uint16_t MASTER_PIC = 0x20;            // command port; its mask at +1
constexpr uint16_t SLAVE_PIC = 0xA0;
constexpr uint8_t PIC_READ_IRR = 0x0A;           // OCW3
constexpr uint8_t PIC_READ_ISR = 0x0B;
constexpr uint16_t KEYBOARD_DATA_PORT = 0x60;
constexpr uint8_t KEYBOARD_ENABLE = 0xF4;        // answered with FAh and IRQ 1
constexpr uint8_t SHIFT_BITS = 0x0F;
constexpr uint8_t EMS_VECTOR = 0x67;
constexpr uint16_t EMS_NAME_OFFSET = 0x0A;
constexpr uint16_t XMS_INSTALLED_CHECK = 0x4300;
constexpr uint16_t XMS_ENTRY_ADDRESS = 0x4310;
constexpr uint8_t XMS_QUERY_FREE = 0x08;

constexpr uint8_t HOOKED_VECTORS[] = {0x08, 0x09, 0x10, 0x13, 0x1B, 0x23, 0x24, 0x28, 0x2F};
constexpr uint16_t VECTOR_TABLE_BYTES = 1024;

constexpr uint16_t POPUP_TIMEOUT_TICKS = 91;     // 5 s
constexpr uint16_t NO_POPUP_TICKS = 18;          // 1 s
constexpr uint16_t BUSY_DOS_TICKS = 4;           // no pop-up at a tick while DOS is busy
constexpr uint16_t CHUNK_PARAGRAPHS = 0x1000;    // 64 KB
constexpr uint32_t PATTERN_FACTOR = 0x9E3779B1u;
constexpr uint32_t PATTERN_SEED = 0x51A7C0DEu;
constexpr int MAX_REPORTED_FAULTS = 5;

uint16_t fill_segment, fill_paragraphs;
uint8_t press_shift = DEFAULT_HOTKEY_SHIFT;
bool wait_in_idle_calls = false;
uint8_t vector_copy[VECTOR_TABLE_BYTES];
int reported_faults;

uint32_t pattern_at(uint32_t linear) { return linear * PATTERN_FACTOR + PATTERN_SEED; }

void port_out(uint16_t port, uint8_t value)
{
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

uint16_t largest_free_block()
{
    x86_regs r = make_regs(dos_ax(DOS_ALLOCATE));
    r.bx = 0xFFFF;
    call_int21(&r);
    return r.bx;
}

bool ems_present()
{
    x86_regs r = make_regs(dos_ax(DOS_GET_VECTOR, EMS_VECTOR));
    call_int21(&r);
    const char name[] = "EMMXXXX0";
    for (uint16_t i = 0; i < 8; ++i)
        if (far_read8(r.es, uint16_t(EMS_NAME_OFFSET + i)) != uint8_t(name[i])) return false;
    return true;
}

// INT 67h AH = 42h: BX = unallocated pages.
long ems_free_pages()
{
    if (!ems_present()) return -1;
    uint16_t ax = 0x4200, bx = 0;
    asm volatile("int $0x67" : "+a"(ax), "+b"(bx) : : "dx", "memory", "cc");
    return (ax >> 8) == 0 ? long(bx) : -1;
}

// XMS function 08h: AX = the largest free block in KB.
long xms_largest_free()
{
    uint16_t ax = XMS_INSTALLED_CHECK;
    asm volatile("int $0x2f" : "+a"(ax) : : "bx", "cx", "dx", "memory", "cc");
    if (uint8_t(ax) != 0x80) return -1;
    uint16_t entry[2] = {0, 0};
    uint16_t segment = 0;
    ax = XMS_ENTRY_ADDRESS;
    asm volatile("pushw %%es\n\tint $0x2f\n\tmov %%es, %%cx\n\tpopw %%es"
                 : "+a"(ax), "+b"(entry[0]), "=c"(segment) : : "dx", "memory", "cc");
    entry[1] = segment;
    ax = uint16_t(XMS_QUERY_FREE << 8);
    asm volatile("lcallw *%1" : "+a"(ax) : "m"(entry) : "bx", "cx", "dx", "memory", "cc");
    return long(ax);
}

void print_vector(uint8_t vector)
{
    x86_regs r = make_regs(dos_ax(DOS_GET_VECTOR, vector));
    call_int21(&r);
    rt::printf(" v%02X=%04X:%04X", unsigned(vector), unsigned(r.es), unsigned(r.bx));
}

void print_state()
{
    rt::printf("state largest=%04X f200=%04X ems=%ld xms=%ld", unsigned(largest_free_block()),
               unsigned(multiplex(LOADER_INSTALLED_CHECK)), ems_free_pages(), xms_largest_free());
    for (uint8_t v : HOOKED_VECTORS) print_vector(v);
    rt::printf("\n");
}

bool fill(uint16_t kb)
{
    uint32_t paragraphs = uint32_t(kb) * 64;
    x86_regs r = make_regs(dos_ax(DOS_ALLOCATE));
    r.bx = uint16_t(paragraphs);
    if (paragraphs > 0xFFFF || call_int21(&r)) {
        rt::printf("fill failed largest=%04X\n", unsigned(largest_free_block()));
        return false;
    }
    fill_segment = r.ax;
    fill_paragraphs = uint16_t(paragraphs);
    for (uint32_t done = 0; done < fill_paragraphs; done += CHUNK_PARAGRAPHS) {
        uint16_t segment = uint16_t(fill_segment + done);
        uint32_t n = fill_paragraphs - done < CHUNK_PARAGRAPHS ? fill_paragraphs - done : CHUNK_PARAGRAPHS;
        fg_pattern_fill(segment, uint16_t(n * 4), pattern_at(uint32_t(segment) * 16), 4 * PATTERN_FACTOR);
    }
    rt::printf("fill kb=%u segment=%04X\n", unsigned(kb), unsigned(fill_segment));
    rt::fflush(rt::out);   // on the screen before the first pop-up
    return true;
}

uint32_t pattern_faults()
{
    uint32_t bad = 0;
    for (uint32_t done = 0; done < fill_paragraphs; done += CHUNK_PARAGRAPHS) {
        uint16_t segment = uint16_t(fill_segment + done);
        uint32_t n = fill_paragraphs - done < CHUNK_PARAGRAPHS ? fill_paragraphs - done : CHUNK_PARAGRAPHS;
        bad += fg_pattern_check(segment, uint16_t(n * 4), pattern_at(uint32_t(segment) * 16), 4 * PATTERN_FACTOR);
    }
    return bad;
}

void copy_vector_table()
{
    for (uint16_t i = 0; i < VECTOR_TABLE_BYTES; ++i) vector_copy[i] = far_read8(0, i);
}

// The number of vectors that differ from the copy; the first in *first.
int vector_faults(int* first)
{
    int bad = 0;
    *first = -1;
    for (uint16_t v = 0; v < VECTOR_TABLE_BYTES / 4; ++v) {
        for (uint16_t b = 0; b < 4; ++b) {
            if (far_read8(0, uint16_t(v * 4 + b)) != vector_copy[v * 4 + b]) {
                if (*first < 0) *first = v;
                ++bad;
                break;
            }
        }
    }
    return bad;
}

// DOS's busy byte (InDOS), as INT 21h 34h gives it.
void indos_address(uint16_t* segment, uint16_t* offset)
{
    x86_regs r = make_regs(dos_ax(DOS_INDOS_ADDRESS));
    call_int21(&r);
    *segment = r.es;
    *offset = r.bx;
}

// The hot key as DOSBox allows: the shift flags as the hot key's, then a
// byte to the keyboard controller, answered with FAh and IRQ 1. The flags
// stay set until release_hotkey, since the IRQ comes a moment later.
uint8_t press_hotkey()
{
    uint8_t flags = far_read8(BIOS_DATA, BIOS_KEYBOARD_FLAGS);
    far_write8(BIOS_DATA, BIOS_KEYBOARD_FLAGS, uint8_t((flags & ~SHIFT_BITS) | (press_shift & SHIFT_BITS)));
    port_out(KEYBOARD_DATA_PORT, KEYBOARD_ENABLE);
    return flags;
}

void release_hotkey(uint8_t flags) { far_write8(BIOS_DATA, BIOS_KEYBOARD_FLAGS, flags); }

// Waits up to ticks for the stand-in's count to move past count; in the
// idle mode while calling INT 28h.
bool await_popup(uint16_t count, uint16_t ticks, bool idle_calls)
{
    uint16_t start = bios_ticks();
    while (popup_count() == count) {
        if (uint16_t(bios_ticks() - start) >= ticks) return false;
        if (idle_calls) asm volatile("int $0x28" : : : "memory");
    }
    return true;
}

struct series_result {
    int pressed = 0, popped = 0, memory_bad = 0, vectors_bad = 0, dos_state_bad = 0,
        popped_while_dos_busy = 0;
};

// What a pop-up must give back to the program it interrupted.
struct dos_state {
    uint16_t psp, dta_segment, dta_offset;
    uint8_t break_checking;
    uint16_t strategy, umb_link;
    bool operator==(const dos_state& o) const
    {
        return psp == o.psp && dta_segment == o.dta_segment && dta_offset == o.dta_offset
               && break_checking == o.break_checking && strategy == o.strategy && umb_link == o.umb_link;
    }
};

dos_state series_dos_state;

dos_state current_dos_state()
{
    x86_regs r = make_regs(uint16_t(DOS_GET_DTA << 8));
    call_int21(&r);
    x86_regs strategy = make_regs(dos_ax(DOS_MEMORY_STRATEGY, 0));
    call_int21(&strategy);
    x86_regs link = make_regs(dos_ax(DOS_MEMORY_STRATEGY, 2));
    call_int21(&link);
    return {current_psp(), r.es, r.bx, break_checking(), strategy.ax, uint16_t(link.ax & 0xFF)};
}

void set_break_checking(uint8_t on)
{
    x86_regs r = make_regs(dos_ax(DOS_BREAK_FLAG, 1));
    r.dx = on;
    call_int21(&r);
}

// One press: whether a pop-up came; memory and vectors checked afterwards.
bool one_press(int number, bool expect_popup, series_result& result)
{
    uint16_t count = popup_count();
    bool popped;
    if (expect_popup && wait_in_idle_calls) {
        uint16_t segment, offset;
        indos_address(&segment, &offset);
        uint8_t busy = far_read8(segment, offset);
        far_write8(segment, offset, 1);
        uint8_t flags = press_hotkey();
        if (await_popup(count, BUSY_DOS_TICKS, false)) ++result.popped_while_dos_busy;
        popped = await_popup(count, POPUP_TIMEOUT_TICKS, true);
        far_write8(segment, offset, busy);
        release_hotkey(flags);
    } else {
        uint8_t flags = press_hotkey();
        popped = await_popup(count, expect_popup ? POPUP_TIMEOUT_TICKS : NO_POPUP_TICKS, false);
        release_hotkey(flags);
    }
    ++result.pressed;
    if (popped) ++result.popped;
    uint32_t memory = pattern_faults();
    int first_vector;
    int vectors = vector_faults(&first_vector);
    if (memory) ++result.memory_bad;
    if (vectors) ++result.vectors_bad;
    if (!(current_dos_state() == series_dos_state)) ++result.dos_state_bad;
    if ((memory || vectors) && reported_faults++ < MAX_REPORTED_FAULTS) {
        rt::printf("fault press=%d memory_dwords=%lu vectors=%d first_vector=%02X\n", number,
                   static_cast<unsigned long>(memory), vectors, unsigned(first_vector & 0xFF));
        copy_vector_table();  // report each change once
    }
    rt::printf("press=%d popup=%s count=%u\n", number, popped ? "yes" : "no", unsigned(popup_count()));
    rt::fflush(rt::out);
    return popped;
}

void run_series(int presses, bool expect_popup)
{
    series_result result;
    uint8_t break_before = break_checking();
    set_break_checking(1);
    series_dos_state = current_dos_state();
    copy_vector_table();
    for (int i = 1; i <= presses; ++i)
        if (!one_press(i, expect_popup, result) && expect_popup) break;
    set_break_checking(break_before);
    rt::printf("series=%s pressed=%d popped=%d count=%u memory_bad=%d vectors_bad=%d "
               "dos_state_bad=%d popped_while_dos_busy=%d f200_in_popup=%04X psp=%04X "
               "psp_in_popup=%04X break_in_popup=%u psp_area_kept=%u\n",
               expect_popup ? "pop" : "nopop", result.pressed, result.popped, unsigned(popup_count()),
               result.memory_bad, result.vectors_bad, result.dos_state_bad,
               result.popped_while_dos_busy, unsigned(far_read16(BIOS_DATA, POPUP_F200_ANSWER)),
               unsigned(series_dos_state.psp), unsigned(far_read16(BIOS_DATA, POPUP_PSP)),
               unsigned(far_read8(BIOS_DATA, POPUP_BREAK)), unsigned(far_read8(BIOS_DATA, POPUP_PSP_AREA_KEPT)));
}

// The idle-call press of one_press, time-stamped: the pop-up starts at the
// first INT 28h after the keyboard interrupt, so no tick is waited for.
bool timed_press(uint32_t* to_entry, uint32_t* back)
{
    uint16_t count = popup_count();
    uint16_t segment, offset;
    indos_address(&segment, &offset);
    uint8_t busy = far_read8(segment, offset);
    far_write8(segment, offset, 1);
    uint32_t pressed = time_stamp();
    uint8_t flags = press_hotkey();
    bool popped = await_popup(count, POPUP_TIMEOUT_TICKS, true);
    uint32_t running = time_stamp();
    far_write8(segment, offset, busy);
    release_hotkey(flags);
    *to_entry = far_read32(BIOS_DATA, POPUP_ENTERED_AT) - pressed;
    *back = running - far_read32(BIOS_DATA, POPUP_RETURNED_AT);
    return popped;
}

// KB from this program's environment block to the end of its filled
// memory: what a pop-up saves of it, near enough.
uint32_t foreground_kb()
{
    uint16_t environment = far_read16(rt::dos::psp_segment, PSP_ENVIRONMENT);
    uint16_t first = environment && environment < rt::dos::psp_segment ? environment : rt::dos::psp_segment;
    return (uint32_t(fill_segment) + fill_paragraphs - (first - 1)) / 64;
}

void run_timing(int presses)
{
    uint32_t to_entry_sum = 0, back_sum = 0;   // a few million cycles each
    int popped = 0;
    for (int i = 0; i < presses; ++i) {
        uint32_t to_entry, back;
        if (!timed_press(&to_entry, &back)) break;
        ++popped;
        to_entry_sum += to_entry;
        back_sum += back;
    }
    unsigned long n = popped ? static_cast<unsigned long>(popped) : 1;
    rt::printf("time popups=%d to_entry=%lu back=%lu foreground_kb=%lu memory_bad=%d\n", popped,
               static_cast<unsigned long>(to_entry_sum / n), static_cast<unsigned long>(back_sum / n),
               static_cast<unsigned long>(foreground_kb()), pattern_faults() ? 1 : 0);
}

void run_copy(uint16_t kb)
{
    x86_regs r = make_regs(dos_ax(DOS_ALLOCATE));
    r.bx = CHUNK_PARAGRAPHS;
    if (!fill_paragraphs || call_int21(&r)) {
        rt::printf("copy failed\n");
        return;
    }
    uint16_t scratch = r.ax;
    uint32_t start = time_stamp();
    for (uint32_t left = uint32_t(kb) * 1024, at = 0; left; ) {
        uint32_t n = left < 0x10000 ? left : 0x10000;
        fg_copy(scratch, uint16_t(fill_segment + at % fill_paragraphs), uint16_t(n / 4));
        left -= n;
        at += n / 16;
        if (at + CHUNK_PARAGRAPHS > fill_paragraphs) at = 0;
    }
    uint32_t cycles = time_stamp() - start;
    r = make_regs(dos_ax(DOS_FREE_BLOCK));
    r.es = scratch;
    call_int21(&r);
    rt::printf("copy kb=%u cycles=%lu\n", unsigned(kb), static_cast<unsigned long>(cycles));
}

// INT 21h 52h: ES:BX-2 holds the first block's segment.
void print_memory_blocks()
{
    x86_regs r = make_regs(uint16_t(DOS_LIST_OF_LISTS << 8));
    call_int21(&r);
    uint16_t mcb = far_read16(r.es, uint16_t(r.bx - 2));
    for (int n = 0; n < 100; ++n) {
        uint8_t signature = far_read8(mcb, 0);
        uint16_t owner = far_read16(mcb, 1), paragraphs = far_read16(mcb, 3);
        char name[9];
        for (uint16_t i = 0; i < 8; ++i) {
            char c = char(far_read8(mcb, uint16_t(8 + i)));
            name[i] = c > ' ' && c < 127 ? c : 0;
        }
        name[8] = 0;
        rt::printf("mcb segment=%04X owner=%04X paragraphs=%04X name=%s\n", unsigned(mcb + 1),
                   unsigned(owner), unsigned(paragraphs), name[0] ? name : "-");
        if (signature != 'M') break;
        mcb = uint16_t(mcb + paragraphs + 1);
    }
}

// The resident loader's stack at offset..offset+bytes of its PSP block
// (found by name in the chain), filled with fill at its start: how many
// bytes from the top were used, down to the deepest.
void print_stack_use(uint16_t offset, uint16_t bytes, uint8_t fill)
{
    x86_regs r = make_regs(uint16_t(DOS_LIST_OF_LISTS << 8));
    call_int21(&r);
    uint16_t mcb = far_read16(r.es, uint16_t(r.bx - 2));
    for (int n = 0; n < 100; ++n) {
        uint16_t owner = far_read16(mcb, 1);
        const char name[] = "QVLOAD";
        bool named = true;
        for (uint16_t i = 0; name[i]; ++i)
            if (far_read8(mcb, uint16_t(8 + i)) != uint8_t(name[i])) named = false;
        if (named && owner == mcb + 1) {
            uint16_t untouched = 0;
            while (untouched < bytes && far_read8(owner, uint16_t(offset + untouched)) == fill) ++untouched;
            rt::printf("stack used=%u bytes=%u\n", unsigned(bytes - untouched), unsigned(bytes));
            return;
        }
        if (far_read8(mcb, 0) != 'M') break;
        mcb = uint16_t(mcb + far_read16(mcb, 3) + 1);
    }
    rt::printf("stack used=none\n");
}

// INT 2Fh with AX = ax, patterns in EBX ECX EDX ESI EDI EBP, the upper half
// of EAX, ES and the carry flag: the answer, and whether all else came back.
// Globals: the assembly reaches them by absolute address while every
// register holds a pattern.
uint32_t mux_in[7], mux_out[7];
uint16_t mux_es_in = 0x1234, mux_es_out, mux_flags_out;

void print_multiplex_call(uint16_t ax)
{
    for (uint16_t i = 0; i < 7; ++i) mux_in[i] = 0x5A5A0000u + i * 0x01010101u;
    mux_in[0] = (mux_in[0] & 0xFFFF0000u) | ax;
    asm volatile("pushal\n\tpushw %%ds\n\tpushw %%es\n\t"
                 "movl %[i1], %%ebx\n\tmovl %[i2], %%ecx\n\tmovl %[i3], %%edx\n\t"
                 "movl %[i4], %%esi\n\tmovl %[i5], %%edi\n\tmovl %[i6], %%ebp\n\t"
                 "pushw %[es]\n\tpopw %%es\n\tmovl %[i0], %%eax\n\t"
                 "stc\n\tint $0x2f\n\tpushfw\n\t"
                 "movl %%eax, %[o0]\n\tmovl %%ebx, %[o1]\n\tmovl %%ecx, %[o2]\n\t"
                 "movl %%edx, %[o3]\n\tmovl %%esi, %[o4]\n\tmovl %%edi, %[o5]\n\t"
                 "movl %%ebp, %[o6]\n\tpopw %[flags]\n\tmovw %%es, %[es_out]\n\t"
                 "popw %%es\n\tpopw %%ds\n\tpopal"
                 : [o0] "=m"(mux_out[0]), [o1] "=m"(mux_out[1]), [o2] "=m"(mux_out[2]),
                   [o3] "=m"(mux_out[3]), [o4] "=m"(mux_out[4]), [o5] "=m"(mux_out[5]),
                   [o6] "=m"(mux_out[6]), [flags] "=m"(mux_flags_out), [es_out] "=m"(mux_es_out)
                 : [i0] "m"(mux_in[0]), [i1] "m"(mux_in[1]), [i2] "m"(mux_in[2]), [i3] "m"(mux_in[3]),
                   [i4] "m"(mux_in[4]), [i5] "m"(mux_in[5]), [i6] "m"(mux_in[6]), [es] "m"(mux_es_in)
                 : "memory", "cc");
    bool kept = (mux_out[0] >> 16) == (mux_in[0] >> 16) && mux_es_out == mux_es_in && (mux_flags_out & 1);
    for (uint16_t i = 1; i < 7; ++i) kept = kept && mux_out[i] == mux_in[i];
    rt::printf("mux ax=%04X answer=%04X kept=%d\n", unsigned(ax), unsigned(mux_out[0] & 0xFFFF), kept ? 1 : 0);
}

// EXEC 4B00h: parameter block with the environment (0: this program's),
// the command tail and the two FCBs of this program's PSP.
void run_program(const char* path, const char* tail_word)
{
    struct __attribute__((packed)) {
        uint16_t environment;
        uint16_t tail_offset, tail_segment;
        uint16_t fcb1_offset, fcb1_segment;
        uint16_t fcb2_offset, fcb2_segment;
    } block;
    char tail[130];
    size_t length = rt::strlen(tail_word);
    if (length > 126) length = 126;
    tail[0] = char(length + 1);
    tail[1] = ' ';
    rt::memcpy(tail + 2, tail_word, length);
    tail[length + 2] = '\r';
    uint16_t segment = program_segment();
    block = {0, near_offset(tail), segment, 0x5C, rt::dos::psp_segment, 0x6C, rt::dos::psp_segment};
    rt::fflush(rt::out);
    x86_regs r = make_regs(dos_ax(DOS_EXEC, 0));
    r.dx = near_offset(path);
    r.bx = near_offset(&block);
    if (call_int21(&r)) {
        rt::printf("run error=%04X\n", unsigned(r.ax));
        return;
    }
    r = make_regs(uint16_t(DOS_CHILD_STATUS << 8));
    call_int21(&r);
    rt::printf("run status=%04X\n", unsigned(r.ax));
}

uint32_t cycles_of_interrupts(int calls, bool video)
{
    uint32_t start = time_stamp();
    for (int i = 0; i < calls; ++i) {
        uint16_t ax = video ? 0x0F00 : 0x0100, dx = 0;
        if (video) asm volatile("int $0x10" : "+a"(ax) : : "bx", "memory", "cc");
        else asm volatile("int $0x13" : "+a"(ax), "+d"(dx) : : "memory", "cc");
    }
    return (time_stamp() - start) / uint32_t(calls);
}

// The loop body is the same in both measurements: a read of the tick count.
__attribute__((noinline)) bool tick_moved(uint16_t since) { return bios_ticks() != since; }

// Cycles that one timer tick takes from a busy loop: the loop's cycles over
// TICKS ticks, less the same number of iterations run with interrupts off
// (the tick count then stands still, so the DOS clock loses a second).
// With keys, each tick also brings a keyboard event (a byte to the
// controller, no shift flags changed): the difference is that event's cost.
uint32_t cycles_per_tick(bool keys)
{
    constexpr uint16_t TICKS = 18;
    uint16_t t = bios_ticks();
    while (!tick_moved(t)) {
    }
    t = bios_ticks();
    uint32_t start = time_stamp(), iterations = 0;
    uint16_t last = t;
    while (uint16_t(last - t) < TICKS) {
        if (tick_moved(last)) {
            last = bios_ticks();
            if (keys) port_out(KEYBOARD_DATA_PORT, KEYBOARD_ENABLE);
        }
        ++iterations;
    }
    uint32_t window = time_stamp() - start;
    asm volatile("cli");
    uint32_t busy_start = time_stamp();
    uint16_t frozen = bios_ticks();
    for (uint32_t i = 0; i < iterations; ++i)
        if (tick_moved(frozen)) frozen = bios_ticks();
    uint32_t busy = time_stamp() - busy_start;
    asm volatile("sti");
    return window > busy ? (window - busy) / TICKS : 0;
}

void print_hook_cycles(int calls)
{
    uint32_t tick = cycles_per_tick(false);
    uint32_t tick_and_key = cycles_per_tick(true);
    rt::printf("hooks video=%lu disk=%lu tick=%lu key=%ld\n",
               static_cast<unsigned long>(cycles_of_interrupts(calls, true)),
               static_cast<unsigned long>(cycles_of_interrupts(calls, false)),
               static_cast<unsigned long>(tick), long(tick_and_key) - long(tick));
}

void print_disk_free(char drive)
{
    x86_regs r = make_regs(uint16_t(DOS_DISK_FREE << 8));
    r.dx = uint16_t(rt::toupper(uint8_t(drive)) - 'A' + 1);
    call_int21(&r);
    uint32_t bytes = r.ax == 0xFFFF ? 0 : uint32_t(r.ax) * r.bx * r.cx;
    rt::printf("diskfree drive=%c bytes=%lu\n", char(rt::toupper(uint8_t(drive))), static_cast<unsigned long>(bytes));
}

uint8_t port_in(uint16_t port)
{
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

// The in-service register through OCW3, then the request register again
// (what the BIOS leaves selected).
uint8_t in_service(uint16_t command_port)
{
    port_out(command_port, PIC_READ_ISR);
    uint8_t isr = port_in(command_port);
    port_out(command_port, PIC_READ_IRR);
    return isr;
}

void print_pic()
{
    asm volatile("cli");
    uint8_t imr_master = port_in(MASTER_PIC + 1), imr_slave = port_in(SLAVE_PIC + 1);
    uint8_t isr_master = in_service(MASTER_PIC), isr_slave = in_service(SLAVE_PIC);
    asm volatile("sti");
    rt::printf("pic imr=%02X%02X isr=%02X%02X", unsigned(imr_master), unsigned(imr_slave),
               unsigned(isr_master), unsigned(isr_slave));
    for (uint8_t v = 0x08; v <= 0x0F; ++v) print_vector(v);
    rt::printf("\n");
}

void set_umb_link(uint16_t linked)
{
    x86_regs r = make_regs(dos_ax(DOS_MEMORY_STRATEGY, 3));
    r.bx = linked;
    call_int21(&r);
    r = make_regs(dos_ax(DOS_MEMORY_STRATEGY, 2));
    call_int21(&r);
    rt::printf("umb link=%u\n", unsigned(r.ax & 0xFF));
}

void set_strategy(uint16_t strategy)
{
    x86_regs r = make_regs(dos_ax(DOS_MEMORY_STRATEGY, 1));
    r.bx = strategy;
    call_int21(&r);
    r = make_regs(dos_ax(DOS_MEMORY_STRATEGY, 0));
    call_int21(&r);
    rt::printf("strategy=%04X\n", unsigned(r.ax));
}

void print_disk_interrupt_flag()
{
    constexpr uint16_t FLAGS_IF = 0x0200;
    uint16_t ax = 0x0100, dx = 0, flags;
    asm volatile("sti\n\tint $0x13\n\tpushfw\n\tpopw %w2\n\tsti"
                 : "+a"(ax), "+d"(dx), "=r"(flags) : : "memory", "cc");
    rt::printf("diskif=%u\n", (flags & FLAGS_IF) ? 1u : 0u);
}

int usage(const char* word)
{
    rt::printf("FGPROBE: cannot run %s\n", word);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (rt::stricmp(word, "STATE") == 0) {
            print_state();
        } else if (rt::stricmp(word, "F201") == 0) {
            registration_block block = {0, 0, rt::dos::psp_segment, DEFAULT_HOTKEY_SHIFT, DEFAULT_HOTKEY_SCAN};
            rt::printf("f201=%04X\n", unsigned(multiplex(LOADER_REGISTER, program_segment(), near_offset(&block))));
        } else if (rt::stricmp(word, "F202") == 0) {
            rt::printf("f202=%04X\n", unsigned(multiplex(LOADER_UNLOAD)));
        } else if (rt::stricmp(word, "MCB") == 0) {
            print_memory_blocks();
        } else if (rt::stricmp(word, "PIC") == 0) {
            print_pic();
        } else if (rt::stricmp(word, "DISKIF") == 0) {
            print_disk_interrupt_flag();
        } else if (rt::stricmp(word, "TIMER") == 0 || rt::stricmp(word, "IDLE") == 0) {
            wait_in_idle_calls = rt::stricmp(word, "IDLE") == 0;
        } else if (!value) {
            return usage(word);
        } else if (rt::stricmp(word, "FILL") == 0) {
            if (fill_paragraphs || !fill(uint16_t(rt::atoi(value)))) return 1;
            ++i;
        } else if (rt::stricmp(word, "SHIFT") == 0) {
            long shift = parse_hex(value);
            if (shift < 0 || shift > 0xFF) return usage(value);
            press_shift = uint8_t(shift);
            ++i;
        } else if (rt::stricmp(word, "POP") == 0 || rt::stricmp(word, "NOPOP") == 0) {
            run_series(rt::atoi(value), rt::stricmp(word, "POP") == 0);
            ++i;
        } else if (rt::stricmp(word, "RUN") == 0) {
            if (i + 2 >= argc) return usage(word);
            run_program(value, argv[i + 2]);
            i += 2;
        } else if (rt::stricmp(word, "HOOKS") == 0) {
            print_hook_cycles(rt::atoi(value));
            ++i;
        } else if (rt::stricmp(word, "TIME") == 0) {
            run_timing(rt::atoi(value));
            ++i;
        } else if (rt::stricmp(word, "COPY") == 0) {
            run_copy(uint16_t(rt::atoi(value)));
            ++i;
        } else if (rt::stricmp(word, "UMB") == 0) {
            set_umb_link(uint16_t(rt::atoi(value)));
            ++i;
        } else if (rt::stricmp(word, "STRATEGY") == 0) {
            long strategy = parse_hex(value);
            if (strategy < 0 || strategy > 0xFF) return usage(value);
            set_strategy(uint16_t(strategy));
            ++i;
        } else if (rt::stricmp(word, "MUX") == 0) {
            long ax = parse_hex(value);
            if (ax < 0 || ax > 0xFFFF) return usage(value);
            print_multiplex_call(uint16_t(ax));
            ++i;
        } else if (rt::stricmp(word, "STACK") == 0) {
            // STACK offset bytes fill, in hex
            if (i + 3 >= argc) return usage(word);
            long offset = parse_hex(value), bytes = parse_hex(argv[i + 2]), fill = parse_hex(argv[i + 3]);
            if (offset < 0 || offset > 0xFFFF || bytes <= 0 || bytes > 0xFFFF || fill < 0 || fill > 0xFF)
                return usage(value);
            print_stack_use(uint16_t(offset), uint16_t(bytes), uint8_t(fill));
            i += 3;
        } else if (rt::stricmp(word, "DISKFREE") == 0) {
            print_disk_free(value[0]);
            ++i;
        } else {
            return usage(word);
        }
    }
    return 0;
}
