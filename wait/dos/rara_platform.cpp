// rara's services on a real PC: BIOS video (INT 10h) and DOS (INT 21h), and
// far writes into video memory. Built as .code16gcc real-mode code.
#include "wait/rara_platform.h"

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
constexpr uint16_t DOS_READ_KEY_NO_ECHO = 0x07;     // no Ctrl-C check
constexpr uint16_t DOS_GET_TIME = 0x2C;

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

uint8_t read_key()
{
    return static_cast<uint8_t>(dos_call(DOS_READ_KEY_NO_ECHO << 8));
}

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
