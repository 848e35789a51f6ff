// Text helpers the QVdial host tests share.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>

namespace test_support {

// Text as it reaches a standard handle or a text file: LF as CR LF.
inline std::string dos_text(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

inline bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

inline size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A setup record of the full 115 bytes with the COM port and the speed
// little-endian at offsets 2 and 4; every other byte is filler.
inline std::string setup_record(uint16_t com_port, uint16_t baud, char filler = '\0')
{
    std::string bytes(115, filler);
    bytes[2] = char(com_port & 0xFF);
    bytes[3] = char(com_port >> 8);
    bytes[4] = char(baud & 0xFF);
    bytes[5] = char(baud >> 8);
    return bytes;
}

} // namespace test_support
