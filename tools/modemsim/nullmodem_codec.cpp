/*
 * Encodes the stream towards DOSBox, doubling each FFh data byte so that it is not read as a
 * line-state escape.
 */
#include "nullmodem_codec.h"

namespace modemsim {

std::string nullmodem_encode_data(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        out += c;
        if (static_cast<uint8_t>(c) == NULLMODEM_ESCAPE) out += c;
    }
    return out;
}

std::string nullmodem_encode_lines(bool cts, bool dsr) {
    std::string out(1, static_cast<char>(NULLMODEM_ESCAPE));
    // Both lines on give FF 03.
    out += static_cast<char>((cts ? NULLMODEM_CTS : 0) | (dsr ? NULLMODEM_DSR : 0));
    return out;
}

} // namespace modemsim
