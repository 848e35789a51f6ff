// MEMINFO [vector...]
// Writes the largest free memory block in paragraphs (INT 21h 48h with
// BX = FFFFh, taken after this program cut itself to its 64 KB) and, for
// each vector number given in hex, the vector as SSSS:OOOO.
#include "rt/stdio.h"
#include "runtime/dos/bios_call.h"
#include "runtime/dos/dos_functions.h"

namespace {

constexpr uint8_t DOS_ALLOCATE = 0x48;

long hex_value(const char* s)
{
    long v = 0;
    for (; *s; ++s) {
        char c = *s;
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

} // namespace

int main(int argc, char** argv)
{
    x86_regs r = make_regs(dos_ax(DOS_ALLOCATE));
    r.bx = 0xFFFF;
    call_int21(&r);   // fails, and tells the largest block in BX
    rt::printf("largest free %u\n", unsigned(r.bx));
    for (int i = 1; i < argc; ++i) {
        long vector = hex_value(argv[i]);
        if (vector < 0 || vector > 0xFF) {
            rt::fprintf(rt::err, "MEMINFO: not a vector number: %s\n", argv[i]);
            return 1;
        }
        x86_regs v = make_regs(dos_ax(DOS_GET_VECTOR, uint8_t(vector)));
        call_int21(&v);
        rt::printf("vector %02lX %04X:%04X\n", vector, unsigned(v.es), unsigned(v.bx));
    }
    return 0;
}
