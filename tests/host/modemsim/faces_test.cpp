// The simulator's two faces: on a simulated serial line, and over TCP as
// DOSBox's nullmodem peer (the real qvmodemsim program).
#include "nullmodem_codec.h"
#include "sim_attach.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace modemsim;

// Checks the simulator in layers: the nullmodem byte codec alone, then modem_on_line on a
// recording line whose clock the test moves by hand, then the real program as a child process. For
// the last, tcp_modem owns the child, its output pipe and one socket. A typical run reads the port
// with first_line, connects, exchanges bytes, closes the socket, waits in exit_status and only
// then reads the log file. The child runs in real time, so these tests wait with limits or for its
// exit.
TEST(nullmodem_codec, splits_data_and_line_states_even_across_reads) {
    nullmodem_decoder decoder;
    std::vector<nullmodem_decoder::item> items;
    const uint8_t first[] = {'A', 0xFF};
    const uint8_t second[] = {0x03, 0xFF, 0xFF, 'T', 0xFF, 0x01};
    decoder.feed(first, sizeof first, items);
    // The trailing FFh is held back as half an escape, so only 'A' is out; the 03h that opens the
    // next read completes it.
    ASSERT_EQ(items.size(), 1u);
    decoder.feed(second, sizeof second, items);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_FALSE(items[0].is_lines);
    EXPECT_EQ(items[0].value, 'A');
    EXPECT_TRUE(items[1].is_lines);
    // Items add up across feeds, so index 1 is the escape split between the reads: FFh 03h, both
    // lines on.
    EXPECT_EQ(items[1].value, NULLMODEM_RTS | NULLMODEM_DTR);
    EXPECT_FALSE(items[2].is_lines);
    EXPECT_EQ(items[2].value, 0xFF);
    EXPECT_EQ(items[3].value, 'T');
    EXPECT_TRUE(items[4].is_lines);
    EXPECT_EQ(items[4].value, NULLMODEM_RTS);
    // The literal is split because "\xFFb" would be read as one hex escape, 'b' being a hex digit.
    EXPECT_EQ(nullmodem_encode_data("a\xFF" "b"), "a\xFF\xFF" "b");
    EXPECT_EQ(nullmodem_encode_lines(true, true), "\xFF\x03");
    // Only the second argument is on and the state is 02h: the first argument sets bit 0, the
    // second bit 1.
    EXPECT_EQ(nullmodem_encode_lines(false, true), std::string("\xFF\x02"));
}

// The line side of a UART, recording what the modem does to it.
struct recording_line : sim::serial_line {
    void attach(sim::line_peer* p) override {
        peer = p;
        // A new peer is told the present DTR and RTS at once, since it otherwise hears only of
        // changes; a null p means the peer detaches.
        if (p) p->on_pc_lines(dtr_on, rts_on);
    }
    // Never cleared, so the expected texts in the test hold everything sent since the start.
    void send_to_pc(uint8_t b) override { to_pc += static_cast<char>(b); }
    void set_cts(bool on) override { cts = on; }
    void set_dsr(bool on) override { dsr = on; }
    void set_cd(bool on) override { cd = on; }
    void set_ri(bool on) override { ri = on; }
    void send_break() override {}
    bool dtr() const override { return dtr_on; }
    bool rts() const override { return rts_on; }
    uint32_t bits_per_second() const override { return 2400; }
    uint16_t bytes_waiting_to_pc() const override { return 0; }

    void type(const std::string& s) {
        for (char c : s) peer->on_byte_from_pc(static_cast<uint8_t>(c));
    }
    // Both fields are stored before the peer is told, so a peer that asks dtr() or rts() inside
    // the call sees the new state.
    void lines(bool dtr, bool rts) {
        dtr_on = dtr;
        rts_on = rts;
        peer->on_pc_lines(dtr, rts);
    }

    sim::line_peer* peer = nullptr;
    std::string to_pc;
    bool cts = false, dsr = false, cd = false, ri = false;
    bool dtr_on = true, rts_on = true;
};

