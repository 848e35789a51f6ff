// Bytes towards the PC at the line rate, for a link that does not pace them
// itself: QEMU's raw serial socket hands each byte to the emulated UART as
// soon as its receive FIFO has room, so without pacing the peer's bytes
// would arrive as fast as the program reads. A byte takes ten bit times
// (start, eight data, stop): bytes per second = bits per second / 10.
#pragma once
#include <stdint.h>
#include <string>

namespace modemsim {

class line_pacer {
public:
    explicit line_pacer(uint32_t bits_per_second) : bits_per_second_(bits_per_second) {}

    // Queues bytes at now_ms. On an idle line the first goes at once.
    void push(const std::string& bytes, uint64_t now_ms);
    // Removes and returns the bytes whose time has come by now_ms.
    std::string take_due(uint64_t now_ms);
    bool pending() const { return sent_ < queue_.size(); }
    // Milliseconds from now_ms until the next queued byte is due (0: due now).
    uint64_t ms_to_next(uint64_t now_ms) const;

private:
    // Bytes of the current run of output due by now_ms (the run starts at
    // run_start_ms_ with one byte, then one every ten bit times).
    uint64_t due_by(uint64_t now_ms) const;

    uint32_t bits_per_second_;
    std::string queue_;        // the current run; [0, sent_) already sent
    size_t sent_ = 0;
    uint64_t run_start_ms_ = 0;
};

} // namespace modemsim
