// The DOS file handle calls of rt::sys on the simulated drive. Handles are
// numbered as DOS numbers them: the lowest free entry of a 20-entry table,
// 0 to 2 the console, 3 AUX and 4 PRN, all five open at start.
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "rt/sys.h"
#include "sim/console_io.h"
#include "sim/disk.h"
#include "sim/machine_parts.h"

namespace fs = std::filesystem;

namespace sim {
namespace {

constexpr int16_t HANDLE_COUNT = 20;
constexpr int16_t AUX_HANDLE = 3;
constexpr int16_t PRN_HANDLE = 4;

enum class device { NONE, CONSOLE, AUX, PRINTER, FILE };

// A FILE entry owns its host descriptor; devices have fd -1. Devices keep the default read-write
// mode, so the mode checks in read and write let them through.
struct handle_entry {
    device kind = device::NONE;
    int fd = -1;
    rt::sys::open_mode mode = rt::sys::OPEN_READ_WRITE;
    std::string full_dos;
};

handle_entry handles[HANDLE_COUNT];

// Null for a number out of range or a free entry; the handle calls turn that into -1.
handle_entry* entry(int16_t handle)
{
    if (handle < 0 || handle >= HANDLE_COUNT || handles[handle].kind == device::NONE)
        return nullptr;
    return &handles[handle];
}

// Going back to the default entry also frees the number. Devices and free entries have no
// descriptor to close.
void close_entry(handle_entry& e)
{
    if (e.fd >= 0)
        ::close(e.fd);
    e = handle_entry();
}

void open_standard_handles()
{
    for (int16_t h = 0; h <= PRN_HANDLE; ++h) {
        close_entry(handles[h]);
        handles[h].kind = h == AUX_HANDLE ? device::AUX : h == PRN_HANDLE ? device::PRINTER : device::CONSOLE;
    }
}

// With the five standard handles open the first file gets 5; after handle 1 is closed, the next
// open gets 1, which is how DOS programs redirect output.
int16_t free_handle()
{
    for (int16_t h = 0; h < HANDLE_COUNT; ++h)
        if (handles[h].kind == device::NONE)
            return h;
    return -1;
}

// The simulated refusals come before the host's open, since O_TRUNC would already have emptied the
// file. The table entry is filled only once there is a descriptor, so a failure leaves nothing to
// undo.
int16_t open_file(const char* path, rt::sys::open_mode mode, bool create)
{
    const std::string full = disk::full_dos_path(path);
    if (full.empty() || disk::open_fails(full) || mode > rt::sys::OPEN_READ_WRITE)
        return -1;
    const int16_t handle = free_handle();
    if (handle < 0)
        return -1;
    const std::string host = disk::host_path(full);
    std::error_code error;
    // The host would open a directory for reading without an error.
    if (fs::is_directory(host, error))
        return -1;
    int flags = mode == rt::sys::OPEN_READ ? O_RDONLY : mode == rt::sys::OPEN_WRITE ? O_WRONLY : O_RDWR;
    if (create)
        flags = O_RDWR | O_CREAT | O_TRUNC;
    const int fd = ::open(host.c_str(), flags, 0644);
    if (fd < 0)
        return -1;
    handles[handle].kind = device::FILE;
    handles[handle].fd = fd;
    handles[handle].mode = mode;
    handles[handle].full_dos = full;
    return handle;
}

// A read that crosses the file's failing offset is cut there, and one that starts at or behind it
// fails: with the offset at 1000, 200 bytes from 900 give 100, and the next read gives -1.
int32_t read_from_file(handle_entry& e, void* buffer, uint16_t count)
{
    const off_t position = lseek(e.fd, 0, SEEK_CUR);
    const uint32_t fail_at = disk::read_fail_offset(e.full_dos);
    if (position < 0 || uint64_t(position) >= fail_at)
        return -1;
    if (uint64_t(position) + count > fail_at)
        count = uint16_t(fail_at - uint64_t(position));
    const ssize_t n = ::read(e.fd, buffer, count);
    return n < 0 ? -1 : int32_t(n);
}

int32_t write_to_file(handle_entry& e, const void* buffer, uint16_t count)
{
    const off_t position = lseek(e.fd, 0, SEEK_CUR);
    struct stat info;
    if (position < 0 || fstat(e.fd, &info) != 0)
        return -1;
    // The file grows from its size to the end of the write; on a full disk
    // only what fits is written.
    const uint64_t size = uint64_t(info.st_size);
    // With size 1000, 500 bytes free and position 1200, a write of 400 may reach 1500: 300 bytes
    // are written, and 500 are taken from the free space because the gap from 1000 counts too.
    const uint64_t start = uint64_t(position);
    const uint64_t room_end = size + disk::free_space();
    uint64_t allowed = count;
    if (start + count > room_end)
        allowed = room_end > start ? room_end - start : 0;
    if (allowed == 0)
        return 0;
    const ssize_t n = ::write(e.fd, buffer, size_t(allowed));
    // Overwriting inside the file takes no space.
    if (n > 0 && start + uint64_t(n) > size)
        disk::use_space(start + uint64_t(n) - size);
    return n < 0 ? -1 : int32_t(n);
}

} // namespace

namespace parts {

void reset_file_handles()
{
    for (handle_entry& e : handles)
        close_entry(e);
    open_standard_handles();
}

// The standard handles are opened afresh as well, so a program that closed or redirected one does
// not affect the next.
void close_program_files() { reset_file_handles(); }

} // namespace parts
} // namespace sim

