// printf and friends: the formatting engine aimed at a stream or a buffer.
#include "format.h"
#include "rt/string.h"
#include "stream.h"

namespace rt {
namespace {

struct stream_sink : detail::format_sink {
    stream* target;
};

// The result of put_bytes is dropped here because a failure stays in the stream's FAILED flag,
// which vfprintf looks at when the formatting is done.
void put_to_stream(detail::format_sink* self, const char* text, size_t length)
{
    detail::put_bytes(static_cast<stream_sink*>(self)->target, text, length);
}

struct buffer_sink : detail::format_sink {
    char* buffer;
    size_t room;      // bytes left before the terminator's place
};

// Text beyond room is dropped while the writer goes on counting. With size 4 and the text hello,
// room starts at 3, hel is stored and vsnprintf returns 5.
void put_to_buffer(detail::format_sink* self, const char* text, size_t length)
{
    buffer_sink* b = static_cast<buffer_sink*>(self);
    size_t n = length < b->room ? length : b->room;
    memcpy(b->buffer, text, n);
    b->buffer += n;
    b->room -= n;
}

} // namespace

int vfprintf(stream* s, const char* format, va_list args)
{
    if (!s || !(s->flags & stream::OPEN) || (s->flags & stream::READING) || !format)
        return -1;
    stream_sink sink;
    sink.put = put_to_stream;
    sink.target = s;
    int count = detail::format(&sink, format, args);
    // An unbuffered stream is flushed here, once for the whole call, and not after each piece of
    // the format.
    detail::end_of_call(s);
    // FAILED stays set, so a failure in an earlier call gives -1 here as well.
    return (s->flags & stream::FAILED) ? -1 : count;
}

int fprintf(stream* s, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int count = vfprintf(s, format, args);
    va_end(args);
    return count;
}

int printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int count = vfprintf(out, format, args);
    va_end(args);
    return count;
}

int vsnprintf(char* buffer, size_t size, const char* format, va_list args)
{
    buffer_sink sink;
    sink.put = put_to_buffer;
    sink.buffer = buffer;
    sink.room = size ? size - 1 : 0;
    int count = detail::format(&sink, format, args);
    // The sink has moved buffer just behind the last byte stored, within the place kept for the
    // terminator.
    if (size) *sink.buffer = 0;
    return count;
}

int snprintf(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int count = vsnprintf(buffer, size, format, args);
    va_end(args);
    return count;
}

} // namespace rt
