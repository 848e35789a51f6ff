// Number reading and the environment.
#include "rt/stdlib.h"
#include "rt/string.h"
#include "rt/sys.h"

namespace rt {

long atol(const char* s)
{
    while (isspace(uint8_t(*s))) ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    // Unsigned arithmetic: a number too big for long wraps instead of
    // overflowing.
    unsigned long value = 0;
    while (isdigit(uint8_t(*s))) value = value * 10 + unsigned(*s++ - '0');
    return long(negative ? 0ul - value : value);
}

int atoi(const char* s)
{
    return int(atol(s));
}

const char* getenv(const char* name)
{
    return sys::getenv(name);
}

} // namespace rt
