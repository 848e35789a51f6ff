/*
 * Merges new line settings into those in force, taking only arguments other than -1, which lets
 * set_line() change the rate alone.
 */
#include "dialer/serial/rs232.h"
#include "rt/string.h"

void port_settings::update(int32_t baud_, int16_t parity_, int16_t word_length_, int16_t stop_bits_,
                           int16_t dtr_, int16_t rts_, int16_t xon_xoff_, int16_t rts_cts_,
                           int16_t dtr_dsr_)
{
    if (baud_ != -1) baud = baud_;
    // The mask keeps the argument valid for toupper() even if a negative char was widened.
    if (parity_ != -1) parity = char(rt::toupper(parity_ & 0xFF));
    if (word_length_ != -1) word_length = word_length_;
    if (stop_bits_ != -1) stop_bits = stop_bits_;
    if (dtr_ != -1) dtr = dtr_;
    if (rts_ != -1) rts = rts_;
    if (xon_xoff_ != -1) xon_xoff = xon_xoff_;
    if (rts_cts_ != -1) rts_cts = rts_cts_;
    if (dtr_dsr_ != -1) dtr_dsr = dtr_dsr_;
}
