// Modem: what it shows on the screen and how a key breaks off a wait.
#include "dialer/modem/modem.h"

#include "dialer/platform/console.h"
#include "rt/stdio.h"

// Unchanged even with standard output redirected: a captured session holds
// what the line delivered, CR LF as CR LF.
void Modem::show_received(const char* bytes, uint16_t n) {
    rt::write_unchanged(bytes, n, rt::out);
    rt::fflush(rt::out);
}

int16_t Modem::check_abort() {
    if (!rt::con::key_waiting()) return 0;
    // An extended key comes as 0 and its scan code: both are the one key.
    if (rt::con::read_key() == 0) rt::con::read_key();
    return MODEM_USER_ABORT;
}

namespace {

void status_line(const char* label, const char* value) { rt::printf("%s%s\n", label, value); }

const char* yes_no(int16_t on) { return on ? "Y" : "N"; }

} // namespace

void Modem::show_status() {
    char number[16];
    rt::printf("\nModem Status:\n\n");
    status_line("Modem Name:           ", definition->name);
    status_line("Init string:          ", definition->init);
    status_line("Fail strings:         ", definition->fail);
    status_line("Compression strings:  ", definition->compress);
    status_line("Protocol strings:     ", definition->protocol);
    rt::snprintf(number, sizeof number, "%ld", long(definition->init_baud));
    status_line("Initial baud rate:    ", number);
    status_line("Baud rate locked:     ", yes_no(definition->lock_baud));
    status_line("Hardware handshaking: ", yes_no(definition->handshake));
    status_line("Dialing method:       ", tone_dial ? "Tone" : "Pulse");
    rt::snprintf(number, sizeof number, "%ld", long(carrier_timeout));
    status_line("Carrier timeout:      ", number);
    status_line("Connected:            ", yes_no(port->carrier()));
    if (!port->carrier()) return;
    rt::snprintf(number, sizeof number, "%ld", long(connect_baud));
    status_line("Local baud rate:      ", connect_baud > 0 ? number : "Not connected");
    status_line("Compressing:          ", yes_no(compressing));
    status_line("Protocol:             ", protocol_on ? "Y" : "Not connected");
}
