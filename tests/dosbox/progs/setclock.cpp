// SETCLOCK hh:mm[:ss[.hh]] [mm/dd/yyyy]
// Sets the time of day through the BIOS tick count (INT 1Ah AH=01h), from
// which DOSBox derives the DOS time (its INT 21h 2Dh does nothing), and the
// date through INT 21h 2Bh. Silent on success; exit code 1 on bad input.
#include "rt/stdio.h"
#include "rt/string.h"
#include "runtime/dos/bios_call.h"

namespace {

constexpr uint8_t BIOS_SET_TICKS = 0x01;       // INT 1Ah: CX:DX ticks since midnight
constexpr uint8_t DOS_SET_DATE = 0x2B;         // CX year, DH month, DL day; AL FFh: invalid
constexpr uint8_t DOS_GET_TIME = 0x2C;

// Reads a number of at most max_digits digits, then expects the separator
// (0 for the end of the text).
bool read_field(const char*& p, int max_digits, long* value, char separator)
{
    long v = 0;
    int digits = 0;
    while (rt::isdigit(uint8_t(*p)) && digits < max_digits) {
        v = v * 10 + (*p++ - '0');
        ++digits;
    }
    if (digits == 0) return false;
    *value = v;
    if (separator) {
        if (*p != separator) return false;
        ++p;
    }
    return true;
}

bool parse_time(const char* p, long* hour, long* minute, long* second, long* hundredths)
{
    *second = *hundredths = 0;
    if (!read_field(p, 2, hour, ':') || !read_field(p, 2, minute, 0)) return false;
    if (*p == ':') {
        ++p;
        if (!read_field(p, 2, second, 0)) return false;
        if (*p == '.') {
            ++p;
            if (!read_field(p, 2, hundredths, 0)) return false;
        }
    }
    return *p == 0 && *hour < 24 && *minute < 60 && *second < 60;
}

bool parse_date(const char* p, long* month, long* day, long* year)
{
    if (!read_field(p, 2, month, '/') || !read_field(p, 2, day, '/') || !read_field(p, 4, year, 0))
        return false;
    return *p == 0 && *month >= 1 && *month <= 12 && *day >= 1 && *day <= 31 && *year >= 1980 &&
           *year <= 2099;
}

// The PC's timer runs at 1193180 / 65536 ticks per second. Worked out in
// parts so that no product leaves 32 bits, and rounded up, so that DOS,
// which converts back rounding down, tells the time asked for.
uint32_t ticks_of(long second_of_day, long hundredths)
{
    constexpr uint32_t TIMER_HZ = 1193180, DIVISOR = 65536;
    constexpr uint32_t WHOLE = TIMER_HZ / DIVISOR;                  // 18
    constexpr uint32_t PART = TIMER_HZ - WHOLE * DIVISOR;           // 13532 / 65536
    uint32_t s = uint32_t(second_of_day), h = uint32_t(hundredths);
    uint32_t part = s * PART;
    uint32_t rest = (part % DIVISOR) * 100 + h * TIMER_HZ;         // in 1/(100 * 65536)
    return s * WHOLE + part / DIVISOR + (rest + 100 * DIVISOR - 1) / (100 * DIVISOR);
}

int usage()
{
    rt::fputs("usage: SETCLOCK hh:mm[:ss[.hh]] [mm/dd/yyyy]\n", rt::err);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    long hour, minute, second, hundredths, month = 0, day = 0, year = 0;
    if (argc < 2 || argc > 3 || !parse_time(argv[1], &hour, &minute, &second, &hundredths))
        return usage();
    if (argc == 3 && !parse_date(argv[2], &month, &day, &year)) return usage();

    if (argc == 3) {
        x86_regs r = make_regs(uint16_t(DOS_SET_DATE << 8));
        r.cx = uint16_t(year);
        r.dx = uint16_t(month << 8 | day);
        call_int21(&r);
        if (r.al() != 0) {
            rt::fputs("SETCLOCK: DOS refused the date\n", rt::err);
            return 1;
        }
    }
    uint32_t ticks = ticks_of(hour * 3600 + minute * 60 + second, hundredths);
    x86_regs r = make_regs(uint16_t(BIOS_SET_TICKS << 8));
    r.cx = uint16_t(ticks >> 16);
    r.dx = uint16_t(ticks);
    call_int1a(&r);

    // DOS must now tell the new time, to the second.
    x86_regs t = make_regs(uint16_t(DOS_GET_TIME << 8));
    call_int21(&t);
    if (t.ch() != hour || t.cl() != minute || t.dh() != second) {
        rt::fprintf(rt::err, "SETCLOCK: DOS tells %02d:%02d:%02d\n", t.ch(), t.cl(), t.dh());
        return 1;
    }
    return 0;
}