TEST(sim_face, carries_bytes_lines_and_time_both_ways) {
    scenario world;
    std::string error;
    ASSERT_TRUE(parse_scenario("defaults &C1 &D2\nnumber 7\n attempt after 1 CONNECT 2400\n"
                               "ring-in after 100 rings 1\n",
                               "t", world, error));
    // Declared outside the inner block so that it outlives the modem, whose destructor must detach
    // from it.
    recording_line line;
    {
        // Power-on is at 5,000,000 us, and the scenario's times count from there, not from zero.
        modem_on_line modem(line, world, 5000000);
        EXPECT_EQ(line.peer, &modem);
        EXPECT_TRUE(line.cts);
        EXPECT_TRUE(line.dsr);
        EXPECT_FALSE(line.cd);
        line.type("ATD7\r");
        EXPECT_EQ(line.to_pc, "ATD7\r");
        // Dialled at 5 s with the attempt due after 1 s, the result belongs at 6 s; 1 ms earlier
        // only the echo may be there.
        modem.on_time(5999000);
        EXPECT_EQ(line.to_pc, "ATD7\r");
        modem.on_time(6000000);
        EXPECT_EQ(line.to_pc, "ATD7\r\r\nCONNECT 2400\r\n");
        EXPECT_TRUE(line.cd);
        line.lines(false, true);  // &D2 hangs up
        EXPECT_FALSE(line.cd);
        EXPECT_EQ(modem.modem().state(), modem_state::COMMAND);
        modem.on_time(105000000);  // 100 s after power-on
        EXPECT_TRUE(line.ri);
        modem.on_time(107000000);
        EXPECT_FALSE(line.ri);
        EXPECT_EQ(modem.from_pc(), "ATD7\r");
    }
    EXPECT_EQ(line.peer, nullptr);
}

// ---------------------------------------------------------------- TCP

struct tcp_modem {
    // Starts qvmodemsim on a free port; the port is its first output line.
    explicit tcp_modem(const std::vector<std::string>& args) {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        pid = fork();
        if (pid == 0) {
            // Both output streams go into the pipe, so first_line gets either the port or an error
            // message.
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(out[0]);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(QVMODEMSIM_PATH));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(QVMODEMSIM_PATH, argv.data());
            // Reached only if execv fails. _exit skips the exit handlers and buffered output
            // copied from the test process, and 127 differs from the codes 0 and 2 the tests
            // expect.
            _exit(127);
        }
        // With the parent's write end closed, reading the pipe reports its end once the child is
        // gone instead of blocking.
        close(out[1]);
        output = fdopen(out[0], "r");
    }
    ~tcp_modem() {
        if (fd >= 0) close(fd);
        // A test that stops early leaves the child running, so it is ended and reaped here. The
        // guard matters: kill with pid -1 would signal every process it may, and a pid already
        // reaped may belong to another process.
        if (pid > 0 && !reaped) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (output) fclose(output);
    }
    std::string first_line() {
        char buf[256] = "";
        // Blocks until a line or the end of output. The empty string then becomes port 0 through
        // atoi, which fails the tests' port check.
        if (!fgets(buf, sizeof buf, output)) return "";
        return buf;
    }
    bool connect_to(int port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    // A failed ASSERT_EQ returns from this helper only; the calling test runs on.
    void send_bytes(const std::string& s) { ASSERT_EQ(send(fd, s.data(), s.size(), 0), (ssize_t)s.size()); }
    // Reads until `wanted` has arrived or the real-time limit passes.
    std::string read_until(const std::string& wanted, int limit_ms) {
        // got keeps everything since the connect, so a text that came earlier matches at once.
        // Each pass counts as 20 ms even if data came sooner: a limit of 3000 allows 150 passes.
        for (int waited = 0; got.find(wanted) == std::string::npos && waited < limit_ms; waited += 20) {
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char buf[256];
                ssize_t n = recv(fd, buf, sizeof buf, 0);
                // Zero means the program closed the connection, a negative value an error; either
                // way the caller gets what has come so far.
                if (n <= 0) break;
                got.append(buf, static_cast<size_t>(n));
            }
        }
        return got;
    }
    int exit_status() {
        // Waits without a limit, so the child must already have a reason to end. A child killed by
        // a signal gives -1.
        int status = -1;
        waitpid(pid, &status, 0);
        reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid = -1;
    bool reaped = false;
    FILE* output = nullptr;
    int fd = -1;
    std::string got;
};

