// The stream record and the table of stream slots, shared by the files of
// the standard-I/O part of the runtime.
#pragma once
#include <stdint.h>
#include "rt/stdio.h"

namespace rt {

constexpr uint16_t STREAM_BUFFER_SIZE = 512;
constexpr uint16_t ERROR_BUFFER_SIZE = 128;
// Besides standard output and error. QVdial holds at most two files open
// at once (its script and its log; a new log closes the one before).
constexpr int FILE_STREAM_SLOTS = 3;

struct stream {
    enum : uint8_t {
        OPEN = 0x01,
        READING = 0x02,      // else writing
        TEXT = 0x04,
        AT_END = 0x08,       // a read met the end of the file (or a Ctrl-Z)
        FAILED = 0x10,       // a read or write failed
        UNBUFFERED = 0x20,   // written out at the end of every call
        STANDARD = 0x40,     // standard output or error: never really closed
    };
    int16_t handle;
    uint8_t flags;
    uint8_t* buffer;
    uint16_t capacity;
    uint16_t position;       // reading: next byte in the buffer
    uint16_t length;         // reading: bytes in the buffer; writing: bytes waiting
};

namespace detail {

// Writes what waits in a writing stream's buffer; false on failure.
bool flush_buffer(stream* s);
// The next byte of a stream with text translation, or EOF_VALUE.
int get_byte(stream* s);
// Queues bytes for a writing stream (text translation included); false
// once the stream has failed.
bool put_bytes(stream* s, const char* bytes, size_t n);
// After a top-level call: an unbuffered stream is written out.
void end_of_call(stream* s);

} // namespace detail
} // namespace rt
