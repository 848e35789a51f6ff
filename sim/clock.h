// Simulated time. It moves only when the program waits or polls: every
// platform call that a real program would spend time in advances it a little,
// and pauses advance it by their length. Devices hear of every advance.
#pragma once
#include <stdint.h>

namespace sim {

uint64_t now_us();
void advance_us(uint64_t us);           // runs due events and listeners
inline void advance_ms(uint64_t ms) { advance_us(ms * 1000); }

// Time of day at simulation start; default 12:00:00.00.
void set_time_of_day(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths = 0);
// How the DOS clock behaves past midnight: a real PC starts again at
// 00:00:00, DOSBox goes on counting to 24:00:00 and beyond.
enum class midnight { WRAPS, RUNS_ON };
void set_midnight_behaviour(midnight m);
void set_date(uint16_t year, uint8_t month, uint8_t day);

// Listeners are told after each advance (devices, the UART model, peers).
using time_listener = void (*)(void* context, uint64_t now_us);
void add_time_listener(time_listener fn, void* context);
void remove_time_listener(time_listener fn, void* context);

} // namespace sim
