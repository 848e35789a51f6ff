// Writing bytes past a text stream's translation: what came off a serial
// line is shown as it came.
#include "rt/string.h"
#include "rt/sys.h"
#include "stream.h"

namespace rt {

size_t write_unchanged(const void* bytes, size_t n, stream* s)
{
    if (!s || !(s->flags & stream::OPEN) || (s->flags & stream::READING) || !bytes)
        return 0;
    if (s->flags & stream::FAILED) return 0;
    if (n > size_t(s->capacity - s->length)) {
        if (!detail::flush_buffer(s)) return 0;
        if (n > s->capacity) {
            // Too big for the buffer: one write of its own.
            if (n > 0xFFFF || sys::write(s->handle, bytes, uint16_t(n)) != int32_t(n)) {
                s->flags |= stream::FAILED;
                return 0;
            }
            return n;
        }
    }
    memcpy(s->buffer + s->length, bytes, n);
    s->length = uint16_t(s->length + n);
    detail::end_of_call(s);
    return (s->flags & stream::FAILED) ? 0 : n;
}

} // namespace rt
