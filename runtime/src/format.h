// The one formatting engine behind printf, fprintf, vfprintf and snprintf.
#pragma once
#include <stdarg.h>
#include <stddef.h>

namespace rt {
namespace detail {

// Receives the formatted text in pieces, in order.
struct format_sink {
    void (*put)(format_sink* self, const char* text, size_t length);
};

// Formats into the sink; returns the number of characters produced.
// Directives: %d %i %u %x %X %c %s %%, with flags '-' and '0', a width and a
// precision (each a number or '*'), and the size prefixes 'l' (long) and 'h'
// (16 bits). A directive it does not know is written out as it stands.
int format(format_sink* sink, const char* format, va_list args);

} // namespace detail
} // namespace rt
