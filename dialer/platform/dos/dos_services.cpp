// Interrupt vectors, Ctrl-Break checking, the time of day and the BIOS
// configuration query, through DOS and the BIOS.
#include "dialer/platform/dos_services.h"
#include "rt/sys.h"
#include "runtime/dos/bios_call.h"
#include "runtime/dos/dos_functions.h"
#include "runtime/dos/far_memory.h"

namespace platform {
namespace {

constexpr uint8_t BREAK_GET = 0;       // only 0 and 1: DOSBox dies on other subfunctions
constexpr uint8_t BREAK_SET = 1;
constexpr uint8_t BIOS_SYSTEM_CONFIGURATION = 0xC0;   // INT 15h AH -> ES:BX table
constexpr uint16_t CONFIG_FEATURE_BYTE1 = 5;

uint16_t segment_of(far_address a) { return uint16_t(a >> 16); }
uint16_t offset_of(far_address a) { return uint16_t(a); }

} // namespace

far_address get_vector(uint8_t vector)
{
    x86_regs r = make_regs(dos_ax(DOS_GET_VECTOR, vector));
    call_int21(&r);
    return far_address(r.es) << 16 | r.bx;
}

void set_vector(uint8_t vector, far_address handler)
{
    x86_regs r = make_regs(dos_ax(DOS_SET_VECTOR, vector));
    r.ds = segment_of(handler);
    r.dx = offset_of(handler);
    call_int21(&r);
}

bool get_break_checking()
{
    x86_regs r = make_regs(dos_ax(DOS_BREAK_FLAG, BREAK_GET));
    call_int21(&r);
    return r.dl() != 0;
}

void set_break_checking(bool on)
{
    x86_regs r = make_regs(dos_ax(DOS_BREAK_FLAG, BREAK_SET));
    r.dx = on ? 1 : 0;
    call_int21(&r);
}

void get_time_of_day(time_of_day* t)
{
    rt::sys::dos_time now;
    rt::sys::get_time(&now);
    t->hour = now.hour;
    t->minute = now.minute;
    t->second = now.second;
    t->hundredths = now.hundredths;
}

int16_t system_feature_byte1()
{
    x86_regs r = make_regs(uint16_t(BIOS_SYSTEM_CONFIGURATION << 8));
    if (call_int15(&r)) return -1;
    return far_read8(r.es, uint16_t(r.bx + CONFIG_FEATURE_BYTE1));
}

} // namespace platform
