// Modem: drives a Hayes-compatible modem over an RS232 port. Every
// operation writes its command, then reads the modem's reply line by line
// until a reply it knows arrives, its time is up, or a key is pressed. Time
// limits are measured on clock_ms and still end when they span midnight.
//
// Bytes come off the line in bulk: each take moves everything waiting in
// the port's receive queue into the read-ahead, and replies are read from
// there. A reply's bytes are shown (show_received) in one write as the read
// goes on: when it must wait for more, and when the line is complete. What
// a take brought in beyond a reply stays for the next read; the main loop's
// poll shows it. The script's polls also keep what they show for its next
// read, so a WAITFORSTRING sees what came between the script's lines.
#pragma once
#include <stdint.h>

#include "dialer/modem/modem_table.h"
#include "dialer/serial/rs232.h"

constexpr int16_t MODEM_SUCCESS = 0;
constexpr int16_t MODEM_NO_RESPONSE = -100;
constexpr int16_t MODEM_NO_CONNECTION = -101;
constexpr int16_t MODEM_DISCONNECT_FAILED = -102;
constexpr int16_t MODEM_USER_ABORT = -103;

// Reply lines hold at most 80 bytes.
constexpr int16_t MODEM_LINE_SIZE = 81;

// Bytes the read-ahead holds. Above it the oldest, already shown, go.
constexpr uint16_t MODEM_READ_AHEAD_SIZE = 512;

// The PC's UART runs at its 115200 bit/s clock divided by a whole number:
// an INITBAUD outside 1 to 115200 has no divisor, and the line runs at the
// fallback instead.
constexpr int32_t MODEM_HIGHEST_BAUD = 115200;
constexpr int32_t MODEM_FALLBACK_BAUD = 9600;

class Modem {
public:
    // Sends nothing and leaves the port alone. With script_mode set, reads the
    // modem definition at the head of the open script_file first, and opens
    // the script again from its start unless the definition ended with an
    // end marker.
    Modem(RS232* port, const char* modem_name, const char* script_name);

    // Called through the virtual table by every operation below.
    // Received bytes to standard output as they came, in one write.
    virtual void show_received(const char* bytes, uint16_t n);
    virtual int16_t check_abort();              // a key waiting: consumed, MODEM_USER_ABORT
    virtual void show_status();                 // the status report to standard output

    int16_t initialize();                       // 0, MODEM_NO_RESPONSE or MODEM_USER_ABORT
    // Before the initialisation: a call that an earlier program left up.
    // With carrier detect off, sends nothing and gives false. With it on,
    // the Hayes escape tells a call from a modem in command state that
    // holds carrier detect on (&C0): a modem in a call answers OK and holds
    // the call, one in command state takes "+++" as no command. After the
    // OK, ATO takes the modem back to the call and the result is true: the
    // modem is then not to be initialised, which would go to the remote.
    bool resume_call();
    // A call is up: carrier detect is on, and the modem is in a call that
    // resume_call found or a CONNECT brought, not hung up or initialised
    // since. Carrier alone may be a modem that holds it on (&C0).
    bool call_up();
    int16_t dial(const char* number);           // ATDT or ATDP and the number unchanged
    int16_t auto_answer();                      // ATS0=1
    int16_t answer();                           // ATA
    // 0 once the modem confirmed and, where the port reports carrier, the
    // carrier is gone; else MODEM_DISCONNECT_FAILED (and hang_up_at_end set).
    int16_t hangup();
    int16_t end_auto_answer();                  // ATS0=0, then rara_for_ok
    int16_t command(const char* text);          // the text and CR, then rara_for_ok
    int16_t read_register(int16_t n);           // the value, MODEM_NO_RESPONSE, or an abort
    // The awaited text (a pointer into line) once a reply line begins with
    // it; "<ERR>" after the time-out or a key.
    const char* rara_for_string(const char* line);
    static const char* result_text(int16_t code);

    // One reply line: bytes up to and including LF, at most size - 1 of
    // them, ended early by 500 ms without a byte. Returns the count stored.
    int16_t read_reply(char* buffer, int16_t size);
    // The next received byte: from the read-ahead, else from a take, waiting
    // up to timeout ms for one to come; a negative port code when none did.
    int16_t next_byte(int32_t timeout);
    // The polls of the main loop and of the script: takes what waits on the
    // line and shows what the read-ahead holds, NUL bytes left out. With
    // keep, the bytes stay, so that the script's next WAITFORSTRING sees
    // everything that came since its last read; without, they are let go.
    void poll_line(bool keep);
    int16_t rara_for_ok();                      // a line beginning "OK" within 2000 ms
    int16_t rara_for_connect();                 // CONNECT, a fail item or RING
    static bool line_has(const char* line, const char* list);

    RS232* port;                    // not owned
    modem_definition* definition;   // a row of modem_table; not owned
    int32_t connect_baud;           // from the last CONNECT; 0 or less: none
    int16_t protocol_on;            // the last attempt showed a protocol item
    int16_t compressing;            // the last attempt showed a compression item
    int32_t carrier_timeout;        // ms; rara_for_string waits three times it
    int16_t tone_dial;              // 1 tone, 0 pulse (PULSE)
    // A call wait ended with a call answered while S0 was 1; the modem could
    // take no command then, so the hang-up of that call sets S0 back to 0.
    int16_t auto_answer_left_on;
    // The last wait for a connection ended at a RING, answered with ATA:
    // the call may still come up. Cleared by the next wait and a hang-up.
    int16_t answering_ring;
    // The modem is in a call (see call_up): set by resume_call and CONNECT,
    // cleared by a successful initialisation or hang-up.
    int16_t in_call;

private:
    // Carrier detect off, or not reported by the port, within a short wait.
    bool carrier_gone();
    // The speed that initialize and hangup set: INITBAUD, or the fallback in
    // place of one out of reach, which is said once on standard error.
    int32_t init_speed();
    void write(const char* text);
    // After CONNECT: the speed it gives (or INITBAUD, with LOCKBAUD 1).
    void take_connect(const char* connect);
    void pause(int32_t ms);
    // Moves what waits in the receive queue behind the read-ahead's bytes.
    // Returns the count.
    uint16_t take_waiting();
    // Shows what reads took from the read-ahead that was not shown before.
    void show_consumed();
    // Shows the read-ahead's bytes not shown yet, NULs left out.
    void show_held();
    // Before a command: what the read-ahead holds belongs to no reply the
    // command waits for; it is shown if it was not, and let go.
    void let_go_of_read_ahead();

    // Read-ahead: received bytes from ahead_start_ to ahead_end_ wait to be
    // read; those before ahead_shown_ are on the screen already.
    // +1: read_buffer's NUL, the NUL behind the bytes that show_held puts;
    // +3 more: its scan reads whole words.
    char read_ahead_[MODEM_READ_AHEAD_SIZE + 4];
    uint16_t ahead_start_ = 0;
    uint16_t ahead_end_ = 0;
    uint16_t ahead_shown_ = 0;
    int16_t init_baud_told_ = 0;
};
