// rt::sys for DOS: INT 21h file handles, the clock, the environment, the
// exit, and the heap arena between the start-up's copies and the stack.
#include "rt/sys.h"
#include "bios_call.h"
#include "dos_functions.h"
#include "memory_layout.h"
#include "process_info.h"
#include "rt/string.h"

namespace rt {
namespace sys {
namespace {

// DOS keeps paths to 64 characters of directory plus a name; anything this
// long is no path it can use.
constexpr size_t MAX_PATH_LENGTH = 127;
constexpr uint16_t ATTRIBUTES_NORMAL = 0;

// Shared by the calls that take a path: a null pointer or 128 characters and more fail here,
// before DOS sees them; 127 still pass.
bool path_fits(const char* path) { return path && strlen(path) <= MAX_PATH_LENGTH; }

// The frame comes by reference so that AX is read in here, after the interrupt has stored it,
// whichever argument the caller evaluates first. On carry AX holds DOS's error code, which is
// dropped for -1.
int16_t handle_or_fail(bool carry, const x86_regs& r) { return carry ? -1 : int16_t(r.ax); }

} // namespace

int16_t open(const char* path, open_mode mode)
{
    if (!path_fits(path)) return -1;
    x86_regs r = make_regs(dos_ax(DOS_OPEN, mode));
    r.dx = near_offset(path);
    return handle_or_fail(call_int21(&r), r);
}

// A file that already exists under this name is cut to zero length.
int16_t create(const char* path)
{
    if (!path_fits(path)) return -1;
    x86_regs r = make_regs(dos_ax(DOS_CREATE));
    r.cx = ATTRIBUTES_NORMAL;
    r.dx = near_offset(path);
    return handle_or_fail(call_int21(&r), r);
}

int16_t close(int16_t handle)
{
    x86_regs r = make_regs(dos_ax(DOS_CLOSE));
    r.bx = uint16_t(handle);
    return call_int21(&r) ? -1 : 0;
}

int16_t commit(int16_t handle)
{
    x86_regs r = make_regs(dos_ax(DOS_COMMIT));
    r.bx = uint16_t(handle);
    return call_int21(&r) ? -1 : 0;
}

int32_t read(int16_t handle, void* buffer, uint16_t count)
{
    if (count == 0) return 0;
    x86_regs r = make_regs(dos_ax(DOS_READ));
    r.bx = uint16_t(handle);
    r.cx = count;
    r.dx = near_offset(buffer);
    // The result is 32 bits wide so that a count above 32,767 stays positive and apart from -1. At
    // the end of the file it is 0.
    return call_int21(&r) ? -1 : int32_t(r.ax);
}

int32_t write(int16_t handle, const void* buffer, uint16_t count)
{
    // A write of 0 bytes would cut the file at its current position.
    if (count == 0) return 0;
    x86_regs r = make_regs(dos_ax(DOS_WRITE));
    r.bx = uint16_t(handle);
    r.cx = count;
    r.dx = near_offset(buffer);
    // A full disk sets no carry: it shows as a result smaller than count, so callers must compare
    // the two.
    return call_int21(&r) ? -1 : int32_t(r.ax);
}

int32_t seek(int16_t handle, int32_t offset, seek_origin origin)
{
    x86_regs r = make_regs(dos_ax(DOS_SEEK, origin));
    r.bx = uint16_t(handle);
    // CX:DX takes the offset as two's complement: -2 goes in as FFFFh:FFFEh, which steps back from
    // the current position or the end.
    r.cx = uint16_t(uint32_t(offset) >> 16);
    r.dx = uint16_t(offset);
    if (call_int21(&r)) return -1;
    return int32_t(uint32_t(r.dx) << 16 | r.ax);
}

// Only the call's success counts, so a directory's name gives true as well.
bool file_exists(const char* path)
{
    if (!path_fits(path)) return false;
    x86_regs r = make_regs(dos_ax(DOS_ATTRIBUTES, 0));
    r.dx = near_offset(path);
    return !call_int21(&r);
}

bool current_directory(char* buffer, uint16_t size)
{
    x86_regs r = make_regs(dos_ax(DOS_CURRENT_DRIVE));
    call_int21(&r);
    char drive = char('A' + r.al());
    char directory[64];   // DOS fills at most 64 bytes, without drive and first backslash
    r = make_regs(dos_ax(DOS_CURRENT_DIRECTORY));
    r.dx = 0;             // the current drive
    r.si = near_offset(directory);
    if (call_int21(&r)) return false;
    directory[sizeof directory - 1] = 0;
    // Three characters for the drive, colon and backslash: "DOS\BIN" gives 10 and needs a size of
    // 11 with the NUL. In the root, directory is empty and 4 bytes do. When it does not fit,
    // buffer stays untouched.
    size_t length = 3 + strlen(directory);
    if (!buffer || length + 1 > size) return false;
    buffer[0] = drive;
    buffer[1] = ':';
    buffer[2] = '\\';
    strcpy(buffer + 3, directory);
    return true;
}

const char* getenv(const char* name)
{
    if (!name) return nullptr;
    size_t n = strlen(name);
    // Steps from string to string until the empty one. The '=' must follow directly, so "PATH"
    // does not match "PATHEXT=". Case counts, and the result points into the start-up's copy.
    for (const char* e = dos::environment(); *e; e += strlen(e) + 1)
        if (strncmp(e, name, n) == 0 && e[n] == '=') return e + n + 1;
    return nullptr;
}

const char* program_path() { return dos::program_path(); }
const char* command_tail() { return dos::command_tail(); }

void get_time(dos_time* t)
{
    x86_regs r = make_regs(dos_ax(DOS_GET_TIME));
    call_int21(&r);
    t->hour = r.ch();
    t->minute = r.cl();
    t->second = r.dh();
    t->hundredths = r.dl();
}

void get_date(dos_date* d)
{
    x86_regs r = make_regs(dos_ax(DOS_GET_DATE));
    call_int21(&r);
    d->year = r.cx;
    d->month = r.dh();
    d->day = r.dl();
    d->weekday = r.al();
}

void terminate(uint8_t code)
{
    x86_regs r = make_regs(dos_ax(DOS_EXIT, code));
    call_int21(&r);
    for (;;) {}
}

// Depends on copy_environment having set free_memory_start, which happens before the constructors
// run, so they can already use the heap. Until then the pointer is null and the arena is empty.
void* heap_arena(uint32_t* size)
{
    char* start = dos::free_memory_start;
    if (!start || start >= __stack_limit) {
        *size = 0;
        return nullptr;
    }
    *size = uint32_t(__stack_limit - start);
    return start;
}

} // namespace sys
} // namespace rt
