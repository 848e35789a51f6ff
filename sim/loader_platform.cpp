// The host side of loader/platform/loader_platform.h: the loader's DOS,
// BIOS, driver and hardware services on the simulated PC. INT calls go
// through the simulated vector table with the CPU's registers, so the
// loader's own hooks see its own calls as they would on DOS.
#include "loader/platform/loader_platform.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include "dialer/platform/port_io.h"
#include "dialer/serial/pic_registers.h"
#include "loader/hook_entries.h"
#include "loader/resident_state.h"
#include "sim/bios.h"
#include "sim/cpu.h"
#include "sim/disk.h"
#include "sim/dos_files.h"
#include "sim/dos_memory.h"
#include "sim/dos_process.h"
#include "sim/ems_driver.h"
#include "sim/interrupts.h"
#include "sim/loader_host.h"
#include "sim/machine.h"
#include "sim/memory.h"
#include "sim/mouse_driver.h"
#include "sim/system_services.h"

namespace sim {
namespace {

// Most calls here share one path: a short text is recorded through the note helpers, the test's
// action runs with it, and only then is the work done. That work is either a direct call into the
// simulated DOS or a load of the CPU's register file, a software interrupt and a copy of the
// registers back to the caller. The call list, the far-copy list and the action are shared by the
// whole file, and a reset hook clears them.
constexpr uint8_t MULTIPLEX_VECTOR = 0x2F;
constexpr uint16_t XMS_RECORD_OFFSET = LOADER_DATA_OFFSET;
constexpr uint16_t XMS_RECORD_BYTES = 16;
constexpr uint16_t MOUSE_SAVE_STATE = 0x16;
constexpr uint16_t MOUSE_RESTORE_STATE = 0x17;

std::vector<far_copy> copies;
std::vector<std::string> calls;
std::function<void(const std::string&)> call_action;

void reset_records()
{
    copies.clear();
    calls.clear();
    call_action = nullptr;
}
// The comma expression lets add_reset_hook run during static initialization; the bool only gives
// the call a place at namespace scope.
const bool records_hooked = (add_reset_hook(&reset_records), true);

void note_text(const std::string& text)
{
    // Recorded before the action runs, so the action finds its own call last in loader_calls().
    calls.push_back(text);
    if (call_action)
        call_action(text);
}

void note(const char* what) { note_text(what); }

// The width is a minimum, filled with zeros: 8 after "set" gives "set 08", and 0x712 with four
// digits gives "psp 0712".
void note(const char* what, unsigned number, int hex_digits = 2)
{
    char text[32];
    snprintf(text, sizeof text, "%s %0*X", what, hex_digits, number);
    note_text(text);
}

void note_decimal(const char* what, unsigned number) { note_text(what + (" " + std::to_string(number))); }

// Joins a byte to the last entry only if that entry is printing too, so any other call recorded in
// between starts a new "print " entry. The test's action is not run for printing.
void note_printed(uint8_t c)
{
    if (calls.empty() || calls.back().compare(0, 6, "print ") != 0)
        calls.push_back("print ");
    calls.back() += char(c);
}

// Memory a DOS call moves must lie in the megabyte.
uint8_t* checked(uint16_t segment, uint16_t offset, uint32_t count)
{
    // A range that ends exactly at the end of memory passes. With one megabyte, 0x20 bytes at
    // FFFF:0000 would end at 0x100010 and fail. Callers must handle the null that follows the test
    // failure.
    if (linear(segment, offset) + count > MEMORY_BYTES) {
        ADD_FAILURE() << "a transfer of " << count << " bytes at " << std::hex << segment << ":" << offset
                      << " runs past the end of memory";
        return nullptr;
    }
    return memory_at(segment, offset);
}

} // namespace

const std::vector<std::string>& loader_calls() { return calls; }
void set_loader_call_action(std::function<void(const std::string&)> action) { call_action = std::move(action); }
const std::vector<far_copy>& loader_far_copies() { return copies; }
void clear_loader_far_copies() { copies.clear(); }

} // namespace sim

