#include "rt/arguments.h"

namespace rt {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

} // namespace

int split_arguments(const char* tail, char* text, char** argv, int max_args)
{
    int count = 0;
    const char* s = tail;
    char* p = text;
    for (;;) {
        while (is_blank(*s)) ++s;
        if (*s == '\0' || count == max_args) break;
        argv[count++] = p;
        bool quoted = false;
        while (*s != '\0' && (quoted || !is_blank(*s))) {
            if (*s == '"') {
                quoted = !quoted;
                ++s;
            } else if (*s == '\\') {
                int n = 0;
                while (s[n] == '\\') ++n;
                if (s[n] != '"') {
                    for (; n > 0; --n) *p++ = *s++;
                    continue;
                }
                for (int i = 0; i < n / 2; ++i) *p++ = '\\';
                s += n;
                // An odd backslash makes the quote a character; after an
                // even run the quote starts or ends a quoted stretch.
                if (n % 2 != 0) *p++ = *s++;
            } else {
                *p++ = *s++;
            }
        }
        *p++ = '\0';
    }
    argv[count] = nullptr;
    return count;
}

} // namespace rt
