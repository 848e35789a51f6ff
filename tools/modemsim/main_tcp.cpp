// qvmodemsim: the project's Hayes modem simulator served over loopback TCP
// for DOSBox's nullmodem COM port, or QEMU's raw serial socket. See
// README.md beside this file.
#include "scenario.h"
#include "tcp_server.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

namespace {

// Turns the command line into a tcp_options and a scenario, then hands both to serve_modem, which
// blocks until the server ends. Options are read in one pass, and checks that involve several
// options wait until that pass is over. Bad arguments and unreadable scenarios exit with 2 before
// any socket is opened; after that the exit status is serve_modem's own, 0 or 1.
const char USAGE[] =
    "usage: qvmodemsim --port N [--scenario FILE] [--log FILE] [--once] [--idle-timeout S]\n"
    "                  [--raw [--line-rate BPS]]\n"
    "  --port N          listen on 127.0.0.1:N (0 = any free port); the port is\n"
    "                    printed on the first line of standard output\n"
    "  --scenario FILE   what dialled numbers and incoming calls do\n"
    "  --log FILE        every byte each way, with times\n"
    "  --once            end when the first connection closes\n"
    "  --idle-timeout S  end after S seconds without traffic and with nothing\n"
    "                    scheduled, such as a ring-in (default 300)\n"
    "  --raw             plain bytes both ways (QEMU's serial socket), no DOSBox\n"
    "                    nullmodem escapes; output paced at the line rate\n"
    "  --line-rate BPS   bit/s of the raw line (default 2400): BPS/10 bytes a second\n";

// Accepts a whole decimal string up to max: "80x" fails because end stops at the x. errno is
// cleared first since strtoul sets it on overflow but never resets it. A leading minus is refused
// because strtoul would wrap it to a large unsigned value. out may be overwritten even on failure.
bool parse_number(const char* text, unsigned long max, unsigned long& out) {
    if (!text || !*text) return false;
    char* end;
    errno = 0;
    out = strtoul(text, &end, 10);
    return *end == 0 && errno == 0 && out <= max && text[0] != '-';
}

} // namespace

int main(int argc, char** argv) {
    modemsim::tcp_options options;
    std::string scenario_path;
    // A separate flag, because port 0 is a valid request for any free port.
    bool have_port = false;
    bool have_rate = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Null after the last argument, so an option lacking its value falls through to the error
        // branch, as does one out of range: "--port 70000" reports '--port'.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long n;
        if (strcmp(arg, "--port") == 0 && parse_number(value, 65535, n)) {
            options.port = static_cast<uint16_t>(n);
            have_port = true;
            ++i;
        } else if (strcmp(arg, "--idle-timeout") == 0 && parse_number(value, 86400, n) && n > 0) {
            options.idle_timeout_s = static_cast<uint32_t>(n);
            ++i;
        } else if (strcmp(arg, "--scenario") == 0 && value) {
            scenario_path = value;
            ++i;
        } else if (strcmp(arg, "--log") == 0 && value) {
            options.log_path = value;
            ++i;
        } else if (strcmp(arg, "--line-rate") == 0 && parse_number(value, 1000000, n) && n >= 50) {
            // The lower bound also keeps zero from the pacer, which divides by the rate.
            options.line_rate = static_cast<uint32_t>(n);
            have_rate = true;
            ++i;
        } else if (strcmp(arg, "--raw") == 0) {
            options.raw = true;
        } else if (strcmp(arg, "--once") == 0) {
            options.once = true;
        } else if (strcmp(arg, "--help") == 0) {
            fputs(USAGE, stdout);
            return 0;
        } else {
            fprintf(stderr, "qvmodemsim: bad argument '%s'\n%s", arg, USAGE);
            return 2;
        }
    }
    if (!have_port) {
        fprintf(stderr, "qvmodemsim: --port is required\n%s", USAGE);
        return 2;
    }
    // Tested after the loop so that --raw may follow --line-rate.
    if (have_rate && !options.raw) {
        fprintf(stderr, "qvmodemsim: --line-rate is for a --raw line (DOSBox paces its own)\n%s", USAGE);
        return 2;
    }
    modemsim::scenario world;
    std::string error;
    if (!scenario_path.empty() && !modemsim::load_scenario_file(scenario_path, world, error)) {
        fprintf(stderr, "qvmodemsim: %s\n", error.c_str());
        return 2;
    }
    return modemsim::serve_modem(world, options);
}