namespace rt {
namespace sys {

using sim::device;

int16_t open(const char* path, open_mode mode) { return sim::open_file(path, mode, false); }

int16_t create(const char* path) { return sim::open_file(path, OPEN_READ_WRITE, true); }

int16_t close(int16_t handle)
{
    sim::handle_entry* e = sim::entry(handle);
    if (e == nullptr)
        return -1;
    sim::close_entry(*e);
    return 0;
}

// The simulated drive's files are the host's: every write is on the disk.
int16_t commit(int16_t handle) { return sim::entry(handle) == nullptr ? -1 : 0; }

// A count of 0 succeeds even for an invalid handle. The 32-bit result keeps 65535 bytes read apart
// from -1.
int32_t read(int16_t handle, void* buffer, uint16_t count)
{
    if (count == 0)
        return 0;
    sim::handle_entry* e = sim::entry(handle);
    if (e == nullptr || e->mode == OPEN_WRITE)
        return -1;
    switch (e->kind) {
    case device::CONSOLE:
        return sim::console_read(buffer, count);
    case device::FILE:
        return sim::read_from_file(*e, buffer, count);
    // AUX and PRN deliver nothing, which looks like the end of a file.
    default:
        return 0;
    }
}

int32_t write(int16_t handle, const void* buffer, uint16_t count)
{
    // The DOS build never passes DOS a write of 0 bytes (it would cut the
    // file at its position).
    if (count == 0)
        return 0;
    sim::handle_entry* e = sim::entry(handle);
    if (e == nullptr || e->mode == OPEN_READ)
        return -1;
    switch (e->kind) {
    case device::CONSOLE:
        sim::console_write(handle, buffer, count);
        return count;
    case device::FILE:
        return sim::write_to_file(*e, buffer, count);
    // Output to AUX and PRN is dropped but reported as written in full.
    default:
        return count;
    }
}

int32_t seek(int16_t handle, int32_t offset, seek_origin origin)
{
    sim::handle_entry* e = sim::entry(handle);
    if (e == nullptr || origin > SEEK_FROM_END)
        return -1;
    // Devices have no position, so a valid origin with whatever offset gives 0.
    if (e->kind != device::FILE)
        return 0;
    const int whence = origin == SEEK_FROM_START ? SEEK_SET : origin == SEEK_FROM_CURRENT ? SEEK_CUR : SEEK_END;
    const off_t position = lseek(e->fd, offset, whence);
    return position < 0 || position > INT32_MAX ? -1 : int32_t(position);
}

bool file_exists(const char* path)
{
    const std::string full = sim::disk::full_dos_path(path);
    // The root is reported as missing, while other directories on the drive count as existing.
    if (full.empty() || full == "C:\\")
        return false;
    std::error_code error;
    return fs::exists(sim::disk::host_path(full), error);
}

bool current_directory(char* buffer, uint16_t size)
{
    const std::string text = sim::current_directory();
    // size includes the NUL: a text of 8 characters needs 9. If it does not fit, buffer is left
    // untouched.
    if (size == 0 || text.size() + 1 > size)
        return false;
    memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

} // namespace sys
} // namespace rt
