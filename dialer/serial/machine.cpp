#include "dialer/serial/machine.h"
#include "dialer/platform/dos_services.h"

// Feature information byte 1, bit 1: the machine has a Micro Channel bus.
static constexpr int16_t FEATURE_MICRO_CHANNEL = 0x02;

int16_t is_micro_channel()
{
    int16_t features = platform::system_feature_byte1();
    return features >= 0 && (features & FEATURE_MICRO_CHANNEL) ? 1 : 0;
}
