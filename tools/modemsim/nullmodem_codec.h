// DOSBox's nullmodem serial link in its non-transparent mode: data bytes and
// line states share one TCP stream. FF xx is a line state (from DOSBox: bit 0
// RTS, bit 1 DTR, bit 2 break; towards DOSBox: bit 0 CTS, bit 1 DSR, bit 2
// break), and FF FF is a data byte FFh.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>

namespace modemsim {

enum : uint8_t {
    NULLMODEM_ESCAPE = 0xFF,
    NULLMODEM_RTS = 0x01,    // from DOSBox
    NULLMODEM_DTR = 0x02,
    NULLMODEM_CTS = 0x01,    // towards DOSBox
    NULLMODEM_DSR = 0x02,
    NULLMODEM_BREAK = 0x04,  // both ways
};

// Splits the stream from DOSBox into data and line states. An escape split
// across two reads is kept until its second byte arrives.
class nullmodem_decoder {
public:
    struct item {
        bool is_lines;
        uint8_t value;       // the data byte, or the line-state bits
    };
    // Appends the decoded items of bytes[0..n) to out.
    template <class Out>
    void feed(const uint8_t* bytes, size_t n, Out& out) {
        for (size_t i = 0; i < n; ++i) {
            uint8_t b = bytes[i];
            if (escape_pending_) {
                escape_pending_ = false;
                out.push_back(item{b != NULLMODEM_ESCAPE, b});
            } else if (b == NULLMODEM_ESCAPE) {
                escape_pending_ = true;
            } else {
                out.push_back(item{false, b});
            }
        }
    }

private:
    bool escape_pending_ = false;
};

// Data towards DOSBox, with each FFh doubled.
std::string nullmodem_encode_data(const std::string& bytes);
// A line-state escape towards DOSBox.
std::string nullmodem_encode_lines(bool cts, bool dsr);

} // namespace modemsim
