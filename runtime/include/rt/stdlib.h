// Heap, exit and number reading.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace rt {

// Null when the heap cannot satisfy the request; never hands out memory that
// overlaps a live block. free(nullptr) does nothing.
void* malloc(size_t size);
void free(void* p);

// Exit handlers run last-registered first, once each, on every rt::exit and
// on return from main. At most 16; false when full.
bool atexit(void (*handler)());
[[noreturn]] void exit(int code);

long atol(const char* s);     // optional blanks, sign, digits; stops at the first non-digit
int atoi(const char* s);
const char* getenv(const char* name);

} // namespace rt
