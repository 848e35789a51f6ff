/*
 * Simulates an extended memory driver behind two host functions: one on the multiplex interrupt,
 * which announces the driver and gives its entry address, and the entry itself, which queries,
 * allocates, frees and moves memory by the number in AH. Blocks are byte vectors keyed by handle,
 * and the free total falls and rises as they come and go. Move requests are logged whether they
 * succeed or fail, and a test can make a chosen one fail. install_xms must run before callers can
 * find the driver.
 */
#include "sim/xms_driver.h"

#include <string.h>

#include <algorithm>
#include <map>

#include "sim/cpu.h"
#include "sim/interrupts.h"
#include "sim/machine.h"
#include "sim/memory.h"

namespace sim {
namespace {

constexpr uint16_t ENTRY_OFFSET = 0x0010;
constexpr uint16_t MULTIPLEX_OFFSET = 0x0020;
constexpr uint8_t MULTIPLEX_VECTOR = 0x2F;
constexpr uint16_t INSTALLED_CHECK = 0x4300;
constexpr uint16_t GET_ENTRY = 0x4310;
constexpr uint8_t INSTALLED = 0x80;
constexpr uint32_t KB = 1024;

struct xms_state {
    uint16_t largest_kb = 0;
    uint16_t free_kb = 0;
    far_address previous_multiplex = 0;
    // -1 means no fault is due, 0 makes the next move fail, and a positive count is the moves
    // still to go before that.
    int64_t moves_before_fault = -1;
    std::map<uint16_t, std::vector<uint8_t>> blocks;
    std::vector<xms_move_call> moves;
};

xms_state& state()
{
    static xms_state s;
    return s;
}

// Where one end of a move lies, or null when the length does not fit.
uint8_t* move_end(uint16_t handle, uint32_t offset, uint32_t length, bool* handle_ok)
{
    if (handle == 0) {
        *handle_ok = true;
        // Handle 0 means conventional memory, with the offset a segment:offset pair: 12340010h is
        // 1234:0010.
        const uint32_t at = linear(uint16_t(offset >> 16), uint16_t(offset));
        return at + length <= MEMORY_BYTES ? memory() + at : nullptr;
    }
    const auto it = state().blocks.find(handle);
    *handle_ok = it != state().blocks.end();
    // Comparing with size minus offset cannot wrap, since offset is checked first: in a 1024-byte
    // block, offset 1000 leaves room for 24 bytes.
    if (!*handle_ok || offset > it->second.size() || length > it->second.size() - offset)
        return nullptr;
    return it->second.data() + offset;
}

uint8_t move(uint16_t ds, uint16_t si)
{
    xms_move_call c{};
    c.length = peek32(ds, si);
    c.source_handle = peek16(ds, uint16_t(si + 4));
    c.source_offset = peek32(ds, uint16_t(si + 6));
    c.destination_handle = peek16(ds, uint16_t(si + 10));
    c.destination_offset = peek32(ds, uint16_t(si + 12));
    c.interrupts_enabled = interrupts_enabled();
    bool source_ok = false, destination_ok = false;
    uint8_t* from = move_end(c.source_handle, c.source_offset, c.length, &source_ok);
    uint8_t* to = move_end(c.destination_handle, c.destination_offset, c.length, &destination_ok);
    // A due fault outranks any error in the request, then disarms itself so that later moves are
    // judged on their own.
    if (state().moves_before_fault == 0) {
        state().moves_before_fault = -1;
        c.error = XMS_PARITY_ERROR;
    } else {
        if (state().moves_before_fault > 0)
            --state().moves_before_fault;
        // The first test that holds decides the error, so a bad handle is reported before an odd
        // length, and that before a bad offset.
        c.error = !source_ok          ? XMS_INVALID_SOURCE_HANDLE
                  : !destination_ok   ? XMS_INVALID_DESTINATION_HANDLE
                  : c.length % 2 != 0 ? XMS_INVALID_LENGTH
                  : from == nullptr   ? XMS_INVALID_SOURCE_OFFSET
                  : to == nullptr     ? XMS_INVALID_DESTINATION_OFFSET
                                      : 0;
    }
    // memmove, because both ends may lie in the same block and overlap.
    if (c.error == 0)
        memmove(to, from, c.length);
    state().moves.push_back(c);
    return c.error;
}

// The far-called entry.
void xms_entry_point(int16_t)
{
    registers& r = regs();
    uint8_t error = 0;
    switch (r.ah()) {
    case 0x08:
        // The largest block cannot exceed what is left: with 1000 and 300 set, AX and DX both get
        // 300.
        r.ax = std::min(state().largest_kb, state().free_kb);
        r.dx = state().free_kb;
        r.bx &= 0xFF00;
        return;
    case 0x09: {
        if (r.dx > std::min(state().largest_kb, state().free_kb)) {
            error = XMS_BLOCK_NOT_FOUND;
            break;
        }
        // Handles start at 1, since 0 stands for conventional memory in a move; freed numbers are
        // used again.
        uint16_t handle = 1;
        while (state().blocks.count(handle) != 0)
            ++handle;
        state().blocks[handle].assign(size_t(r.dx) * KB, 0);
        state().free_kb = uint16_t(state().free_kb - r.dx);
        r.dx = handle;
        r.ax = 1;
        return;
    }
    case 0x0A: {
        const auto it = state().blocks.find(r.dx);
        if (it == state().blocks.end()) {
            error = XMS_INVALID_HANDLE;
            break;
        }
        state().free_kb = uint16_t(state().free_kb + it->second.size() / KB);
        state().blocks.erase(it);
        r.ax = 1;
        return;
    }
    case 0x0B:
        error = move(r.ds, r.si);
        if (error == 0) {
            r.ax = 1;
            return;
        }
        break;
    default:
        error = 0x80;                                 // function not implemented
        break;
    }
    r.ax = 0;
    r.bx = uint16_t((r.bx & 0xFF00) | error);
}

// INT 2Fh, ahead of whatever was there.
void xms_multiplex(int16_t)
{
    registers& r = regs();
    if (r.ax == INSTALLED_CHECK) {
        r.set_al(INSTALLED);
    } else if (r.ax == GET_ENTRY) {
        r.es = XMS_DRIVER_SEGMENT;
        r.bx = ENTRY_OFFSET;
    } else {
        call_as_interrupt(state().previous_multiplex);
    }
}

void reset_xms() { state() = xms_state{}; }
// Registers the reset hook during static initialisation; the comma expression only gives the
// constant a value.
const bool xms_hooked = (add_reset_hook(&reset_xms), true);

} // namespace

void install_xms(uint16_t largest_block_kb, uint16_t free_kb)
{
    state().largest_kb = largest_block_kb;
    state().free_kb = free_kb;
    register_host_handler_at(xms_entry(), &xms_entry_point, 0);
    const far_address multiplex = make_far(XMS_DRIVER_SEGMENT, MULTIPLEX_OFFSET);
    register_host_handler_at(multiplex, &xms_multiplex, 0);
    // Saved before the vector is replaced, or the chain would lead back to this driver.
    state().previous_multiplex = vector(MULTIPLEX_VECTOR);
    set_vector(MULTIPLEX_VECTOR, multiplex);
}

far_address xms_entry() { return make_far(XMS_DRIVER_SEGMENT, ENTRY_OFFSET); }
void fail_xms_move_after(uint32_t good) { state().moves_before_fault = good; }
const std::vector<xms_move_call>& xms_moves() { return state().moves; }
void clear_xms_moves() { state().moves.clear(); }
uint16_t xms_handles_open() { return uint16_t(state().blocks.size()); }

const std::vector<uint8_t>& xms_block(uint16_t handle)
{
    static const std::vector<uint8_t> none;
    const auto it = state().blocks.find(handle);
    return it == state().blocks.end() ? none : it->second;
}

} // namespace sim