namespace loader {
namespace platform {

// The leading :: matters: inside loader::platform a plain platform:: would name this namespace,
// and the function would call itself.
void disable_interrupts() { ::platform::disable_interrupts(); }
void enable_interrupts() { ::platform::enable_interrupts(); }
uint8_t port_in(uint16_t port) { return ::platform::inb(port); }
void port_out(uint16_t port, uint8_t value) { ::platform::outb(port, value); }
// Bit n is IRQ n: the slave's mask becomes the high byte, so IRQ 9, bit 1 of the slave, shows as
// 0x0200.
uint16_t pic_masks() { return uint16_t(::platform::inb(PIC_MASTER_MASK) | ::platform::inb(PIC_SLAVE_MASK) << 8); }
void set_pic_masks(uint16_t masks)
{
    ::platform::outb(PIC_MASTER_MASK, uint8_t(masks));
    ::platform::outb(PIC_SLAVE_MASK, uint8_t(masks >> 8));
}
// OCW3 selects which register a read of the command port returns, and the selection stays in the
// PIC. Both controllers are therefore switched back to the IRR before returning, or later reads of
// those ports would still see the ISR.
uint16_t pic_in_service()
{
    ::platform::outb(PIC_MASTER_COMMAND, PIC_OCW3_READ_ISR);
    ::platform::outb(PIC_SLAVE_COMMAND, PIC_OCW3_READ_ISR);
    const uint16_t in_service =
        uint16_t(::platform::inb(PIC_MASTER_COMMAND) | ::platform::inb(PIC_SLAVE_COMMAND) << 8);
    ::platform::outb(PIC_MASTER_COMMAND, PIC_OCW3_READ_IRR);
    ::platform::outb(PIC_SLAVE_COMMAND, PIC_OCW3_READ_IRR);
    return in_service;
}

// The tiny model: the code segment is the PSP's.
uint16_t code_segment() { return psp_segment; }

uint8_t peek8(uint16_t segment, uint16_t offset) { return sim::peek8(segment, offset); }
// The far address itself lies in host memory and is read afresh at each call; only the byte it
// points to comes from simulated memory.
uint8_t peek8_through(const far_address* address)
{
    return sim::peek8(far_segment(*address), far_offset(*address));
}
uint16_t peek16(uint16_t segment, uint16_t offset) { return sim::peek16(segment, offset); }
void poke8(uint16_t segment, uint16_t offset, uint8_t value) { sim::poke8(segment, offset, value); }
void poke16(uint16_t segment, uint16_t offset, uint16_t value) { sim::poke16(segment, offset, value); }

void copy_far(uint16_t to_segment, uint16_t to_offset, uint16_t from_segment, uint16_t from_offset,
              uint16_t count)
{
    // Recorded before the range checks, so a refused copy is listed too, with the interrupt flag
    // as it was at the call.
    sim::copies.push_back(sim::far_copy{make_far(to_segment, to_offset), make_far(from_segment, from_offset),
                                        count, sim::interrupts_enabled()});
    uint8_t* to = sim::checked(to_segment, to_offset, count);
    const uint8_t* from = sim::checked(from_segment, from_offset, count);
    // Both ranges are checked first, so each bad one is reported; memmove because the two may
    // overlap.
    if (to != nullptr && from != nullptr)
        memmove(to, from, count);
}

// Copies out to host memory and is not listed among the far copies. If the range is refused, the
// destination stays as it was.
void read_far(void* to, uint16_t from_segment, uint16_t from_offset, uint16_t count)
{
    if (const uint8_t* from = sim::checked(from_segment, from_offset, count))
        memcpy(to, from, count);
}

void bios_teletype(uint8_t c)
{
    sim::note_printed(c);
    // AH is the function and AL the character. The call goes through the video vector, so a hook
    // installed there sees it.
    sim::regs().ax = uint16_t(sim::VIDEO_TELETYPE << 8 | c);
    sim::regs().bx = 0;
    sim::software_interrupt(sim::BIOS_VIDEO);
}

far_address dos_get_vector(uint8_t vector) { return sim::vector(vector); }
void dos_set_vector(uint8_t vector, far_address handler)
{
    // Noted before the change, so a test's action can still read the old vector.
    sim::note("set", vector);
    sim::set_vector(vector, handler);
}
uint16_t dos_get_psp() { return sim::current_psp(); }
void dos_set_psp(uint16_t psp)
{
    sim::note("psp", psp, 4);
    sim::set_current_psp(psp);
}
far_address dos_get_dta() { return sim::dta(); }
void dos_set_dta(far_address dta)
{
    sim::note("dta");
    sim::set_dta(dta);
}
uint8_t dos_get_break() { return sim::break_checking() ? 1 : 0; }
void dos_set_break(uint8_t on)
{
    sim::note_decimal("break", on);
    sim::set_break_checking(on != 0);
}
far_address dos_indos_address() { return sim::indos_address(); }

bool dos_resize_block(uint16_t segment, uint16_t paragraphs)
{
    sim::note("resize");
    uint16_t largest = 0;
    return sim::dos_resize(segment, paragraphs, &largest) == 0;
}

bool dos_free_block(uint16_t segment)
{
    sim::note("free");
    return sim::dos_free(segment) == 0;
}

// The low byte of state is the allocation strategy, the high byte the upper memory link: 0x0180 is
// noted as "link 1", then "strategy 80". The result has the same layout and is read before either
// change, so passing it back later restores what was in force.
uint16_t dos_exchange_allocation(uint16_t state)
{
    const uint16_t in_force = uint16_t((sim::allocation_strategy() & 0xFF) | (sim::upper_memory_linked() ? 0x100 : 0));
    sim::note("link", state >> 8, 1);
    sim::set_upper_memory_link((state >> 8) != 0);
    sim::note("strategy", state & 0xFF, 2);
    sim::set_allocation_strategy(state & 0xFF);
    return in_force;
}

// Counts from 0 for A, so C is 2, while dos_current_directory counts from 1 and takes 3 for C.
uint8_t dos_current_drive() { return uint8_t(sim::current_directory()[0] - 'A'); }

bool dos_current_directory(uint8_t drive, char* buffer)
{
    const std::string current = sim::current_directory();       // "C:\" or "C:\SUB"
    // Skips the three characters of "C:\" and counts the closing zero: "C:\SUB" needs 6 - 3 + 1 =
    // 4 bytes, and the root gives an empty string. The caller's buffer must hold up to 64 bytes.
    if (drive != current[0] - 'A' + 1 || current.size() - 3 + 1 > 64) return false;
    memcpy(buffer, current.c_str() + 3, current.size() - 3 + 1);
    return true;
}

uint16_t dos_exec(const char* path, const exec_parameter_block* block)
{
    sim::note("exec");
    return sim::dos_exec(path, block->environment_segment, block->command_tail, block->first_fcb,
                         block->second_fcb);
}

uint16_t dos_child_status() { return sim::child_status(); }

void dos_stay_resident(uint16_t paragraphs) { sim::stay_resident(paragraphs, 0); }

uint16_t dos_create(const char* path)
{
    sim::note("create");
    return sim::dos_file_create(path);
}

uint16_t dos_open_read_write(const char* path)
{
    sim::note("open");
    // Access mode 2 is read and write.
    return sim::dos_file_open(path, 2);
}

void dos_close(uint16_t handle)
{
    sim::note("close");
    sim::dos_file_close(handle);
}

bool dos_seek(uint16_t handle, uint32_t offset)
{
    sim::note_decimal("seek", offset);
    return sim::dos_file_seek(handle, offset);
}

uint16_t dos_read(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count)
{
    sim::note("read");
    uint8_t* to = sim::checked(segment, offset, count);
    // A refused range returns the error without touching the file.
    return to == nullptr ? FILE_ERROR : sim::dos_file_read(handle, to, count);
}

uint16_t dos_write(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count)
{
    sim::note("write");
    const uint8_t* from = sim::checked(segment, offset, count);
    return from == nullptr ? FILE_ERROR : sim::dos_file_write(handle, from, count);
}

bool dos_delete(const char* path)
{
    sim::note("delete");
    return sim::dos_file_delete(path);
}

uint16_t multiplex_call(uint16_t ax, far_address* es_bx)
{
    sim::registers& r = sim::regs();
    r.ax = ax;
    sim::software_interrupt(sim::MULTIPLEX_VECTOR);
    // r refers to the live register file, so after the interrupt it holds the answer; callers that
    // expect no pointer pass null.
    if (es_bx != nullptr)
        *es_bx = make_far(r.es, r.bx);
    return r.ax;
}

uint8_t ems_interrupt(ems_registers& registers)
{
    // Only AH, the function number, is noted: AX = 0x4400 gives "ems 44". The status comes back in
    // AH.
    sim::note("ems", registers.ax >> 8);
    sim::registers& r = sim::regs();
    r.ax = registers.ax;
    r.bx = registers.bx;
    r.dx = registers.dx;
    sim::software_interrupt(sim::EMS_VECTOR);
    registers = ems_registers{r.ax, r.bx, r.dx};
    return r.ah();
}

// The move record goes to the loader's data segment, where DS:SI reaches it.
uint16_t xms_call(far_address entry, uint16_t ax, uint16_t* dx, const void* move_record)
{
    sim::note("xms", ax >> 8);
    sim::registers& r = sim::regs();
    r.ax = ax;
    // DX is optional and goes both ways: loaded from the caller here, stored back after the call.
    if (dx != nullptr)
        r.dx = *dx;
    if (move_record != nullptr) {
        // Always copies 16 bytes, so the caller's record must be at least that long.
        memcpy(sim::memory_at(psp_segment, sim::XMS_RECORD_OFFSET), move_record, sim::XMS_RECORD_BYTES);
        r.ds = psp_segment;
        r.si = sim::XMS_RECORD_OFFSET;
    }
    sim::call_far(entry);
    if (dx != nullptr)
        *dx = r.dx;
    return r.ax;
}

// The state buffer is mouse_state: at the end of the resident part, as in
// the DOS image.
void mouse_interrupt(mouse_registers& registers, void* buffer)
{
    // 0x0114 paragraphs of 16 bytes put the buffer at offset 0x1140 from the PSP.
    const uint16_t state_offset = uint16_t(sim::LOADER_RESIDENT_PARAGRAPHS * 16);
    sim::note("mouse", registers.ax);
    sim::registers& r = sim::regs();
    r.ax = registers.ax;
    r.bx = registers.bx;
    r.cx = registers.cx;
    r.dx = registers.dx;
    const bool state_call = buffer != nullptr &&
                            (registers.ax == sim::MOUSE_SAVE_STATE || registers.ax == sim::MOUSE_RESTORE_STATE);
    if (state_call) {
        if (buffer != mouse_state)
            ADD_FAILURE() << "the mouse state is not in mouse_state";
        if (sim::mouse_driver_state().size() > mouse_state_bytes)
            ADD_FAILURE() << "the mouse driver's " << sim::mouse_driver_state().size()
                          << "-byte state overruns the loader's " << mouse_state_bytes << "-byte buffer";
        // Holds as long as resident_paragraphs() rounds up: a 100-byte state takes 7 paragraphs,
        // 112 bytes.
        if (state_offset + mouse_state_bytes > loader::resident_paragraphs() * 16)
            ADD_FAILURE() << "the mouse state buffer runs past the resident part";
        // The host array and simulated memory are separate, so the state is copied in for a
        // restore to read and copied out again after the interrupt for a save to keep.
        memcpy(sim::memory_at(psp_segment, state_offset), buffer, mouse_state_bytes);
        r.es = psp_segment;
        r.dx = state_offset;
    }
    sim::software_interrupt(sim::MOUSE_VECTOR);
    if (state_call)
        memcpy(buffer, sim::memory_at(psp_segment, state_offset), mouse_state_bytes);
    registers = mouse_registers{r.ax, r.bx, r.cx, r.dx};
}

void mouse_state_call(uint16_t function, void* buffer)
{
    // The registers are a local copy, so whatever the driver returns in them is dropped.
    mouse_registers r{function, 0, 0, 0};
    mouse_interrupt(r, buffer);
}

void call_popup_entry(far_address entry)
{
    sim::note("entry");
    // The pop-up runs with interrupts enabled; pending ones are delivered here, before it is
    // entered.
    enable_interrupts();
    sim::call_as_interrupt(entry);
    // Whatever flag state the pop-up leaves, the caller goes on with interrupts disabled.
    disable_interrupts();
}

} // namespace platform
} // namespace loader
