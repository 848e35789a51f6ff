#include "dialer/app/setup_file.h"

#include "dialer/app/program_state.h"
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "rt/string.h"
#include "rt/sys.h"

const char SETUP_FILE_NAME[] = "QVCONFIG.CFG";

namespace {

// path = directory (length characters of it), a backslash unless it
// already ends with one, then name. False when that does not fit.
bool join_path(const char* directory, size_t length, const char* name, char* path)
{
    if (length >= SETUP_PATH_SIZE)
        return false;
    rt::memcpy(path, directory, length);
    path[length] = '\0';
    if (length == 0 || path[length - 1] != '\\') {
        if (rt::strlcat(path, "\\", SETUP_PATH_SIZE) >= SETUP_PATH_SIZE)
            return false;
    }
    return rt::strlcat(path, name, SETUP_PATH_SIZE) < SETUP_PATH_SIZE;
}

bool found(char* path)
{
    rt::strupr(path);
    return true;
}

} // namespace

bool find_on_path(const char* name, char* path)
{
    char directory[SETUP_PATH_SIZE];
    if (rt::sys::file_exists(name) && rt::sys::current_directory(directory, sizeof directory)
        && join_path(directory, rt::strlen(directory), name, path))
        return found(path);

    // The program's own directory; a program path without a backslash
    // names no directory, and this place is passed over.
    const char* program = rt::sys::program_path();
    const char* last_backslash = program != nullptr ? rt::strrchr(program, '\\') : nullptr;
    if (last_backslash != nullptr
        && join_path(program, static_cast<size_t>(last_backslash - program) + 1, name, path)
        && rt::sys::file_exists(path))
        return found(path);

    const char* entries = rt::sys::getenv("PATH");
    if (entries == nullptr)
        return false;
    for (;;) {
        const char* end = rt::strchr(entries, ';');
        size_t length = end != nullptr ? static_cast<size_t>(end - entries) : rt::strlen(entries);
        if (join_path(entries, length, name, path) && rt::sys::file_exists(path))
            return found(path);
        if (end == nullptr)
            return false;
        entries = end + 1;
    }
}

int16_t load_setup_record(const char* path, setup_record& record)
{
    rt::memset(record.bytes, 0, sizeof record.bytes);
    int16_t handle = rt::sys::open(path, rt::sys::OPEN_READ);
    if (handle < 0)
        return SETUP_NOT_OPENED;
    // One read; a short file leaves the rest of the record zero.
    int32_t got = rt::sys::read(handle, record.bytes, SETUP_RECORD_SIZE);
    rt::sys::close(handle);
    return got < 0 ? SETUP_NOT_READ : static_cast<int16_t>(got);
}

void read_setup_file(const char* path, setup_record& record)
{
    // A file that opens but cannot be read leaves what the read left.
    if (load_setup_record(path, record) == SETUP_NOT_OPENED) {
        rt::fputs("\n\tOops: The Quorvane setup file was not found.\n", rt::err);
        if (demo_mode == 0)
            rt::exit(1);
        record.set_com_port(DEMO_COM_PORT);
        record.set_baud(DEMO_BAUD);
    }
}
