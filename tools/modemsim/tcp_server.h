// The simulated modem served over loopback TCP as the peer of DOSBox's
// nullmodem COM port (`serial1=nullmodem server:127.0.0.1 port:N`), or of
// QEMU's raw serial socket (`-serial tcp:127.0.0.1:N`).
#pragma once
#include "scenario.h"

#include <stdint.h>
#include <string>

namespace modemsim {

struct tcp_options {
    uint16_t port = 0;             // 0: the system picks one
    std::string log_path;          // empty: no log
    bool once = false;             // end when the first connection closes
    uint32_t idle_timeout_s = 300; // end after this long without traffic and
                                   // with nothing scheduled in the modem
    bool raw = false;              // plain bytes both ways (QEMU), no nullmodem
                                   // escapes; output paced at line_rate
    uint32_t line_rate = 2400;     // bit/s of the raw line
};

// Listens on 127.0.0.1, writes the port number and a newline to standard
// output as soon as it listens, then serves one connection at a time, each
// with a freshly powered-on modem. Returns the exit status: 0 after --once
// or the idle timeout or a signal, 1 when the socket or the log fails.
int serve_modem(const scenario& world, const tcp_options& options);

} // namespace modemsim
