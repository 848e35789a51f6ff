// Letting what is queued for the line leave before the line changes: a
// hang-up, a new speed, or the end of the program, which closes the port.
#pragma once

class RS232;

// Waits until the transmit queue is empty and its last bytes have left the
// UART, for at most the time that the queue needs at the port's speed and a
// second more (flow control may hold the line). Calls idle on every pass.
void drain_transmit(RS232& port);
