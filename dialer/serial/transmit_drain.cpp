#include "dialer/serial/transmit_drain.h"

#include "dialer/serial/clock_ms.h"
#include "dialer/serial/rs232.h"
#include "dialer/serial/uart_registers.h"

namespace {

// A byte on the line takes ten bit times. When the queue is empty, the
// shift register and a 16550's transmit FIFO, which the service fills in
// bursts, may still hold that many.
constexpr int32_t BITS_PER_BYTE = 10;
constexpr int32_t BYTES_IN_THE_UART = 1 + UART_FIFO_SIZE;
constexpr int32_t DRAIN_MARGIN_MS = 1000;
// clock_ms moves in steps of a timer tick: a reading that went on by this
// much more than a wait's length is sure to have seen all of it.
constexpr int32_t CLOCK_STEP_MS = 55;
constexpr int32_t SLOWEST_BAUD = 300;

} // namespace

void drain_transmit(RS232& port)
{
    int16_t queued = port.tx_used();
    if (queued < 0)
        queued = 0;
    int32_t baud = port.current.baud < SLOWEST_BAUD ? SLOWEST_BAUD : port.current.baud;
    int32_t byte_ms = BITS_PER_BYTE * 1000 / baud + 1;
    int32_t limit = (queued + BYTES_IN_THE_UART) * byte_ms + DRAIN_MARGIN_MS;
    int32_t start = clock_ms();
    while (port.tx_used() > 0 && clock_elapsed_ms(start) < limit)
        port.idle();
    // The last bytes leave the UART itself.
    int32_t emptied = clock_ms();
    while (clock_elapsed_ms(emptied) < BYTES_IN_THE_UART * byte_ms + CLOCK_STEP_MS)
        port.idle();
}
