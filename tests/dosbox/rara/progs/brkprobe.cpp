// BRKPROBE
// rara's Ctrl-C / Ctrl-Break service in real mode (DOSBox itself never
// issues INT 23h): catches the break, issues INT 23h with DS and ES at
// foreign segments and known values in AX and BX, releases the break.
// One line per step: the INT 23h vector (INT 21h 35h) and whether the
// break was noted; after the INT 23h also whether the registers came back.
#include "rt/stdio.h"
#include "runtime/dos/bios_call.h"
#include "runtime/dos/dos_functions.h"
#include "wait/rara_platform.h"

namespace {

constexpr uint8_t BREAK_VECTOR = 0x23;
constexpr uint16_t FOREIGN_DS = 0x1234, FOREIGN_ES = 0x4321;
constexpr uint16_t MARK_AX = 0xBEEF, MARK_BX = 0xCAFE;

void show(const char* step)
{
    x86_regs r = make_regs(dos_ax(DOS_GET_VECTOR, BREAK_VECTOR));
    call_int21(&r);
    rt::printf("%s=%04x:%04x requested=%d\n", step, unsigned(r.es), unsigned(r.bx),
               rara::platform::break_requested() ? 1 : 0);
}

// INT 23h as DOS issues it: from inside a call, with whatever DS the
// program had. True when DS, ES, AX and BX come back unchanged.
bool issue_break()
{
    uint16_t ds, es, ax, bx;
    asm volatile("pushl %%ds\n\t"
                 "pushl %%es\n\t"
                 "movw %[fds], %%ax\n\t"
                 "movw %%ax, %%ds\n\t"
                 "movw %[fes], %%ax\n\t"
                 "movw %%ax, %%es\n\t"
                 "movw %[max], %%ax\n\t"
                 "movw %[mbx], %%bx\n\t"
                 "int $0x23\n\t"
                 "movw %%ds, %%cx\n\t"
                 "movw %%es, %%dx\n\t"
                 "popl %%es\n\t"
                 "popl %%ds"
                 : "=c"(ds), "=d"(es), "=a"(ax), "=b"(bx)
                 : [fds] "i"(FOREIGN_DS), [fes] "i"(FOREIGN_ES), [max] "i"(MARK_AX), [mbx] "i"(MARK_BX)
                 : "cc", "memory");
    return ds == FOREIGN_DS && es == FOREIGN_ES && ax == MARK_AX && bx == MARK_BX;
}

} // namespace

int main(int, char**)
{
    show("before");
    rara::platform::catch_break();
    show("caught");
    const bool kept = issue_break();
    show("broken");
    rt::printf("registers_kept=%d\n", kept ? 1 : 0);
    rara::platform::release_break();
    show("released");
    return 0;
}
