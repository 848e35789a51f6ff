// The DOS, BIOS, EMS, XMS, mouse and port services the resident part calls.
// Each is one INT or far call with the registers it needs. -m16 code keeps
// ES = DS (string instructions) and never uses FS or GS: ES and DS are put
// back after a call that changes them, FS is the far-memory segment.
#include "loader/platform/loader_platform.h"

namespace loader {
namespace platform {

namespace {

// Wraps system services in short pieces of inline assembly that load the registers, make the call
// and hand back the result. The constants are whole AX values: some wrappers load all of AX,
// others only AH (the value shifted right by 8), as where AL carries a vector number. File calls
// go through two shared templates, which fold DOS's carry flag and error code into FILE_ERROR. A
// call that takes a far address in DS changes DS just around the interrupt, with its operands
// already in registers, since the loader's own data is out of reach in between.
constexpr uint16_t DOS_SET_DTA = 0x1A00;
constexpr uint16_t DOS_SET_VECTOR = 0x2500;
constexpr uint16_t DOS_GET_DTA = 0x2F00;
constexpr uint16_t DOS_GET_BREAK = 0x3300;
constexpr uint16_t DOS_SET_BREAK = 0x3301;
constexpr uint16_t DOS_GET_VECTOR = 0x3500;
constexpr uint16_t DOS_OPEN_READ_WRITE = 0x3D02;
constexpr uint16_t DOS_CLOSE = 0x3E00;
constexpr uint16_t DOS_READ = 0x3F00;
constexpr uint16_t DOS_WRITE = 0x4000;
constexpr uint16_t DOS_DELETE = 0x4100;
constexpr uint16_t DOS_SEEK_FROM_START = 0x4200;
constexpr uint16_t DOS_FREE_BLOCK = 0x4900;
constexpr uint16_t DOS_SET_PSP = 0x5000;
constexpr uint16_t DOS_GET_PSP = 0x5100;

// The function numbers go into AX or AH inside the assembly, as 16- or
// 8-bit immediates: the compiler would load them as 32-bit ones.

// INT 21h with AX = function, BX, CX, DX and DS:DX in the loader's data; AX
// out, or FILE_ERROR when DOS sets the carry flag.
template <uint16_t function>
uint16_t int21(uint16_t bx, uint16_t cx, uint16_t dx)
{
    uint16_t ax;
    // A failed open with DOS error 2 in AX comes back as FFFFh: the error code itself is lost. CX
    // and DX are in-out operands because DOS may change them, as the seek does with DX.
    asm volatile("movw %[function], %%ax\n\t"
                 "int $0x21\n\t"
                 "jnc 1f\n\t"
                 "movw $0xFFFF, %%ax\n"
                 "1:"
                 : "=&a"(ax), "+d"(dx), "+c"(cx)
                 : "b"(bx), [function] "i"(function)
                 : "cc", "memory");
    return ax;
}

// 3Fh or 40h with DS:DX = segment:offset: the bytes moved, or FILE_ERROR.
template <uint16_t function>
uint16_t file_transfer(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count)
{
    uint16_t ax;
    // POP leaves the flags alone, so JNC still tests the carry DOS set although DS is restored
    // first. A transfer shorter than count is no error here; the caller has to compare the result
    // with count.
    asm volatile("movw %[function], %%ax\n\tpushw %%ds\n\tmovw %w4, %%ds\n\tint $0x21\n\tpopw %%ds\n\t"
                 "jnc 1f\n\tmovw $0xFFFF, %%ax\n1:"
                 : "=&a"(ax), "+d"(offset), "+c"(count)
                 : "b"(handle), "r"(segment), [function] "i"(function)
                 : "cc", "memory");
    return ax;
}

// Keeps the low 16 bits, the DS-relative offset; a null pointer gives 0.
uint16_t near_offset(const void* p) { return uint16_t(reinterpret_cast<uintptr_t>(p)); }

} // namespace

// The memory clobber, here and on STI, keeps the compiler from moving memory accesses out of the
// guarded stretch.
void disable_interrupts() { asm volatile("cli" : : : "memory"); }
void enable_interrupts() { asm volatile("sti" : : : "memory"); }

uint8_t port_in(uint16_t port)
{
    uint8_t value;
    // The Nd constraint permits an immediate port number up to FFh; a higher or variable one goes
    // through DX.
    asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void port_out(uint16_t port, uint8_t value)
{
    asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

uint16_t code_segment()
{
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    return cs;
}

uint8_t peek8(uint16_t segment, uint16_t offset)
{
    uint8_t v;
    // The offset is widened to 32 bits for the 32-bit address form; zero extension keeps it within
    // the segment. FS is left changed.
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(v) : "r"(segment), "r"(uint32_t(offset)) : "memory");
    return v;
}

uint8_t peek8_through(const far_address* address)
{
    uint8_t v;
    uint16_t offset;
    // LFS takes the offset from the low word and the segment from the high word, the layout
    // make_far builds: 00400013h reads 0040:0013. The offset goes into BX because 16-bit
    // addressing accepts only a few base registers.
    asm volatile("lfsw %2, %1\n\tmovb %%fs:(%1), %0"
                 : "=q"(v), "=&b"(offset) : "m"(*address) : "memory");
    return v;
}

uint16_t peek16(uint16_t segment, uint16_t offset)
{
    uint16_t v;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(v) : "r"(segment), "r"(uint32_t(offset)) : "memory");
    return v;
}

void poke16(uint16_t segment, uint16_t offset, uint16_t value)
{
    asm volatile("movw %w0, %%fs\n\tmovw %2, %%fs:(%1)"
                 : : "r"(segment), "r"(uint32_t(offset)), "r"(value) : "memory");
}

far_address dos_get_vector(uint8_t vector)
{
    uint16_t segment, offset;
    // The vector number is already in AL, so only AH may be loaded: vector 24h makes AX 3524h. DOS
    // answers in ES:BX, and ES must be copied out before the POP brings the loader's own back.
    asm volatile("movb %[function], %%ah\n\tpushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
                 : "=r"(segment), "=b"(offset), "+a"(vector)
                 : [function] "i"(DOS_GET_VECTOR >> 8) : "memory");
    return make_far(segment, offset);
}

void dos_set_vector(uint8_t vector, far_address handler)
{
    asm volatile("movb %[function], %%ah\n\tpushw %%ds\n\tmovw %w2, %%ds\n\tint $0x21\n\tpopw %%ds"
                 : "+a"(vector) : "d"(far_offset(handler)), "r"(far_segment(handler)),
                   [function] "i"(DOS_SET_VECTOR >> 8)
                 : "memory");
}

uint16_t dos_get_psp()
{
    uint16_t bx;
    asm volatile("movb %[function], %%ah\n\tint $0x21"
                 : "=b"(bx) : [function] "i"(DOS_GET_PSP >> 8) : "eax", "memory");
    return bx;
}

void dos_set_psp(uint16_t psp)
{
    asm volatile("movb %[function], %%ah\n\tint $0x21"
                 : : "b"(psp), [function] "i"(DOS_SET_PSP >> 8) : "eax", "memory");
}

far_address dos_get_dta()
{
    uint16_t segment, offset;
    asm volatile("movb %[function], %%ah\n\tpushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
                 : "=r"(segment), "=b"(offset) : [function] "i"(DOS_GET_DTA >> 8) : "eax", "memory");
    return make_far(segment, offset);
}

void dos_set_dta(far_address dta)
{
    asm volatile("movb %[function], %%ah\n\tpushw %%ds\n\tmovw %w1, %%ds\n\tint $0x21\n\tpopw %%ds"
                 : : "d"(far_offset(dta)), "r"(far_segment(dta)), [function] "i"(DOS_SET_DTA >> 8)
                 : "eax", "memory");
}

uint8_t dos_get_break()
{
    uint16_t dx;
    // AL selects get or set within function 33h, so all of AX is loaded. The answer is in DL, and
    // the cast drops DH.
    asm volatile("movw %[function], %%ax\n\tint $0x21"
                 : "=d"(dx) : [function] "i"(DOS_GET_BREAK) : "eax", "memory");
    return uint8_t(dx);
}

void dos_set_break(uint8_t on)
{
    asm volatile("movw %[function], %%ax\n\tint $0x21"
                 : : "d"(uint16_t(on)), [function] "i"(DOS_SET_BREAK) : "eax", "memory");
}

bool dos_free_block(uint16_t segment)
{
    uint16_t ax;
    // ES is put back before the carry is tested, which works because neither MOV nor POP to a
    // segment register alters the flags.
    asm volatile("movb %[function], %%ah\n\tpushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es\n\t"
                 "jnc 1f\n\tmovw $0xFFFF, %%ax\n1:"
                 : "=&a"(ax) : "r"(segment), [function] "i"(DOS_FREE_BLOCK >> 8) : "cc", "memory");
    return ax != FILE_ERROR;
}

uint16_t dos_open_read_write(const char* path)
{
    return int21<DOS_OPEN_READ_WRITE>(0, 0, near_offset(path));
}

// The result is dropped, so a failed close goes unnoticed by the caller.
void dos_close(uint16_t handle) { int21<DOS_CLOSE>(handle, 0, 0); }

bool dos_seek(uint16_t handle, uint32_t offset)
{
    // CX takes the high word and DX the low one: offset 12345h gives CX = 1, DX = 2345h.
    return int21<DOS_SEEK_FROM_START>(handle, uint16_t(offset >> 16), uint16_t(offset)) != FILE_ERROR;
}

uint16_t dos_read(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count)
{
    return file_transfer<DOS_READ>(handle, segment, offset, count);
}

uint16_t dos_write(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count)
{
    return file_transfer<DOS_WRITE>(handle, segment, offset, count);
}

bool dos_delete(const char* path)
{
    return int21<DOS_DELETE>(0, 0, near_offset(path)) != FILE_ERROR;
}

uint8_t ems_interrupt(ems_registers& r)
{
    // The registers come back in r, so r.ax then holds the status in its high byte; set it to a
    // function again before reusing r.
    asm volatile("int $0x67" : "+a"(r.ax), "+b"(r.bx), "+d"(r.dx) : : "cc", "memory");
    return uint8_t(r.ax >> 8);
}

uint16_t xms_call(far_address entry, uint16_t ax, uint16_t* dx, const void* move_record)
{
    // Without dx the driver gets 0 in DX, and what it returns there is discarded.
    uint16_t d = dx ? *dx : 0, b = 0;           // b: BL, the driver's error code, not used
    uint32_t si = near_offset(move_record);
    // The far call reads IP from the low word of entry and CS from the high word. DS stays the
    // loader's own, so DS:SI addresses move_record.
    asm volatile("lcallw *%[entry]"
                 : "+a"(ax), "+d"(d), "+b"(b)
                 : [entry] "m"(entry), "S"(si)
                 : "cc", "memory");
    if (dx) *dx = d;
    return ax;
}

void mouse_state_call(uint16_t function, void* buffer)
{
    // ES is DS already: ES:DX addresses the buffer in the loader's data.
    uint16_t dx = near_offset(buffer);
    // BP and ES are saved by hand around the driver call; the other registers it may change are
    // declared to the compiler. The buffer must have the size the driver reports, which
    // detect_mouse asks for.
    asm volatile("pushw %%es\n\tpushw %%bp\n\txorw %%bx, %%bx\n\txorw %%cx, %%cx\n\t"
                 "int $0x33\n\tpopw %%bp\n\tpopw %%es"
                 : "+a"(function), "+d"(dx) : : "cc", "memory", "ebx", "ecx", "esi", "edi");
}

} // namespace platform
} // namespace loader
