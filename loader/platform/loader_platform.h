// The DOS, BIOS, EMS, XMS, mouse and hardware services qvload uses, and
// nothing else. The DOS build implements them in loader/platform/dos (INT
// instructions, far moves, port I/O); the host build links the simulated
// PC's (sim/), whose conventional memory is a real 1 MB array with the vector
// table at 0000:0000, an MCB chain, and EMS, XMS and mouse drivers.
//
// Everything here may be called from the resident part (at interrupt time,
// on a stack the loader owns), so the DOS versions are small, use no heap
// and keep no state of their own.
//
// Near pointers (`const char*`, `void*`) are addresses in the loader's own
// data: DS-relative offsets in the DOS build, host pointers in the host
// build. Other memory is reached through segment:offset.
#pragma once
#include <stdint.h>

namespace loader {
namespace platform {

// A real-mode far address: segment in the high word, offset in the low word.
using far_address = uint32_t;
inline constexpr far_address make_far(uint16_t segment, uint16_t offset)
{
    return (far_address(segment) << 16) | offset;
}
inline constexpr uint16_t far_segment(far_address a) { return uint16_t(a >> 16); }
inline constexpr uint16_t far_offset(far_address a) { return uint16_t(a & 0xFFFF); }

// ------------------------------------------------------------ CPU and ports

void disable_interrupts();                    // CLI
void enable_interrupts();                     // STI
uint8_t port_in(uint16_t port);               // IN AL, DX
void port_out(uint16_t port, uint8_t value);  // OUT DX, AL
// The 8259s' interrupt masks (ports 21h and A1h): the master's in the low
// byte, the slave's in the high byte.
uint16_t pic_masks();
void set_pic_masks(uint16_t masks);
// The 8259s' in-service registers (OCW3 0Bh, then a command-port read),
// the master's in the low byte, the slave's in the high byte; both are left
// giving IRR at a command-port read again (OCW3 0Ah), as the BIOS has them.
uint16_t pic_in_service();

// The loader's own segments: its PSP's segment is psp_segment (from DOS);
// code_segment is what the loaded-high test and the mouse test compare.
uint16_t code_segment();

// ------------------------------------------------------------ memory

uint8_t peek8(uint16_t segment, uint16_t offset);
// The byte at the far address kept in *address (the loader's own data).
uint8_t peek8_through(const far_address* address);
uint16_t peek16(uint16_t segment, uint16_t offset);
void poke8(uint16_t segment, uint16_t offset, uint8_t value);
void poke16(uint16_t segment, uint16_t offset, uint16_t value);
// Moves count bytes (at most 65,535) between far addresses; the regions do
// not overlap. Does not touch the interrupt flag.
void copy_far(uint16_t to_segment, uint16_t to_offset,
              uint16_t from_segment, uint16_t from_offset, uint16_t count);
// From far memory into the loader's own data.
void read_far(void* to, uint16_t from_segment, uint16_t from_offset, uint16_t count);

// ------------------------------------------------------------ BIOS

void bios_teletype(uint8_t c);                // INT 10h AH=0Eh, BX=0

// ------------------------------------------------------------ DOS (INT 21h)

far_address dos_get_vector(uint8_t vector);                 // 35h
void dos_set_vector(uint8_t vector, far_address handler);   // 25h
uint16_t dos_get_psp();                                     // 51h
void dos_set_psp(uint16_t psp);                             // 50h
far_address dos_get_dta();                                  // 2Fh
void dos_set_dta(far_address dta);                          // 1Ah
uint8_t dos_get_break();                                    // 3300h, DL
void dos_set_break(uint8_t on);                             // 3301h, DL
far_address dos_indos_address();                            // 34h, ES:BX
uint8_t dos_current_drive();                                // 19h: 0 = A
// 47h, DL = drive (1 = A): the drive's current directory from its root,
// without drive and leading '\', into buffer (64 bytes); false when DOS
// refuses the drive.
bool dos_current_directory(uint8_t drive, char* buffer);

// 4Ah with ES = segment, BX = paragraphs; true when DOS did it.
bool dos_resize_block(uint16_t segment, uint16_t paragraphs);
// 49h with ES = segment; true when DOS did it.
bool dos_free_block(uint16_t segment);
// DOS's allocation strategy (5800h, AL) in the low byte and its upper
// memory link (5802h, AL) in the high byte: puts state in force (5803h,
// then 5801h) and returns what was. A DOS without upper memory refuses the
// link; that is not reported. A DOS before 5 refuses the query itself
// (carry set): then no link is set, and the high byte returned means
// nothing.
uint16_t dos_exchange_allocation(uint16_t state);

// The EXEC parameter block of function 4B00h, in DOS's layout.
struct __attribute__((packed)) exec_parameter_block {
    uint16_t environment_segment;
    far_address command_tail;
    far_address first_fcb;
    far_address second_fcb;
};
static_assert(sizeof(exec_parameter_block) == 14, "DOS layout");
// 4B00h with DS:DX = path, ES:BX = block. Returns 0 when the child ran
// (then read its status with dos_child_status), else the DOS error code
// (carry set, AX).
uint16_t dos_exec(const char* path, const exec_parameter_block* block);
uint16_t dos_child_status();                                // 4Dh: AX

[[noreturn]] void dos_stay_resident(uint16_t paragraphs);   // 3100h, DX

// Files by handle. A result of FILE_ERROR means DOS set the carry flag.
constexpr uint16_t FILE_ERROR = 0xFFFF;
uint16_t dos_create(const char* path);                      // 3Ch, CX=0: handle
uint16_t dos_open_read_write(const char* path);             // 3D02h: handle
void dos_close(uint16_t handle);                            // 3Eh
bool dos_seek(uint16_t handle, uint32_t offset);            // 4200h, CX:DX; true on success
// 3Fh / 40h with DS:DX = segment:offset: the bytes moved, or FILE_ERROR.
uint16_t dos_read(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count);
uint16_t dos_write(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count);
bool dos_delete(const char* path);                          // 41h

// ------------------------------------------------------------ drivers

// INT 2Fh with AX in; AX out, and ES:BX out through es_bx (for 4310h).
uint16_t multiplex_call(uint16_t ax, far_address* es_bx);

// INT 67h. Registers in and out as the EMS function needs them; returns AH.
struct ems_registers { uint16_t ax, bx, dx; };
uint8_t ems_interrupt(ems_registers& r);

// A far call to the XMS driver's entry with AH = function, DX, and DS:SI =
// move_record (the loader's own data) for function 0Bh. Returns AX; DX
// comes back through dx when given.
uint16_t xms_call(far_address entry, uint16_t ax, uint16_t* dx, const void* move_record);

// INT 33h with AX, BX, CX, DX in and out; ES:DX = buffer (the loader's own
// data) when buffer is not null. Start-up only.
struct mouse_registers { uint16_t ax, bx, cx, dx; };
void mouse_interrupt(mouse_registers& r, void* buffer);
// INT 33h AX = function (16h save state, 17h restore state), BX = CX = 0,
// ES:DX = buffer (the loader's own data).
void mouse_state_call(uint16_t function, void* buffer);

// Calls the main program's pop-up entry: interrupts enabled, flags pushed,
// far call, on the stack in use (the pop-up's own), DS = the loader's data.
// Returns with interrupts disabled.
void call_popup_entry(far_address entry);

} // namespace platform
} // namespace loader
