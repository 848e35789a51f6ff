/*
 * Puts every output byte on the simulated screen and captures what goes to handles 1 and 2, and
 * turns keystrokes into edited lines. One line editor serves both buffered input and reads through
 * a handle. It echoes through console_write as handle 1, so typed text also shows up in the
 * captured standard output. The captures and the unread tail of a handle line share one state,
 * which reset_console empties.
 */
#include "sim/console_io.h"

#include "sim/keyboard.h"
#include "sim/machine_parts.h"
#include "sim/screen.h"

namespace sim {
namespace {

constexpr char CR = 13;
constexpr char LF = 10;
constexpr char BS = 8;
constexpr char BEL = 7;
constexpr char ESC = 27;
constexpr int16_t HANDLE_LINE_MAX = 127;

struct console_state {
    std::string out;
    std::string err;
    std::string pending_input;     // the rest of a line read through a handle
};

console_state& state()
{
    static console_state s;
    return s;
}

void echo(const char* text, size_t count) { console_write(1, text, count); }
void echo(char c) { echo(&c, 1); }

// The line editor of 0Ah; `enter_echo` is what Enter shows.
int16_t edit_line(char* buffer, int16_t max_chars, const char* enter_echo)
{
    int16_t kept = 0;
    for (;;) {
        const uint8_t key = read_key();
        // An extended key arrives as a zero and then a scan code; left unread, that code would be
        // taken for a typed character.
        if (key == 0) {
            read_key();                    // the scan code of an extended key
            continue;
        }
        if (key == uint8_t(CR)) {
            echo(enter_echo, std::char_traits<char>::length(enter_echo));
            break;
        }
        if (key == uint8_t(BS)) {
            if (kept > 0) {
                --kept;
                echo("\b \b", 3);
            }
            continue;
        }
        if (key == uint8_t(ESC)) {
            kept = 0;
            echo("\\\r\n", 3);
            continue;
        }
        // Tested after Enter, BS and ESC, so a full line can still be ended or corrected.
        if (kept >= max_chars) {
            echo(BEL);
            continue;
        }
        buffer[kept++] = char(key);
        echo(char(key));
    }
    buffer[kept] = '\0';
    return kept;
}

} // namespace

const std::string& captured_stdout() { return state().out; }
const std::string& captured_stderr() { return state().err; }

void clear_captures()
{
    state().out.clear();
    state().err.clear();
}

void console_write(int16_t handle, const void* bytes, size_t count)
{
    const char* p = static_cast<const char*>(bytes);
    if (handle == 1)
        state().out.append(p, count);
    else if (handle == 2)
        state().err.append(p, count);
    for (size_t i = 0; i < count; ++i)
        console_put(uint8_t(p[i]));
}

int16_t console_read_line(char* buffer, int16_t max_chars)
{
    if (max_chars < 0)
        max_chars = 0;
    return edit_line(buffer, max_chars, "\r");
}

int32_t console_read(void* buffer, uint16_t count)
{
    console_state& s = state();
    // Keys are read only once the previous line is used up. If "AB" is typed and count is 3, this
    // call returns "AB" and CR, and the next returns the LF alone without waiting for a key.
    if (s.pending_input.empty()) {
        char line[HANDLE_LINE_MAX + 1];
        const int16_t n = edit_line(line, HANDLE_LINE_MAX, "\r\n");
        s.pending_input.assign(line, size_t(n));
        s.pending_input += CR;
        s.pending_input += LF;
    }
    const size_t n = count < s.pending_input.size() ? count : s.pending_input.size();
    s.pending_input.copy(static_cast<char*>(buffer), n);
    s.pending_input.erase(0, n);
    return int32_t(n);
}

namespace parts {

void reset_console()
{
    clear_captures();
    state().pending_input.clear();
}

} // namespace parts
} // namespace sim
