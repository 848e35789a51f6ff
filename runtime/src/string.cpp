// Strings and characters, ASCII only.
#include "rt/string.h"

namespace rt {

size_t strlen(const char* s)
{
    const char* p = s;
    while (*p) ++p;
    return size_t(p - s);
}

char* strcpy(char* dst, const char* src)
{
    char* d = dst;
    while ((*d++ = *src++) != 0) {}
    return dst;
}

char* strcat(char* dst, const char* src)
{
    strcpy(dst + strlen(dst), src);
    return dst;
}

int strcmp(const char* a, const char* b)
{
    while (*a && *a == *b) { ++a; ++b; }
    // Bytes are compared as unsigned, so 80h and above sort after the ASCII characters even where
    // char is signed.
    return int(uint8_t(*a)) - int(uint8_t(*b));
}

int strncmp(const char* a, const char* b, size_t n)
{
    for (; n; --n, ++a, ++b) {
        // Two equal terminators stop the loop here with 0, so nothing is read past the end of
        // equal strings shorter than n.
        if (*a != *b || !*a) return int(uint8_t(*a)) - int(uint8_t(*b));
    }
    return 0;
}

int stricmp(const char* a, const char* b)
{
    // The largest count leaves a difference or the terminator to end the comparison.
    return strnicmp(a, b, size_t(-1));
}

int strnicmp(const char* a, const char* b, size_t n)
{
    for (; n; --n, ++a, ++b) {
        int ca = tolower(uint8_t(*a)), cb = tolower(uint8_t(*b));
        if (ca != cb || !ca) return ca - cb;
    }
    return 0;
}

char* strchr(const char* s, int c)
{
    const char wanted = char(c);
    for (;; ++s) {
        // The match is tested before the terminator, so a search for 0 returns the end of the
        // string, not null.
        if (*s == wanted) return const_cast<char*>(s);
        if (!*s) return nullptr;
    }
}

char* strrchr(const char* s, int c)
{
    const char wanted = char(c);
    const char* found = nullptr;
    for (;; ++s) {
        if (*s == wanted) found = s;
        if (!*s) return const_cast<char*>(found);
    }
}

char* strstr(const char* haystack, const char* needle)
{
    size_t n = strlen(needle);
    for (; *haystack; ++haystack)
        if (strncmp(haystack, needle, n) == 0) return const_cast<char*>(haystack);
    // An empty needle matches at the first character of a non-empty haystack, because strncmp of 0
    // characters gives 0; only an empty haystack gets here with n == 0.
    return n == 0 ? const_cast<char*>(haystack) : nullptr;
}

char* strupr(char* s)
{
    for (char* p = s; *p; ++p) *p = char(toupper(uint8_t(*p)));
    return s;
}

// Returns the whole length of src, not the number copied, so a result of size or more means the
// text was cut: "hello" into 4 bytes stores "hel" and returns 5. With size 0 nothing is written.
size_t strlcpy(char* dst, const char* src, size_t size)
{
    size_t length = strlen(src);
    if (size) {
        size_t n = length < size - 1 ? length : size - 1;
        memcpy(dst, src, n);
        dst[n] = 0;
    }
    return length;
}

size_t strlcat(char* dst, const char* src, size_t size)
{
    size_t used = 0;
    while (used < size && dst[used]) ++used;
    if (used == size) return size + strlen(src);   // dst holds no terminator
    // used is below size here, so there is room for at least the terminator. The sum is the length
    // the joined text needs: "ab" plus "cdef" in 5 bytes stores "abcd" and returns 6.
    return used + strlcpy(dst + used, src, size - used);
}

void* memcpy(void* dst, const void* src, size_t n)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    while (n--) *d++ = *s++;
    return dst;
}

void* memmove(void* dst, const void* src, size_t n)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    // With overlapping blocks each byte must be read before it is overwritten: forwards when dst
    // is the lower one, from the end when it is the higher.
    if (d < s) {
        while (n--) *d++ = *s++;
    } else if (d > s) {
        d += n;
        s += n;
        while (n--) *--d = *--s;
    }
    return dst;
}

void* memset(void* dst, int c, size_t n)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    while (n--) *d++ = uint8_t(c);
    return dst;
}

int memcmp(const void* a, const void* b, size_t n)
{
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    for (; n; --n, ++x, ++y)
        if (*x != *y) return int(*x) - int(*y);
    return 0;
}

int toupper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
int tolower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
bool isdigit(int c) { return c >= '0' && c <= '9'; }
bool isspace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isalpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace rt
