// The state only the initialisation reads (the switches and the drivers
// found): it is dropped with the initialisation code when the loader stays
// resident.
#include "loader/resident_state.h"

namespace loader {

extern "C" {
uint16_t xms_allowed = 1;
uint16_t ems_allowed = 1;
char ems_name[9];
uint16_t ems_usable;
uint16_t xms_present;
far_address old_int1b, old_int23, old_int24;
}

} // namespace loader
