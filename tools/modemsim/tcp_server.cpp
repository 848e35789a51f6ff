/*
 * Runs a modem simulation behind a loopback TCP socket, one client at a time. serve_modem sets up
 * signals, log and listener, then hands each accepted socket to serve_connection, which builds a
 * new modem and loops: wait briefly for input, advance the modem's clock, feed it the decoded
 * bytes and line states, then send what it produced. Times passed to the modem and the log are
 * milliseconds since the server started, so successive connections share one time scale. A signal
 * only sets a flag, which both loops test on each pass.
 */
#include "tcp_server.h"

#include "hayes_modem.h"
#include "nullmodem_codec.h"

#include <arpa/inet.h>
#include <chrono>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace modemsim {

namespace {

// The longest wait for input in one pass; incoming bytes end the wait sooner.
constexpr int POLL_STEP_MS = 5;   // the modem's clock resolution over TCP

// Written by the signal handler, hence the type. It is never cleared, so one signal ends both the
// session and the accept loop.
volatile sig_atomic_t stop_requested = 0;
void on_stop_signal(int) { stop_requested = 1; }

// Taken from the steady clock, so setting the system time neither jumps the modem's timers nor
// trips the idle timeouts. Only differences between two readings mean anything.
uint64_t monotonic_ms() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Every byte each way, with the time since the server started.
class byte_log {
public:
    // An empty path counts as success and leaves file_ null, which turns note and bytes into
    // no-ops; callers need not check whether logging is on.
    bool open(const std::string& path) {
        if (path.empty()) return true;
        file_ = fopen(path.c_str(), "w");
        return file_ != nullptr;
    }
    ~byte_log() {
        if (file_) fclose(file_);
    }
    // 12345 ms is printed as 12.345, padded on the left so that the columns line up.
    void note(uint64_t ms, const char* what, const std::string& text) {
        if (!file_) return;
        fprintf(file_, "%7llu.%03llu %s %s\n", static_cast<unsigned long long>(ms / 1000),
                static_cast<unsigned long long>(ms % 1000), what, text.c_str());
        // Flushed line by line, so the log can be followed live and is complete up to the last
        // entry if the process is killed.
        fflush(file_);
    }
    // Writes the bytes as one line of printable text. The backslash itself is doubled, so a real
    // one cannot be confused with an escape; byte 27 appears as \x1B, which with its terminator
    // just fills the five chars of hex.
    void bytes(uint64_t ms, const char* direction, const std::string& data) {
        if (!file_ || data.empty()) return;
        std::string shown;
        for (char ch : data) {
            uint8_t c = static_cast<uint8_t>(ch);
            char hex[5];
            if (c == '\r') shown += "\\r";
            else if (c == '\n') shown += "\\n";
            else if (c == '\\') shown += "\\\\";
            else if (c >= 32 && c < 127) shown += static_cast<char>(c);
            else {
                snprintf(hex, sizeof hex, "\\x%02X", c);
                shown += hex;
            }
        }
        note(ms, direction, shown);
    }

private:
    FILE* file_ = nullptr;
};

// send may take only part of the data, so this repeats from the first unsent byte until all is
// gone. An interrupted call is retried; any other failure returns false, and the callers treat
// that as a closed connection.
bool send_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// CLOSED lets the server wait for the next client unless options.once is set; IDLE and STOPPED end
// the server.
enum class session_end { CLOSED, IDLE, STOPPED };

// One DOSBox connection with a freshly powered-on modem.
session_end serve_connection(int fd, const scenario& world, const tcp_options& options,
                             uint64_t start_ms, byte_log& log) {
    uint64_t now = monotonic_ms() - start_ms;
    hayes_modem modem(world, now);
    std::string to_dte;
    // Output is only collected here and goes out once per pass, so everything the modem says in
    // one pass is encoded and logged as one piece.
    modem.set_output([&](const std::string& bytes) { to_dte += bytes; });
    nullmodem_decoder decoder;
    std::vector<nullmodem_decoder::item> items;
    // The idle timeout counts from the last byte either way or the last
    // moment the modem still had something scheduled: a ring-in, a dial
    // result, a greeting or a hang-up long after the last byte still comes.
    uint64_t quiet_since = now;
    bool cd = modem.cd(), ri = modem.ri();

    // The modem is powered: CTS and DSR on (DOSBox starts them off).
    if (world.powered && !send_all(fd, nullmodem_encode_lines(true, true))) return session_end::CLOSED;
    log.note(now, "lines>", world.powered ? "CTS=1 DSR=1" : "modem powered off");

    for (;;) {
        if (stop_requested) return session_end::STOPPED;
        pollfd p = {fd, POLLIN, 0};
        int ready = poll(&p, 1, POLL_STEP_MS);
        if (ready < 0 && errno != EINTR) return session_end::CLOSED;
        now = monotonic_ms() - start_ms;
        // Before the input is handled, so that events already due happen first and the new bytes
        // meet a modem whose clock is current.
        modem.advance_to(now);
        if (ready > 0) {
            uint8_t buf[512];
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            // Zero means the peer has closed its end.
            if (n <= 0) return session_end::CLOSED;
            quiet_since = now;
            items.clear();
            decoder.feed(buf, static_cast<size_t>(n), items);
            std::string data;
            for (const auto& it : items) {
                if (!it.is_lines) {
                    // Kept for the log only; the modem gets each byte directly on the next line.
                    data += static_cast<char>(it.value);
                    modem.from_dte(it.value);
                    continue;
                }
                // The bytes so far are logged before the line change, so the log keeps the order
                // in which they arrived.
                log.bytes(now, "dte>", data);
                data.clear();
                char text[48];
                snprintf(text, sizeof text, "RTS=%d DTR=%d BREAK=%d", (it.value & NULLMODEM_RTS) != 0,
                         (it.value & NULLMODEM_DTR) != 0, (it.value & NULLMODEM_BREAK) != 0);
                log.note(now, "lines<", text);
                modem.set_rts((it.value & NULLMODEM_RTS) != 0);
                modem.set_dtr((it.value & NULLMODEM_DTR) != 0);
            }
            log.bytes(now, "dte>", data);
        }
        // Compared once per pass, so a change that reverts within the same pass is not logged.
        if (modem.cd() != cd || modem.ri() != ri) {
            cd = modem.cd();
            ri = modem.ri();
            // DOSBox's nullmodem carries neither CD nor RI; the log shows them.
            log.note(now, "modem", std::string("CD=") + (cd ? "1" : "0") + " RI=" + (ri ? "1" : "0"));
        }
        if (!to_dte.empty()) {
            log.bytes(now, "<dte", to_dte);
            if (!send_all(fd, nullmodem_encode_data(to_dte))) return session_end::CLOSED;
            to_dte.clear();
            quiet_since = now;
        }
        // UINT64_MAX stands for nothing scheduled. With a 300 s timeout and a ring-in due at 400
        // s, the count is held at zero until the ring-in has run its course.
        if (modem.next_event_ms() != UINT64_MAX) quiet_since = now;
        // The ull suffix makes the product 64-bit; in 32 bits it would overflow from about 4.3
        // million seconds.
        if (now - quiet_since >= options.idle_timeout_s * 1000ull) return session_end::IDLE;
    }
}

} // namespace

