// The resident state: the variables of the loader's data segment that the
// resident part uses (the initialisation's own are in loader/init_state.cpp).
#include "loader/resident_state.h"

namespace loader {

extern "C" {
uint16_t popup_active = 1;          // no pop-up before the loader is resident
uint16_t psp_segment;
char swap_path[90];
uint16_t ems_frame;
uint16_t ems_handle;
far_address xms_entry;
uint16_t xms_handle;
xms_move_record xms_move;
uint16_t swap_handle;
uint16_t image_paras;
uint16_t foreground_paras;
uint16_t region_base;
uint16_t registered;
uint16_t unload_requested;
uint16_t hotkey_pending;
uint16_t swap_error;
registration_block registration;
far_address indos_flag;
far_address loader_dta;
uint16_t mouse_irq_vector;
uint16_t mouse_segment;
uint16_t disk_busy;
uint16_t video_busy;
far_address saved_stack;
uint16_t saved_psp;
far_address saved_dta;
uint16_t saved_break;
uint16_t full_block_paras;
uint16_t saved_mcb_paras;
uint16_t registration_open;
uint16_t critical_error_answer;
uint16_t mouse_state_bytes;
far_address old_int08, old_int09, old_int10, old_int13, old_int28, old_int2f;
far_address critical_error_routine, mouse_irq_stub_routine;
}

} // namespace loader
