// A long board screen for the receive tests: numbered lines, and the form a
// modem simulator scenario takes it in.
#pragma once
#include <stdio.h>
#include <string>

namespace test_support {

// About `bytes` bytes of numbered 64-byte lines, each ended by CR LF.
inline std::string board_screen(size_t bytes)
{
    std::string screen;
    for (unsigned n = 0; screen.size() + 64 <= bytes; ++n) {
        char line[80];
        snprintf(line, sizeof line, "%05u The quick brown fox jumps over the lazy dog %08x\r\n", n,
                 n * 2654435761u);
        screen += line;
    }
    return screen;
}

// The text as a quoted scenario string: CR and LF as escapes.
inline std::string scenario_quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    return quoted + "\"";
}

} // namespace test_support