std::string temp_file(const std::string& name, const std::string& text) {
    std::string path = ::testing::TempDir() + name;
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // a child opens it.
    std::ofstream(path) << text;
    return path;
}

TEST(tcp_face, serves_dosbox_nullmodem_escapes_and_logs) {
    std::string scenario_path = temp_file("tcp.scn", "product 9600\nnumber 42\n attempt after 0.2 CONNECT 9600\n"
                                                     " greeting after 0 \"\\xFFok\"\n");
    std::string log_path = ::testing::TempDir() + "tcp.log";
    tcp_modem sim({"--port", "0", "--scenario", scenario_path, "--log", log_path, "--once"});
    int port = atoi(sim.first_line().c_str());
    ASSERT_GT(port, 0);
    ASSERT_TRUE(sim.connect_to(port));
    // DTR and RTS on, then a command with a data FFh before it (ignored).
    sim.send_bytes(std::string("\xFF\x03\xFF\xFF" "ATE0&D2\rATI0\r", 17));
    // Two commands went out together, so waiting for OK alone could stop at the first answer; the
    // 9600 ties the wait to ATI0.
    std::string reply = sim.read_until("9600\r\n\r\nOK\r\n", 3000);
    EXPECT_EQ(reply.substr(0, 2), "\xFF\x03");   // CTS and DSR on at connect
    EXPECT_NE(reply.find("\r\n9600\r\n\r\nOK\r\n"), std::string::npos) << reply;
    sim.send_bytes("ATD42\r");
    // Lower case matters: the search is case-sensitive, and an earlier OK is still in got.
    reply = sim.read_until("ok", 3000);
    // The greeting's single FFh arrives doubled, as a data byte must on this line.
    EXPECT_NE(reply.find("\r\nCONNECT 9600\r\n\xFF\xFFok"), std::string::npos) << reply;
    sim.send_bytes("\xFF\x01");                   // DTR drop hangs up with &D2
    reply = sim.read_until("NO CARRIER", 3000);
    EXPECT_NE(reply.find("ok\r\nNO CARRIER\r\n"), std::string::npos) << reply;
    // With --once the end of this connection ends the program, so it comes before exit_status. The
    // -1 keeps the destructor from closing the descriptor again.
    close(sim.fd);
    sim.fd = -1;
    EXPECT_EQ(sim.exit_status(), 0);              // --once
    // Read only after the child has exited, when its log is complete.
    std::ifstream log(log_path);
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // The log shows the data as the modem got it: one FFh for the two on the wire, and no
    // line-state escape.
    EXPECT_NE(text.find("dte> \\xFFATE0&D2\\rATI0\\r"), std::string::npos) << text;
    EXPECT_NE(text.find("lines< RTS=1 DTR=0 BREAK=0"), std::string::npos) << text;
    EXPECT_NE(text.find("<dte \\r\\nCONNECT 9600\\r\\n"), std::string::npos) << text;
}

