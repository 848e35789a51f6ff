// The request for qvload's usage text among its switches: a '?' anywhere
// (QVLOAD /?), or the word HELP (QVLOAD /HELP, -HELP, HELP). Read before
// anything else, so that asking for the text changes nothing. Any other
// word is read as the switches + - E X P.
#include "loader/dos_layout.h"
#include "loader/resident_state.h"
#include "loader/startup.h"

namespace loader {

using namespace platform;

namespace {

constexpr char CR = '\r';

bool is_blank(char c) { return c == ' ' || c == '\t' || c == CR; }

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The word from offset to its blank or end is HELP, after one '/' or '-'.
bool is_help_word(uint16_t offset, uint16_t end)
{
    static constexpr char WORD[] = "HELP";
    char first = char(peek8(psp_segment, offset));
    if (first == '/' || first == '-') ++offset;
    uint16_t n = 0;
    for (; offset < end && !is_blank(char(peek8(psp_segment, offset))); ++offset, ++n)
        if (n >= sizeof WORD - 1 || upper(char(peek8(psp_segment, offset))) != WORD[n]) return false;
    return n == sizeof WORD - 1;
}

} // namespace

bool usage_asked()
{
    uint16_t end = uint16_t(PSP_TAIL + (peek8(psp_segment, PSP_TAIL_LENGTH) & 0x7F));
    bool word_start = true;
    for (uint16_t offset = PSP_TAIL; offset < end; ++offset) {
        char c = char(peek8(psp_segment, offset));
        if (c == '?') return true;
        if (word_start && !is_blank(c) && is_help_word(offset, end)) return true;
        word_start = is_blank(c);
    }
    return false;
}

} // namespace loader