int serve_modem(const scenario& world, const tcp_options& options) {
    // Otherwise writing to a pipe or socket whose reader has gone would kill the process instead
    // of returning an error.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGINT, on_stop_signal);
    signal(SIGTERM, on_stop_signal);
    uint64_t start_ms = monotonic_ms();

    byte_log log;
    if (!log.open(options.log_path)) {
        fprintf(stderr, "qvmodemsim: cannot write the log %s: %s\n", options.log_path.c_str(),
                strerror(errno));
        return 1;
    }
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    // Lets a restarted server bind the same port while old connections still linger in TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(options.port);
    // Loopback only, so other machines cannot connect.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The calls run in this order and stop at the first failure. getsockname overwrites addr with
    // the real address, which is how the port is learned when options.port is 0.
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        fprintf(stderr, "qvmodemsim: cannot listen on 127.0.0.1:%u: %s\n", options.port,
                strerror(errno));
        if (listener >= 0) close(listener);
        return 1;
    }
    // Printed only once the socket is listening, so whoever reads the number can connect at once.
    // The flush matters because standard output is usually buffered when it is a pipe.
    printf("%u\n", ntohs(addr.sin_port));
    fflush(stdout);
    log.note(0, "listen", "127.0.0.1:" + std::to_string(ntohs(addr.sin_port)));

    // Covers only the time without a client; serve_connection keeps its own count during a
    // session.
    uint64_t idle_since = monotonic_ms();
    int status = 0;
    while (!stop_requested) {
        pollfd p = {listener, POLLIN, 0};
        // The 100 ms limit bounds how late a stop request or the idle timeout is noticed.
        int ready = poll(&p, 1, 100);
        // An interrupted wait is no error: it falls through to the idle check, and the loop
        // condition then sees the stop flag.
        if (ready < 0 && errno != EINTR) {
            status = 1;
            break;
        }
        if (ready <= 0) {
            if (monotonic_ms() - idle_since >= options.idle_timeout_s * 1000ull) {
                fprintf(stderr, "qvmodemsim: no connection for %u s, ending\n", options.idle_timeout_s);
                break;
            }
            continue;
        }
        int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        // Turns off Nagle's algorithm, so short replies and echoed characters are not held back to
        // be merged with later data.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        log.note(monotonic_ms() - start_ms, "connect", "");
        // The socket stays owned by this function: serve_connection returns without closing it on
        // every path.
        session_end end = serve_connection(fd, world, options, start_ms, log);
        close(fd);
        log.note(monotonic_ms() - start_ms, "closed",
                 end == session_end::IDLE ? "idle timeout" : end == session_end::STOPPED ? "signal" : "");
        if (end == session_end::IDLE)
            fprintf(stderr, "qvmodemsim: no traffic and nothing to come for %u s, ending\n",
                    options.idle_timeout_s);
        if (end != session_end::CLOSED || options.once) break;
        // The wait for the next client gets the full timeout again, however long the last session
        // ran.
        idle_since = monotonic_ms();
    }
    close(listener);
    return status;
}

} // namespace modemsim
