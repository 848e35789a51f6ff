#include "sim/vectors.h"

#include <stddef.h>
#include <vector>

#include "sim/machine_parts.h"

namespace sim {
namespace {

// Each BIOS vector its own address, four bytes apart, in the BIOS ROM.
constexpr uint16_t BIOS_HANDLERS_OFFSET = 0xE000;
constexpr uint16_t HOST_HANDLERS_OFFSET = 0x0100;
constexpr uint16_t HOST_HANDLER_SPACING = 0x10;

far_address table[VECTOR_COUNT];

struct registered { host_handler fn; int16_t argument; };

std::vector<registered>& registry()
{
    static std::vector<registered> r;
    return r;
}

// The registry index for a host address, or -1.
long host_index(far_address address)
{
    if (far_segment(address) != HOST_CODE_SEGMENT || far_offset(address) < HOST_HANDLERS_OFFSET)
        return -1;
    const uint16_t distance = uint16_t(far_offset(address) - HOST_HANDLERS_OFFSET);
    if (distance % HOST_HANDLER_SPACING != 0)
        return -1;
    const long index = distance / HOST_HANDLER_SPACING;
    return index < long(registry().size()) ? index : -1;
}

} // namespace

far_address vector(uint8_t number) { return table[number]; }
void set_vector(uint8_t number, far_address address) { table[number] = address; }

far_address bios_vector(uint8_t number)
{
    return make_far(BIOS_SEGMENT, uint16_t(BIOS_HANDLERS_OFFSET + number * 4));
}

far_address register_host_handler(host_handler fn, int16_t argument)
{
    auto& r = registry();
    size_t index = 0;
    while (index < r.size() && !(r[index].fn == fn && r[index].argument == argument))
        ++index;
    if (index == r.size())
        r.push_back(registered{fn, argument});
    return make_far(HOST_CODE_SEGMENT, uint16_t(HOST_HANDLERS_OFFSET + index * HOST_HANDLER_SPACING));
}

bool run_host_handler(far_address address)
{
    const long index = host_index(address);
    if (index < 0)
        return false;
    const registered handler = registry()[size_t(index)];
    handler.fn(handler.argument);
    return true;
}

bool is_host_handler(far_address address) { return host_index(address) >= 0; }

namespace parts {

void reset_vectors()
{
    for (int n = 0; n < VECTOR_COUNT; ++n)
        table[n] = bios_vector(uint8_t(n));
}

} // namespace parts
} // namespace sim
