// printf-style formatting.
#include "format.h"
#include "rt/string.h"

namespace rt {
namespace detail {
namespace {

enum flag : unsigned { LEFT = 1, ZERO_PAD = 2 };

// Passes text on to the sink and counts it all, so format can return the full length even when the
// sink drops part of the text, as the buffer sink in print.cpp does.
class writer {
public:
    explicit writer(format_sink* sink) : sink_(sink) {}
    void text(const char* s, size_t n)
    {
        if (n) sink_->put(sink_, s, n);
        count_ += int(n);
    }
    // Sends n copies of c in pieces of at most 16, so n = 40 goes out as 16, 16 and 8. Zero or a
    // negative n sends nothing, which lets callers pass a width minus a length unchecked.
    void repeat(char c, int n)
    {
        char run[16];
        memset(run, c, sizeof run);
        while (n > 0) {
            int piece = n < int(sizeof run) ? n : int(sizeof run);
            text(run, size_t(piece));
            n -= piece;
        }
    }
    int count() const { return count_; }

private:
    format_sink* sink_;
    int count_ = 0;
};

struct conversion {
    unsigned flags = 0;
    int width = 0;
    int precision = -1;       // -1: none given
};

// Left or right alignment of a finished field.
void pad_field(writer& out, const conversion& s, const char* body, size_t length)
{
    // Negative when the text is longer than the width; then no blanks are added and the text still
    // goes out whole.
    int fill = s.width - int(length);
    if (!(s.flags & LEFT)) out.repeat(' ', fill);
    out.text(body, length);
    if (s.flags & LEFT) out.repeat(' ', fill);
}

// Takes the magnitude and the sign apart. With %06d and -42, length is 2 and sign 1, so zeros
// becomes 3 and the field is -00042. With %8.3d, zeros is 1 and fill is 4, giving four blanks and
// -042.
void put_number(writer& out, const conversion& s, unsigned long value, bool negative,
                unsigned base, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // A 64-bit value in decimal needs 20 digits, so 24 places are enough for both bases in use.
    char buffer[24];
    int length = 0;
    // An explicit precision of 0 prints no digits for the value 0.
    if (value != 0 || s.precision != 0) {
        do {
            // Digits come out lowest first, so they are stored from the end of the buffer
            // backwards and need no reversing.
            buffer[sizeof buffer - 1 - length++] = digits[value % base];
            value /= base;
        } while (value);
    }
    int zeros = s.precision > length ? s.precision - length : 0;
    int sign = negative ? 1 : 0;
    // The '0' flag fills the width with zeros after the sign, unless a
    // precision says how many digits there are.
    if ((s.flags & ZERO_PAD) && !(s.flags & LEFT) && s.precision < 0) {
        int room = s.width - sign - length;
        if (room > zeros) zeros = room;
    }
    int fill = s.width - sign - zeros - length;
    if (!(s.flags & LEFT)) out.repeat(' ', fill);
    if (negative) out.text("-", 1);
    out.repeat('0', zeros);
    out.text(buffer + sizeof buffer - length, size_t(length));
    if (s.flags & LEFT) out.repeat(' ', fill);
}

// Reads digits and moves p past them; without any digit the result is 0, so "%.d" has precision 0.
// Once n reaches 10000, further digits are skipped but not added, which keeps the result at 99999
// or less.
int read_count(const char*& p)
{
    int n = 0;
    while (isdigit(uint8_t(*p))) {
        if (n < 10000) n = n * 10 + (*p - '0');
        ++p;
    }
    return n;
}

} // namespace

int format(format_sink* sink, const char* fmt, va_list args)
{
    writer out(sink);
    const char* p = fmt;
    while (*p) {
        if (*p != '%') {
            const char* start = p;
            while (*p && *p != '%') ++p;
            out.text(start, size_t(p - start));
            continue;
        }
        // Kept so that a directive that turns out to be unknown can be written out from its '%'.
        const char* directive = p++;
        conversion s;
        for (;; ++p) {
            if (*p == '-') s.flags |= LEFT;
            else if (*p == '0') s.flags |= ZERO_PAD;
            else break;
        }
        if (*p == '*') {
            ++p;
            s.width = va_arg(args, int);
            if (s.width < 0) {
                s.flags |= LEFT;
                // A negative '*' width means left alignment in its absolute value. The limit is
                // tested before negating, because the smallest int has no positive counterpart.
                s.width = s.width < -10000 ? 10000 : -s.width;
            }
        } else {
            s.width = read_count(p);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                ++p;
                s.precision = va_arg(args, int);
                // Any negative '*' precision counts as none given.
                if (s.precision < 0) s.precision = -1;
            } else {
                s.precision = read_count(p);
            }
        }
        char size = 0;
        if (*p == 'l' || *p == 'h') size = *p++;

        switch (*p) {
        case 'd':
        case 'i': {
            long v = size == 'l' ? va_arg(args, long) : long(va_arg(args, int));
            // The argument arrives as an int; 'h' keeps its low 16 bits as a signed value, so
            // 65535 prints as -1.
            if (size == 'h') v = short(v);
            bool negative = v < 0;
            // Negating in unsigned arithmetic also works for the smallest long, whose magnitude
            // does not fit into a long.
            unsigned long magnitude = negative ? 0ul - (unsigned long)v : (unsigned long)v;
            put_number(out, s, magnitude, negative, 10, false);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            unsigned long v = size == 'l' ? va_arg(args, unsigned long)
                                          : (unsigned long)va_arg(args, unsigned);
            if (size == 'h') v = (unsigned short)v;
            put_number(out, s, v, false, *p == 'u' ? 10 : 16, *p == 'X');
            break;
        }
        case 'c': {
            char c = char(va_arg(args, int));
            pad_field(out, s, &c, 1);
            break;
        }
        case 's': {
            const char* text = va_arg(args, const char*);
            // The precision applies to this substitute too: %.3s prints (nu.
            if (!text) text = "(null)";
            size_t length = 0;
            // With a precision, no more than that many bytes are read.
            while (text[length] && (s.precision < 0 || length < size_t(s.precision))) ++length;
            pad_field(out, s, text, length);
            break;
        }
        case '%':
            out.text("%", 1);
            break;
        default:
            // Not a directive this formatter knows: the text stays as it is.
            if (!*p) {
                // The format ended inside a directive. Returning here matters, since the step at
                // the end of the loop would move p past the terminator.
                out.text(directive, size_t(p - directive));
                return out.count();
            }
            // Arguments already taken for a '*' stay taken.
            out.text(directive, size_t(p + 1 - directive));
            break;
        }
        ++p;
    }
    return out.count();
}

} // namespace detail
} // namespace rt
