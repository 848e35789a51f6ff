#include "rt/arguments.h"

namespace rt {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

} // namespace

int split_arguments(const char* s, char* p, char** argv, int max_args)
{
    int count = 0;
    for (;;) {
        while (is_blank(*s)) ++s;
        if (*s == '\0' || count == max_args) break;
        argv[count++] = p;
        bool quoted = false;
        for (; *s != '\0' && (quoted || !is_blank(*s)); ++s) {
            const char* run = s;
            while (*run == '\\') ++run;
            if (*run == '"') {
                // Backslashes before a quote pair off; an odd one left over
                // makes the quote a character, else it starts or ends a
                // quoted stretch.
                int n = int(run - s);
                for (; n >= 2; n -= 2) *p++ = '\\';
                if (n == 1) *p++ = '"';
                else quoted = !quoted;
                s = run;
            } else {
                *p++ = *s;
            }
        }
        *p++ = '\0';
    }
    argv[count] = nullptr;
    return count;
}

} // namespace rt
