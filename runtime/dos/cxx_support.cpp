// What compiled C++ needs from its runtime: operator new and delete over
// rt::malloc, the pure-virtual trap, and atexit for the destructors of
// function-local statics. Global objects' destructors are not run at the
// end (as in the host build, where the program's end is an exception):
// state that must be put back at exit is registered with rt::atexit.
#include <stddef.h>
#include <new>
#include "rt/stdio.h"
#include "rt/stdlib.h"

namespace {

constexpr int FATAL_EXIT_CODE = 255;

[[noreturn]] void fatal(const char* message)
{
    rt::fputs(message, rt::err);
    rt::exit(FATAL_EXIT_CODE);
}

// Without exceptions a failing new cannot throw; ending the program (its
// exit handlers put the hardware back) is the only safe answer.
void* allocate_or_die(size_t size)
{
    void* p = rt::malloc(size);
    if (!p) fatal("\nOut of memory\n");
    return p;
}

} // namespace

void* operator new(size_t size) { return allocate_or_die(size); }
void* operator new[](size_t size) { return allocate_or_die(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return rt::malloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return rt::malloc(size); }

void operator delete(void* p) noexcept { rt::free(p); }
void operator delete[](void* p) noexcept { rt::free(p); }
void operator delete(void* p, size_t) noexcept { rt::free(p); }
void operator delete[](void* p, size_t) noexcept { rt::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { rt::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { rt::free(p); }

extern "C" {

void __cxa_pure_virtual() { fatal("\nPure virtual function called\n"); }

int atexit(void (*handler)()) { return rt::atexit(handler) ? 0 : -1; }

} // extern "C"
