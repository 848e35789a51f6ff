// The DOS, BIOS and driver services only the initialisation uses, and the
// loader's layout from the linker script (loader/dos/qvload.ld).
#include "loader/hook_entries.h"
#include "loader/platform/loader_platform.h"
#include "loader/resident_state.h"

extern "C" {
// Wraps the DOS, BIOS, mouse and multiplex interrupts in single calls and computes the loader's
// sizes in paragraphs. Arguments go in by register and results come back as values, with
// FILE_ERROR standing for a set carry flag where a call reports failure. Wrappers that change ES
// or DS restore it before returning, because the compiled code relies on both addressing the
// loader's data.
extern char __image_end[];
uint16_t qvload_exec(const char* path, const void* block);
}

namespace loader {

namespace {

constexpr uint16_t PARAGRAPH = 16;

uint16_t paragraphs_up_to(const char* end)
{
    // Rounds up so that a partly used paragraph is counted: an end of 1231h gives 1240h / 16 =
    // 124h, while 1230h gives 123h.
    return uint16_t((reinterpret_cast<uintptr_t>(end) + PARAGRAPH - 1) / PARAGRAPH);
}

uint16_t near_offset(const void* p) { return uint16_t(reinterpret_cast<uintptr_t>(p)); }

} // namespace

// Tiny model: offsets count from the PSP.
uint16_t resident_paragraphs()
{
    return paragraphs_up_to(reinterpret_cast<const char*>(mouse_state) + mouse_state_bytes);
}
uint16_t image_paragraphs() { return paragraphs_up_to(__image_end); }

namespace platform {

namespace {

constexpr uint16_t DOS_CREATE = 0x3C00;
constexpr uint16_t DOS_CURRENT_DRIVE = 0x1900;
constexpr uint16_t DOS_CURRENT_DIRECTORY = 0x4700;
constexpr uint16_t DOS_INDOS_ADDRESS = 0x3400;
constexpr uint16_t DOS_RESIZE_BLOCK = 0x4A00;
constexpr uint16_t DOS_CHILD_STATUS = 0x4D00;
constexpr uint16_t DOS_KEEP_RESIDENT = 0x3100;
constexpr uint16_t BIOS_TELETYPE = 0x0E00;

} // namespace

void poke8(uint16_t segment, uint16_t offset, uint8_t value)
{
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)"
                 : : "r"(segment), "r"(uint32_t(offset)), "q"(value) : "memory");
}

void read_far(void* to, uint16_t from_segment, uint16_t from_offset, uint16_t count)
{
    // The destination needs no segment, since ES already addresses the loader's data; only DS is
    // switched to the source for the move. A count of 0 moves nothing.
    uint32_t di = near_offset(to), si = from_offset, n = count;
    asm volatile("pushw %%ds\n\tmovw %w3, %%ds\n\trep movsb\n\tpopw %%ds"
                 : "+D"(di), "+S"(si), "+c"(n) : "r"(from_segment) : "memory");
}

void mouse_interrupt(mouse_registers& r, void* buffer)
{
    // ES is DS already: ES:DX addresses the buffer in the loader's data.
    if (buffer) r.dx = near_offset(buffer);
    asm volatile("pushw %%es\n\tpushw %%bp\n\tint $0x33\n\tpopw %%bp\n\tpopw %%es"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
                 : : "cc", "memory", "esi", "edi");
}

void bios_teletype(uint8_t c)
{
    // BP is saved because some BIOSes destroy it when teletype output scrolls the screen.
    asm volatile("pushw %%bp\n\tint $0x10\n\tpopw %%bp"
                 : : "a"(uint16_t(BIOS_TELETYPE | c)), "b"(0) : "cc", "memory");
}

far_address dos_indos_address()
{
    uint16_t segment, offset;
    // The returned ES is copied out before the pop brings back the loader's own.
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
                 : "=r"(segment), "=b"(offset) : "a"(DOS_INDOS_ADDRESS) : "memory");
    return make_far(segment, offset);
}

uint8_t dos_current_drive()
{
    uint16_t ax = DOS_CURRENT_DRIVE;
    asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
    return uint8_t(ax);
}

bool dos_current_directory(uint8_t drive, char* buffer)
{
    uint16_t ax = DOS_CURRENT_DIRECTORY;
    uint32_t si = near_offset(buffer);
    // On failure AX holds a DOS error code, which could pass for a result, so carry replaces it
    // with FFFFh for the test below.
    asm volatile("int $0x21\n\tjnc 1f\n\tmovw $0xFFFF, %%ax\n1:"
                 : "+a"(ax), "+S"(si) : "d"(uint16_t(drive)) : "cc", "memory");
    return ax != FILE_ERROR;
}

bool dos_resize_block(uint16_t segment, uint16_t paragraphs)
{
    uint16_t ax = DOS_RESIZE_BLOCK;
    // BX is also an output because DOS overwrites it with the largest possible size when it
    // refuses; that size is dropped here.
    asm volatile("pushw %%es\n\tmovw %w2, %%es\n\tint $0x21\n\tpopw %%es\n\t"
                 "jnc 1f\n\tmovw $0xFFFF, %%ax\n1:"
                 : "+a"(ax), "+b"(paragraphs) : "r"(segment) : "cc", "memory");
    return ax != FILE_ERROR;
}

uint16_t dos_exec(const char* path, const exec_parameter_block* block)
{
    return qvload_exec(path, block);
}

uint16_t dos_child_status()
{
    uint16_t ax = DOS_CHILD_STATUS;
    asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
    return ax;
}

void dos_stay_resident(uint16_t paragraphs)
{
    asm volatile("int $0x21" : : "a"(DOS_KEEP_RESIDENT), "d"(paragraphs) : "memory");
    __builtin_unreachable();
}

uint16_t dos_create(const char* path)
{
    uint16_t ax = DOS_CREATE;
    // CX = 0 asks for a normal file; an existing one of that name is cut to zero length.
    asm volatile("int $0x21\n\tjnc 1f\n\tmovw $0xFFFF, %%ax\n1:"
                 : "+a"(ax) : "c"(0), "d"(near_offset(path)) : "cc", "memory");
    return ax;
}

uint16_t multiplex_call(uint16_t ax, far_address* es_bx)
{
    uint16_t segment, bx = 0;
    // If no handler changes ES:BX, the address returned is the loader's own segment with offset 0,
    // so a caller must judge by AX first.
    asm volatile("pushw %%es\n\tint $0x2f\n\tmovw %%es, %1\n\tpopw %%es"
                 : "+a"(ax), "=r"(segment), "+b"(bx) : : "cc", "memory");
    if (es_bx) *es_bx = make_far(segment, bx);
    return ax;
}

} // namespace platform
} // namespace loader
