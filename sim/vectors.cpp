/*
 * Reads and writes the interrupt vector table in simulated memory, and maps far addresses to the
 * host functions that stand behind them. Functions live in two stores: a list whose position gives
 * the address, and a map keyed by an address the caller chose. Lookup tries the map first, so a
 * chosen address wins over a computed one.
 */
#include "sim/vectors.h"

#include <stddef.h>
#include <map>
#include <vector>

#include "sim/machine_parts.h"
#include "sim/memory.h"

namespace sim {
namespace {

// Each BIOS vector its own address, four bytes apart, in the BIOS ROM.
constexpr uint16_t BIOS_HANDLERS_OFFSET = 0xE000;
constexpr uint16_t HOST_HANDLERS_OFFSET = 0x0100;
constexpr uint16_t HOST_HANDLER_SPACING = 0x10;
constexpr uint16_t VECTOR_BYTES = 4;

struct registered { host_handler fn; int16_t argument; };

std::vector<registered>& registry()
{
    // Built on first use, so that static initialisers in other files can register handlers.
    static std::vector<registered> r;
    return r;
}

std::map<far_address, registered>& placed()
{
    static std::map<far_address, registered> p;
    return p;
}

// The registry index for a host address, or -1.
long host_index(far_address address)
{
    if (far_segment(address) != HOST_CODE_SEGMENT || far_offset(address) < HOST_HANDLERS_OFFSET)
        return -1;
    // Offset 0120h is distance 20h, hence index 2; 0125h falls between two slots and is no
    // handler.
    const uint16_t distance = uint16_t(far_offset(address) - HOST_HANDLERS_OFFSET);
    if (distance % HOST_HANDLER_SPACING != 0)
        return -1;
    const long index = distance / HOST_HANDLER_SPACING;
    return index < long(registry().size()) ? index : -1;
}

const registered* find(far_address address)
{
    const auto it = placed().find(address);
    if (it != placed().end())
        return &it->second;
    const long index = host_index(address);
    return index < 0 ? nullptr : &registry()[size_t(index)];
}

} // namespace

far_address vector(uint8_t number) { return peek32(0, uint16_t(number * VECTOR_BYTES)); }
void set_vector(uint8_t number, far_address address) { poke32(0, uint16_t(number * VECTOR_BYTES), address); }

far_address bios_vector(uint8_t number)
{
    return make_far(BIOS_SEGMENT, uint16_t(BIOS_HANDLERS_OFFSET + number * VECTOR_BYTES));
}

far_address register_host_handler(host_handler fn, int16_t argument)
{
    auto& r = registry();
    size_t index = 0;
    while (index < r.size() && !(r[index].fn == fn && r[index].argument == argument))
        ++index;
    if (index == r.size())
        r.push_back(registered{fn, argument});
    // The index fixes the address, so entries must be neither removed nor reordered.
    return make_far(HOST_CODE_SEGMENT, uint16_t(HOST_HANDLERS_OFFSET + index * HOST_HANDLER_SPACING));
}

void register_host_handler_at(far_address address, host_handler fn, int16_t argument)
{
    placed()[address] = registered{fn, argument};
}

bool run_host_handler(far_address address)
{
    const registered* found = find(address);
    if (found == nullptr)
        return false;
    // Copied, because the function may itself register handlers, and a growing vector would leave
    // the pointer dangling.
    const registered handler = *found;
    handler.fn(handler.argument);
    return true;
}

bool is_host_handler(far_address address) { return find(address) != nullptr; }

namespace parts {

void reset_vectors()
{
    for (int n = 0; n < VECTOR_COUNT; ++n) {
        set_vector(uint8_t(n), bios_vector(uint8_t(n)));
        // Vector 21h points at F000:E084, and the IRET takes one byte of that four-byte slot.
        poke8(BIOS_SEGMENT, uint16_t(BIOS_HANDLERS_OFFSET + n * VECTOR_BYTES), IRET_OPCODE);
    }
}

} // namespace parts
} // namespace sim
