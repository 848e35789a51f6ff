// rara's services on a real PC: BIOS video (INT 10h) and DOS (INT 21h), the
// Ctrl-C / Ctrl-Break hook (INT 23h, handler in break_handler.S), and far
// writes into video memory. Built as .code16gcc real-mode code.
#include "wait/rara_platform.h"

extern "C" void rara_break_handler();

namespace rara {
namespace platform {
namespace {

// INT 10h functions, in AH.
constexpr uint16_t BIOS_VIDEO_SET_CURSOR = 0x02;
constexpr uint16_t BIOS_VIDEO_SCROLL_UP = 0x06;     // AL = 0 blanks the window
constexpr uint16_t BIOS_VIDEO_GET_MODE = 0x0F;
constexpr uint8_t BIOS_VIDEO_PAGE = 0;

// INT 21h functions, in AH.
constexpr uint16_t DOS_CHECK_INPUT = 0x0B;          // AL = FFh when a key waits
constexpr uint16_t DOS_DIRECT_CONSOLE = 0x06;       // DL = FFh: read, no wait; ZF: none
constexpr uint8_t DIRECT_CONSOLE_READ = 0xFF;
constexpr uint8_t KEY_CTRL_C = 0x03;
constexpr uint16_t CPU_ZERO_FLAG = 0x0040;
constexpr uint16_t DOS_GET_TIME = 0x2C;
constexpr uint16_t DOS_SET_VECTOR = 0x25;           // AL vector, DS:DX handler
constexpr uint16_t DOS_GET_VECTOR = 0x35;           // AL vector -> ES:BX

constexpr uint8_t DOS_BREAK_VECTOR = 0x23;          // Ctrl-C / Ctrl-Break exit

struct far_pointer { uint16_t segment, offset; };

// The INT 23h vector before catch_break, while rara's handler is on it.
bool break_caught;
far_pointer saved_break_vector;

far_pointer get_vector(uint8_t number)
{
    uint16_t ax = static_cast<uint16_t>(DOS_GET_VECTOR << 8 | number);
    uint16_t es, bx;
    asm volatile("pushl %%es\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %1\n\t"
                 "popl %%es"
                 : "+a"(ax), "=r"(es), "=b"(bx)
                 :
                 : "cc", "memory");
    return far_pointer{es, bx};
}

void set_vector(uint8_t number, far_pointer handler)
{
    uint16_t ax = static_cast<uint16_t>(DOS_SET_VECTOR << 8 | number);
    asm volatile("pushl %%ds\n\t"
                 "movw %w1, %%ds\n\t"
                 "int $0x21\n\t"
                 "popl %%ds"
                 : "+a"(ax)
                 : "r"(handler.segment), "d"(handler.offset)
                 : "cc", "memory");
}

uint16_t code_segment()
{
    uint16_t cs;
    asm volatile("movw %%cs, %0" : "=r"(cs));
    return cs;
}

// The handler's flag, in the code segment.
void clear_break_flag() { asm volatile("movb $0, %%cs:rara_break_flag" : : : "memory"); }

bool break_flag_set()
{
    uint8_t flag;
    asm volatile("movb %%cs:rara_break_flag, %0" : "=q"(flag) : : "memory");
    return flag != 0;
}

uint16_t dos_call(uint16_t ax)
{
    asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
    return ax;
}

} // namespace

uint8_t video_mode()
{
    uint16_t ax = BIOS_VIDEO_GET_MODE << 8;
    uint16_t bx;   // BH: active page
    asm volatile("int $0x10" : "+a"(ax), "=b"(bx) : : "cc", "memory");
    return static_cast<uint8_t>(ax);
}

void clear_window(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t attribute)
{
    uint16_t ax = BIOS_VIDEO_SCROLL_UP << 8;
    const uint16_t bx = static_cast<uint16_t>(attribute << 8);
    const uint16_t cx = static_cast<uint16_t>(top << 8 | left);
    const uint16_t dx = static_cast<uint16_t>(bottom << 8 | right);
    // Some BIOSes lose BP and DS in the scroll service.
    asm volatile("pushl %%ds\n\t"
                 "push %%ebp\n\t"
                 "int $0x10\n\t"
                 "pop %%ebp\n\t"
                 "popl %%ds"
                 : "+a"(ax)
                 : "b"(bx), "c"(cx), "d"(dx)
                 : "cc", "memory");
}

void set_cursor(uint8_t row, uint8_t column)
{
    uint16_t ax = BIOS_VIDEO_SET_CURSOR << 8;
    const uint16_t bx = BIOS_VIDEO_PAGE << 8;
    const uint16_t dx = static_cast<uint16_t>(row << 8 | column);
    asm volatile("int $0x10" : "+a"(ax) : "b"(bx), "d"(dx) : "cc", "memory");
}

void get_time(clock_time* now)
{
    uint16_t ax = DOS_GET_TIME << 8;
    uint16_t cx, dx;   // CH hour, CL minute, DH second, DL hundredths
    asm volatile("int $0x21" : "+a"(ax), "=c"(cx), "=d"(dx) : : "cc", "memory");
    now->hour = static_cast<uint8_t>(cx >> 8);
    now->minute = static_cast<uint8_t>(cx);
    now->second = static_cast<uint8_t>(dx >> 8);
    now->hundredths = static_cast<uint8_t>(dx);
}

bool key_waiting()
{
    return static_cast<uint8_t>(dos_call(DOS_CHECK_INPUT << 8)) != 0;
}

// Direct console input, which never waits. FreeDOS's kernel takes a Ctrl-C
// out of the keys even in a read without Ctrl-C check (07h), issues INT 23h,
// and on the handler's IRET starts the read again, which then would wait
// for another key: a Ctrl-C that came after the key poll would stop the
// wait for good. Here the read starts again and finds nothing instead; the
// key that was waiting is reported as what it was, Ctrl-C.
uint8_t read_key()
{
    uint16_t ax = DOS_DIRECT_CONSOLE << 8;
    uint16_t flags;
    asm volatile("int $0x21\n\t"
                 "pushfw\n\t"
                 "popw %1"
                 : "+a"(ax), "=r"(flags)
                 : "d"(uint16_t(DIRECT_CONSOLE_READ))
                 : "cc", "memory");
    if (flags & CPU_ZERO_FLAG)
        return KEY_CTRL_C;
    return static_cast<uint8_t>(ax);
}

void catch_break()
{
    clear_break_flag();
    saved_break_vector = get_vector(DOS_BREAK_VECTOR);
    const uint16_t handler = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&rara_break_handler));
    set_vector(DOS_BREAK_VECTOR, far_pointer{code_segment(), handler});
    break_caught = true;
}

void release_break()
{
    if (!break_caught)
        return;
    set_vector(DOS_BREAK_VECTOR, saved_break_vector);
    break_caught = false;
}

bool break_requested() { return break_flag_set(); }

void write_far(uint16_t segment, uint16_t offset, const uint8_t* bytes, uint16_t count)
{
    // ES:DI is the destination; DS is the program's own segment, where bytes lie.
    uint32_t source = reinterpret_cast<uint32_t>(bytes);
    uint32_t destination = offset;
    uint32_t remaining = count;
    asm volatile("pushl %%es\n\t"
                 "mov %w3, %%es\n\t"
                 "cld\n\t"
                 "rep movsb\n\t"
                 "popl %%es"
                 : "+S"(source), "+D"(destination), "+c"(remaining)
                 : "r"(segment)
                 : "cc", "memory");
}

} // namespace platform
} // namespace rara
