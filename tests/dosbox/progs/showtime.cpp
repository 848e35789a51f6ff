// SHOWTIME [ms]
// Writes the DOS date and time, pauses ms milliseconds with the console's
// pause, then writes the time again and how many BIOS timer ticks the pause
// took (0040:006Ch, 18.2 a second), across midnight too.
#include "rt/console.h"
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "rt/sys.h"
#include "runtime/dos/far_memory.h"

namespace {

constexpr uint16_t BIOS_DATA_SEGMENT = 0x0040;
constexpr uint16_t BIOS_TICKS = 0x006C;      // 32-bit count since midnight
// A real BIOS starts the count again at midnight (DOSBox's runs on past it).
constexpr uint32_t TICKS_PER_DAY = 0x1800B0;

uint32_t bios_ticks()
{
    return uint32_t(far_read16(BIOS_DATA_SEGMENT, BIOS_TICKS + 2)) << 16 |
           far_read16(BIOS_DATA_SEGMENT, BIOS_TICKS);
}

void show_time(const char* label)
{
    rt::sys::dos_time t;
    rt::sys::get_time(&t);
    rt::printf("%s %02d:%02d:%02d.%02d\n", label, t.hour, t.minute, t.second, t.hundredths);
}

} // namespace

int main(int argc, char** argv)
{
    rt::sys::dos_date d;
    rt::sys::get_date(&d);
    rt::printf("date %d/%d/%d\n", d.month, d.day, d.year);
    show_time("time");
    if (argc > 1) {
        uint32_t before = bios_ticks();
        rt::con::pause_ms(uint32_t(rt::atol(argv[1])));
        uint32_t after = bios_ticks();
        show_time("after");
        if (after < before) after += TICKS_PER_DAY;
        rt::printf("ticks %ld\n", long(after - before));
    }
    return 0;
}
