// KEYFEED item...
// Stays resident and types keys into the BIOS keyboard buffer on a schedule,
// for tests in which a program must read keys (DOSBox never reports the end
// of redirected input). Items, separated by blanks:
//   123           wait 123 ms before the next key (waits add up)
//   ESC ENTER TAB BKSP SPACE UP DOWN LEFT RIGHT HOME END PGUP PGDN INS DEL
//   F1..F12       that key (names in any case)
//   text          its characters, one key per timer tick; escapes: \r Enter,
//                 \e ESC, \t Tab, \b Backspace, \s blank, \\ backslash,
//                 \xHH the character HH, \kHH the extended key of scan code HH
//   "text"        a text that may hold blanks and look like a number or name
// Example: KEYFEED 1000 ATZ\r 3000 ESC q
// The first wait counts from the installation. Exit code 0 when resident,
// 1 (and a message) for a schedule it cannot read.
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "rt/string.h"
#include "rt/sys.h"
#include "runtime/dos/bios_call.h"
#include "runtime/dos/dos_functions.h"
#include "runtime/dos/far_memory.h"
#include "runtime/dos/memory_layout.h"
#include "tests/dosbox/progs/timer_resident.h"

extern "C" {
void keyfeed_timer();
extern uint16_t keyfeed_old_vector[2];
extern uint16_t keyfeed_count, keyfeed_next, keyfeed_wait;
extern uint16_t keyfeed_keys[], keyfeed_delays[];
}

namespace {

constexpr int MAX_KEYS = 200;                  // as in timer_hook.S
constexpr uint32_t MAX_WAIT_MS = 3600000;

struct named_key {
    const char* name;
    uint16_t key;                              // scan code << 8 | character
};

constexpr named_key NAMED_KEYS[] = {
    {"ESC", 0x011B},   {"ENTER", 0x1C0D}, {"TAB", 0x0F09},  {"BKSP", 0x0E08},
    {"SPACE", 0x3920}, {"UP", 0x4800},    {"DOWN", 0x5000}, {"LEFT", 0x4B00},
    {"RIGHT", 0x4D00}, {"HOME", 0x4700},  {"END", 0x4F00},  {"PGUP", 0x4900},
    {"PGDN", 0x5100},  {"INS", 0x5200},   {"DEL", 0x5300},  {"F1", 0x3B00},
    {"F2", 0x3C00},    {"F3", 0x3D00},    {"F4", 0x3E00},   {"F5", 0x3F00},
    {"F6", 0x4000},    {"F7", 0x4100},    {"F8", 0x4200},   {"F9", 0x4300},
    {"F10", 0x4400},   {"F11", 0x8500},   {"F12", 0x8600},
};

class schedule {
public:
    bool add(uint16_t key)
    {
        if (keyfeed_count == MAX_KEYS) return fail("more than 200 keys", "");
        keyfeed_keys[keyfeed_count] = key;
        keyfeed_delays[keyfeed_count] = ticks_of(pending_ms_);
        ++keyfeed_count;
        pending_ms_ = 0;
        return true;
    }
    bool wait(uint32_t ms)
    {
        pending_ms_ += ms;
        if (pending_ms_ > MAX_WAIT_MS) return fail("a wait longer than an hour", "");
        return true;
    }
    bool fail(const char* what, const char* item)
    {
        rt::fprintf(rt::err, "KEYFEED: %s%s\n", what, item);
        return false;
    }

private:
    // 18.2 ticks a second, rounded up.
    static uint16_t ticks_of(uint32_t ms) { return uint16_t((ms * 182 + 9999) / 10000); }
    uint32_t pending_ms_ = 0;
};

int hex_digit(char c)
{
    if (rt::isdigit(uint8_t(c))) return c - '0';
    c = char(rt::toupper(uint8_t(c)));
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

bool add_text(schedule& keys, const char* text, const char* item)
{
    for (const char* p = text; *p; ++p) {
        if (*p != '\\') {
            if (!keys.add(uint8_t(*p))) return false;
            continue;
        }
        uint16_t key;
        switch (*++p) {
        case 'r': key = 0x1C0D; break;
        case 'e': key = 0x011B; break;
        case 't': key = 0x0F09; break;
        case 'b': key = 0x0E08; break;
        case 's': key = 0x3920; break;
        case '\\': key = '\\'; break;
        case 'x':
        case 'k': {
            int high = hex_digit(p[1]), low = high < 0 ? -1 : hex_digit(p[2]);
            if (low < 0) return keys.fail("two hex digits expected in ", item);
            uint16_t value = uint16_t(high * 16 + low);
            key = *p == 'x' ? value : uint16_t(value << 8);
            p += 2;
            break;
        }
        default:
            return keys.fail("unknown escape in ", item);
        }
        if (!keys.add(key)) return false;
    }
    return true;
}

bool all_digits(const char* s)
{
    if (!*s) return false;
    for (; *s; ++s)
        if (!rt::isdigit(uint8_t(*s))) return false;
    return true;
}

bool add_item(schedule& keys, char* item, bool quoted)
{
    if (quoted) return add_text(keys, item, item);
    if (all_digits(item)) {
        if (rt::strlen(item) > 7) return keys.fail("a wait longer than an hour: ", item);
        return keys.wait(uint32_t(rt::atol(item)));
    }
    for (const named_key& k : NAMED_KEYS)
        if (rt::stricmp(item, k.name) == 0) return keys.add(k.key);
    return add_text(keys, item, item);
}

// Splits the command tail into items; a double-quoted item keeps its blanks.
bool read_schedule(schedule& keys)
{
    char text[128];
    rt::strlcpy(text, rt::sys::command_tail(), sizeof text);
    char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) return true;
        bool quoted = *p == '"';
        char* start = quoted ? ++p : p;
        if (quoted) {
            while (*p && *p != '"') ++p;
            if (!*p) return keys.fail("a text without its closing quote: ", start - 1);
        } else {
            while (*p && *p != ' ' && *p != '\t') ++p;
        }
        char* end = p;
        if (*p) ++p;
        *end = 0;
        if (!add_item(keys, start, quoted)) return false;
    }
}

} // namespace

int main()
{
    schedule keys;
    if (!read_schedule(keys)) return 1;
    if (keyfeed_count == 0) {
        keys.fail("no keys to type", "");
        return 1;
    }

    keyfeed_next = 0;
    keyfeed_wait = keyfeed_delays[0];
    timer_resident::stay_resident(&keyfeed_timer, keyfeed_old_vector);
    return 1;
}