// QEMU's serial socket: plain bytes both ways, an FFh is a data byte, no
// line states at connect, DTR taken as on (so &D2 does not hang up).
TEST(tcp_face, raw_line_carries_plain_bytes) {
    std::string scenario_path = temp_file("raw.scn", "number 42\n attempt after 0.2 CONNECT 9600\n"
                                                     " greeting after 0 \"\\xFFok\\xFF\"\n");
    std::string log_path = ::testing::TempDir() + "raw.log";
    tcp_modem sim({"--port", "0", "--scenario", scenario_path, "--log", log_path, "--once", "--raw",
                   "--line-rate", "115200"});
    int port = atoi(sim.first_line().c_str());
    ASSERT_GT(port, 0);
    ASSERT_TRUE(sim.connect_to(port));
    sim.send_bytes("ATE0&D2\r");
    std::string reply = sim.read_until("OK\r\n", 3000);
    // The command that turns echo off is itself still echoed. Comparing the whole reply also
    // proves that nothing came before it.
    EXPECT_EQ(reply, "ATE0&D2\r\r\nOK\r\n");   // no FF 03 line state first
    sim.send_bytes(std::string("\xFF\x01" "ATD42\r", 8));   // FF 01: two data bytes, not a DTR drop
    reply = sim.read_until("ok\xFF", 3000);
    // Here each FFh of the greeting arrives once, undoubled.
    EXPECT_NE(reply.find("\r\nCONNECT 9600\r\n\xFFok\xFF"), std::string::npos) << reply;
    close(sim.fd);
    sim.fd = -1;
    EXPECT_EQ(sim.exit_status(), 0);
    std::ifstream log(log_path);
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("lines raw line at 115200 bit/s: DTR and RTS taken as on"), std::string::npos) << text;
    EXPECT_NE(text.find("dte> \\xFF\\x01ATD42\\r"), std::string::npos) << text;
}

TEST(tcp_face, ends_after_the_idle_timeout) {
    tcp_modem sim({"--port", "0", "--idle-timeout", "1"});
    ASSERT_GT(atoi(sim.first_line().c_str()), 0);
    // Nobody ever connects, so the timeout alone ends the program, and that counts as a normal
    // end.
    EXPECT_EQ(sim.exit_status(), 0);
}

// A ring-in due after more silence than the idle timeout still comes; the
// timeout counts again once nothing is left to come.
TEST(tcp_face, idle_timeout_waits_for_scheduled_events) {
    std::string scenario_path = temp_file("late.scn", "ring-in after 1.5 rings 1 every 2.5\n");
    std::string log_path = ::testing::TempDir() + "late.log";
    tcp_modem sim({"--port", "0", "--idle-timeout", "1", "--scenario", scenario_path, "--log", log_path});
    int port = atoi(sim.first_line().c_str());
    ASSERT_GT(port, 0);
    ASSERT_TRUE(sim.connect_to(port));
    std::string got = sim.read_until("RING", 3000);
    EXPECT_NE(got.find("\r\nRING\r\n"), std::string::npos) << got;
    // The socket is still open and there is no --once, so only the idle timeout can end the child.
    EXPECT_EQ(sim.exit_status(), 0);   // the caller gives up at 4 s, idle 1 s later
    std::ifstream log(log_path);
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("closed idle timeout"), std::string::npos) << text;
}

struct usage_case {
    std::vector<std::string> args;
    const char* message;
};

TEST(tcp_face, refuses_bad_arguments_and_scenarios) {
    // The unknown result stands on the second line, which the expected "bad.scn:2:" checks. The
    // same file in the first case shows that a missing --port is reported ahead of it.
    std::string bad = temp_file("bad.scn", "number 1\n attempt BUZY\n");
    const usage_case cases[] = {
        {{"--scenario", bad}, "--port is required"},
        {{"--port", "70000"}, "bad argument '--port'"},
        {{"--port", "0", "--idle-timeout", "0"}, "bad argument '--idle-timeout'"},
        {{"--port", "0", "--scenario", bad}, "bad.scn:2: unknown result 'BUZY'"},
        {{"--port", "0", "--raw", "--line-rate", "10"}, "bad argument '--line-rate'"},
        {{"--port", "0", "--line-rate", "9600"}, "--line-rate is for a --raw line"},
    };
    for (const usage_case& c : cases) {
        tcp_modem sim(c.args);
        EXPECT_NE(sim.first_line().find(c.message), std::string::npos) << c.message;
        // Code 2 tells a refusal from a normal end, 0, and from a program that could not be
        // started, 127.
        EXPECT_EQ(sim.exit_status(), 2) << c.message;
    }
}

} // namespace
