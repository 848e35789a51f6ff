/*
 * Answers INT 67h as an expanded memory driver, with page contents in host vectors and the page
 * frame in simulated memory. ems_interrupt dispatches on AH, puts the resulting status back in AH
 * and records the call. Programs write to a mapped page through the frame, so its vector can be
 * out of date until map replaces the page or write_back_frame copies it. install_ems sets the page
 * total and the vector and has to run before a program looks for the driver; the reset hook clears
 * the state.
 */
#include "sim/ems_driver.h"

#include <string.h>

#include <map>

#include "sim/cpu.h"
#include "sim/interrupts.h"
#include "sim/machine.h"
#include "sim/memory.h"
#include "sim/vectors.h"

namespace sim {
namespace {

constexpr uint16_t HANDLER_OFFSET = 0x0100;
constexpr uint16_t DEVICE_ATTRIBUTE_CHARACTER = 0x8000;
constexpr uint16_t UNMAP = 0xFFFF;
constexpr uint8_t EMS_VERSION_4_0 = 0x40;
const char DEVICE_NAME[] = "EMMXXXX0";

struct mapping { bool used; uint16_t handle, page; };

struct ems_state {
    uint16_t total = 0;
    uint16_t first_handle = 1;
    uint8_t status = EMS_OK;
    // -1 means no planned failure; 64 bits hold that beside the whole uint32_t range
    // fail_ems_map_after accepts.
    int64_t map_calls_before_fault = -1;
    std::map<uint16_t, std::vector<uint8_t>> handles;     // the pages of each handle, back to back
    std::map<uint16_t, std::vector<mapping>> saved_maps;
    mapping frame[EMS_PHYSICAL_PAGES] = {};
    std::vector<ems_call_record> calls;
};

ems_state& state()
{
    static ems_state s;
    return s;
}

// The [] would add an unknown handle to the map, so callers check that it exists first.
uint16_t pages_of(uint16_t handle) { return uint16_t(state().handles[handle].size() / EMS_PAGE_BYTES); }

uint16_t pages_used()
{
    uint32_t used = 0;
    for (const auto& h : state().handles)
        used += uint32_t(h.second.size() / EMS_PAGE_BYTES);
    return uint16_t(used);
}

// The four pages start at 0000h, 4000h, 8000h and C000h and fill the segment.
uint8_t* frame_page(uint16_t physical) { return memory_at(EMS_FRAME_SEGMENT, uint16_t(physical * EMS_PAGE_BYTES)); }

uint8_t* page_store(const mapping& m) { return state().handles[m.handle].data() + m.page * EMS_PAGE_BYTES; }

// The frame's bytes back into the pages mapped there.
void write_back_frame()
{
    for (uint16_t p = 0; p < EMS_PHYSICAL_PAGES; ++p)
        if (state().frame[p].used)
            memcpy(page_store(state().frame[p]), frame_page(p), EMS_PAGE_BYTES);
}

// Storing comes before fetching: mapping the page that is already there first saves the program's
// writes and then reads them back.
void map(uint16_t physical, const mapping& m)
{
    mapping& slot = state().frame[physical];
    if (slot.used)
        memcpy(page_store(slot), frame_page(physical), EMS_PAGE_BYTES);
    slot = m;
    if (slot.used)
        memcpy(frame_page(physical), page_store(slot), EMS_PAGE_BYTES);
}

uint8_t map_call(const registers& r)
{
    // The countdown comes before the checks, so refused calls count too. After
    // fail_ems_map_after(2), two calls bring it to 0 and the third fails, once.
    if (state().map_calls_before_fault == 0) {
        state().map_calls_before_fault = -1;
        return EMS_SOFTWARE_MALFUNCTION;
    }
    if (state().map_calls_before_fault > 0)
        --state().map_calls_before_fault;
    if (r.al() >= EMS_PHYSICAL_PAGES)
        return EMS_PHYSICAL_PAGE_OUT_OF_RANGE;
    if (state().handles.count(r.dx) == 0)
        return EMS_INVALID_HANDLE;
    if (r.bx == UNMAP) {
        map(r.al(), mapping{false, 0, 0});
        return EMS_OK;
    }
    if (r.bx >= pages_of(r.dx))
        return EMS_LOGICAL_PAGE_OUT_OF_RANGE;
    map(r.al(), mapping{true, r.dx, r.bx});
    return EMS_OK;
}

uint8_t allocate(registers& r)
{
    if (r.bx == 0)
        return EMS_ZERO_PAGES;
    if (r.bx > state().total)
        return EMS_NOT_ENOUGH_PAGES;
    // With 256 pages in total and 250 used, asking for 7 gives 88h; asking for 300 has already
    // given 87h.
    if (r.bx > state().total - pages_used())
        return EMS_NOT_ENOUGH_FREE_PAGES;
    // The lowest unused number from first_handle up, so a freed handle is given out again.
    uint16_t handle = state().first_handle;
    while (state().handles.count(handle) != 0)
        ++handle;
    state().handles[handle].assign(size_t(r.bx) * EMS_PAGE_BYTES, 0);
    r.dx = handle;
    return EMS_OK;
}

uint8_t deallocate(const registers& r)
{
    if (state().handles.count(r.dx) == 0)
        return EMS_INVALID_HANDLE;
    if (state().saved_maps.count(r.dx) != 0)
        return EMS_MAP_SAVED;
    // Nothing is written back, as the pages are about to go. A slot left in use would make the
    // next map store the frame into pages that no longer exist.
    for (mapping& m : state().frame)
        if (m.used && m.handle == r.dx)
            m.used = false;
    state().handles.erase(r.dx);
    return EMS_OK;
}

uint8_t save_map(const registers& r)
{
    if (state().handles.count(r.dx) == 0)
        return EMS_INVALID_HANDLE;
    if (state().saved_maps.count(r.dx) != 0)
        return EMS_MAP_ALREADY_SAVED;
    // Keeps which pages are mapped in the whole frame, whatever their handle, but not their
    // contents.
    state().saved_maps[r.dx].assign(state().frame, state().frame + EMS_PHYSICAL_PAGES);
    return EMS_OK;
}

uint8_t restore_map(const registers& r)
{
    if (state().handles.count(r.dx) == 0)
        return EMS_INVALID_HANDLE;
    const auto it = state().saved_maps.find(r.dx);
    if (it == state().saved_maps.end())
        return EMS_NO_MAP_SAVED;
    // A copy, because the erase destroys the vector the iterator refers to.
    const std::vector<mapping> saved = it->second;
    state().saved_maps.erase(it);
    for (uint16_t p = 0; p < EMS_PHYSICAL_PAGES; ++p)
        map(p, saved[p]);
    return EMS_OK;
}

// INT 67h.
void ems_interrupt(int16_t)
{
    registers& r = regs();
    // Handlers change BX and DX, and the record needs the values the caller passed.
    const registers in = r;
    uint8_t status = EMS_OK;
    switch (r.ah()) {
    case 0x40: status = state().status; break;
    case 0x41: r.bx = EMS_FRAME_SEGMENT; break;
    case 0x42: r.bx = uint16_t(state().total - pages_used()); r.dx = state().total; break;
    case 0x43: status = allocate(r); break;
    case 0x44: status = map_call(r); break;
    case 0x45: status = deallocate(r); break;
    case 0x46: r.set_al(EMS_VERSION_4_0); break;
    case 0x47: status = save_map(r); break;
    case 0x48: status = restore_map(r); break;
    default: status = 0x84; break;                   // function not defined
    }
    r.set_ah(status);
    state().calls.push_back(ems_call_record{in.ah(), in.al(), in.bx, in.dx, status, interrupts_enabled()});
}

void reset_ems() { state() = ems_state{}; }
// Initializing this constant at program start is what registers the reset.
const bool ems_hooked = (add_reset_hook(&reset_ems), true);

} // namespace

void install_ems(uint16_t total_pages, uint16_t first_handle)
{
    state().total = total_pages;
    state().first_handle = first_handle;
    poke32(EMS_DRIVER_SEGMENT, 0, 0xFFFFFFFF);
    poke16(EMS_DRIVER_SEGMENT, 4, DEVICE_ATTRIBUTE_CHARACTER);
    // Eight characters without the NUL. Programs commonly detect the driver by taking the segment
    // of vector 67h and comparing the name at offset 0Ah.
    memcpy(memory_at(EMS_DRIVER_SEGMENT, EMS_NAME_OFFSET), DEVICE_NAME, 8);
    const far_address handler = make_far(EMS_DRIVER_SEGMENT, HANDLER_OFFSET);
    register_host_handler_at(handler, &ems_interrupt, 0);
    set_vector(EMS_VECTOR, handler);
}

void set_ems_status(uint8_t status) { state().status = status; }
void fail_ems_map_after(uint32_t good) { state().map_calls_before_fault = good; }

const std::vector<ems_call_record>& ems_calls() { return state().calls; }

uint16_t ems_free_pages() { return uint16_t(state().total - pages_used()); }
uint16_t ems_handles_open() { return uint16_t(state().handles.size()); }

std::vector<uint8_t> ems_page(uint16_t handle, uint16_t logical_page)
{
    // Brings the mapped pages up to date first; the mapping itself stays as it is.
    write_back_frame();
    if (state().handles.count(handle) == 0 || logical_page >= pages_of(handle))
        return {};
    const uint8_t* page = state().handles[handle].data() + logical_page * EMS_PAGE_BYTES;
    return std::vector<uint8_t>(page, page + EMS_PAGE_BYTES);
}

} // namespace sim
