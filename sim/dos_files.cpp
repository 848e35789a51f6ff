/*
 * Carries out DOS file calls through rt::sys while keeping its own table of which program opened
 * each handle and under which path. A call that takes a handle looks it up there first, so another
 * program's handle fails before it reaches rt::sys. Results pass through record, which logs the
 * call and hands the value back to be returned. Writes to files marked critical take a separate
 * road through the INT 24h vector and do not reach the disk.
 */
#include "sim/dos_files.h"

#include <stdio.h>

#include <map>

#include "rt/sys.h"
#include "sim/cpu.h"
#include "sim/disk.h"
#include "sim/dos_process.h"
#include "sim/interrupts.h"
#include "sim/machine.h"
#include "sim/vectors.h"

namespace sim {
namespace {

constexpr uint8_t CRITICAL_WRITE_ALLOWED_ANSWERS = 0x39;
constexpr uint8_t DRIVE_C = 2;
constexpr uint16_t WRITE_PROTECTED = 0;
constexpr int CRITICAL_RETRIES_MAX = 3;

struct open_file { uint16_t psp; std::string path; };

struct files_state {
    std::map<uint16_t, open_file> open;
    std::vector<file_call_record> calls;
    uint32_t critical = 0;
};

files_state& state()
{
    static files_state s;
    return s;
}

// Returning the result lets callers log and return in one expression. The PSP and interrupt flag
// are taken at this moment, after the work of the call is done.
uint32_t record(file_call call, uint16_t handle, uint32_t amount, uint32_t result, const std::string& path)
{
    state().calls.push_back(
        file_call_record{call, current_psp(), handle, amount, result, interrupts_enabled(), path});
    return result;
}

// The file behind a handle of the current program, or null.
const open_file* owned(uint16_t handle)
{
    // A handle held by another program is treated just like an unknown one.
    const auto it = state().open.find(handle);
    return it == state().open.end() || it->second.psp != current_psp() ? nullptr : &it->second;
}

// INT 24h for a write that meets the critical error: the handler's answer.
uint8_t ask_critical_handler()
{
    ++state().critical;
    // The whole register file is saved because the request and the handler both change it; only AL
    // is taken from the handler before the interrupted program's values return.
    const registers saved = regs();
    registers& r = regs();
    // AH = 39h and AL = 2 make AX 3902h.
    r.ax = uint16_t(CRITICAL_WRITE_ALLOWED_ANSWERS << 8 | DRIVE_C);
    r.di = WRITE_PROTECTED;
    uint8_t answer = CRITICAL_FAIL;
    // While the vector still holds its BIOS default there is no handler to ask, and the answer
    // stays at fail.
    if (vector(CRITICAL_ERROR_VECTOR) != bios_vector(CRITICAL_ERROR_VECTOR)) {
        software_interrupt(CRITICAL_ERROR_VECTOR);
        answer = r.al();
    }
    regs() = saved;
    return answer;
}

// The machine's reset has closed every handle already.
void reset_files() { state() = files_state{}; }

// The comma expression registers the hook while static objects are initialized; the true only
// gives the constant a value.
const bool files_hooked = (add_reset_hook(&reset_files), true);

} // namespace

const std::vector<file_call_record>& file_calls() { return state().calls; }
void clear_file_calls() { state().calls.clear(); }
uint32_t critical_errors_raised() { return state().critical; }

uint16_t dos_file_create(const char* path)
{
    const std::string full = disk::full_dos_path(path);
    const int16_t handle = rt::sys::create(path);
    if (handle < 0)
        return uint16_t(record(file_call::CREATE, 0, 0, DOS_FILE_ERROR, full));
    state().open[uint16_t(handle)] = open_file{current_psp(), full};
    return uint16_t(record(file_call::CREATE, uint16_t(handle), 0, uint16_t(handle), full));
}

uint16_t dos_file_open(const char* path, uint8_t mode)
{
    const std::string full = disk::full_dos_path(path);
    const int16_t handle = rt::sys::open(path, rt::sys::open_mode(mode));
    if (handle < 0)
        return uint16_t(record(file_call::OPEN, 0, mode, DOS_FILE_ERROR, full));
    state().open[uint16_t(handle)] = open_file{current_psp(), full};
    return uint16_t(record(file_call::OPEN, uint16_t(handle), mode, uint16_t(handle), full));
}

bool dos_file_close(uint16_t handle)
{
    const open_file* file = owned(handle);
    if (file == nullptr)
        return record(file_call::CLOSE, handle, 0, DOS_FILE_ERROR, "") != DOS_FILE_ERROR;
    // Copied because erase destroys the entry that file points to, and the record still needs the
    // path.
    const std::string path = file->path;
    rt::sys::close(int16_t(handle));
    state().open.erase(handle);
    return record(file_call::CLOSE, handle, 0, 1, path) != DOS_FILE_ERROR;
}

bool dos_file_seek(uint16_t handle, uint32_t offset)
{
    const open_file* file = owned(handle);
    // The tests stop at the first failure, so a seek fault leaves the real position untouched.
    // Success means that the position reached is exactly the one asked for.
    const bool ok = file != nullptr && !disk::seek_fails(file->path) &&
                    rt::sys::seek(int16_t(handle), int32_t(offset), rt::sys::SEEK_FROM_START) == int32_t(offset);
    return record(file_call::SEEK, handle, offset, ok ? 1 : DOS_FILE_ERROR, file ? file->path : "") == 1;
}

uint16_t dos_file_read(uint16_t handle, uint8_t* to, uint16_t count)
{
    const open_file* file = owned(handle);
    // A handle that is not owned is given -1, so it takes the same path as a failed read.
    const int32_t n = file == nullptr ? -1 : rt::sys::read(int16_t(handle), to, count);
    return uint16_t(record(file_call::READ, handle, count, n < 0 ? DOS_FILE_ERROR : uint32_t(n),
                           file ? file->path : ""));
}

uint16_t dos_file_write(uint16_t handle, const uint8_t* from, uint16_t count)
{
    const open_file* file = owned(handle);
    if (file == nullptr)
        return uint16_t(record(file_call::WRITE, handle, count, DOS_FILE_ERROR, ""));
    // A copy stays valid even if the critical error handler closes files and so changes the table.
    const std::string path = file->path;
    if (disk::write_critical(path)) {
        // Starting from retry makes the loop ask at least once. A handler that answers retry three
        // times ends the loop, and the write then counts as failed.
        uint8_t answer = CRITICAL_RETRY;
        for (int tries = 0; answer == CRITICAL_RETRY && tries < CRITICAL_RETRIES_MAX; ++tries)
            answer = ask_critical_handler();
        return uint16_t(record(file_call::WRITE, handle, count, answer == CRITICAL_IGNORE ? count : DOS_FILE_ERROR,
                               path));
    }
    const int32_t n = rt::sys::write(int16_t(handle), from, count);
    return uint16_t(record(file_call::WRITE, handle, count, n < 0 ? DOS_FILE_ERROR : uint32_t(n), path));
}

bool dos_file_delete(const char* path)
{
    const std::string full = disk::full_dos_path(path);
    // The test for a regular file comes first because remove would also delete an empty directory
    // on a POSIX host. A file made to fail on opening cannot be deleted either.
    const bool ok = !full.empty() && file_exists(full) && !disk::open_fails(full) &&
                    ::remove(disk::host_path(full).c_str()) == 0;
    return record(file_call::DELETE, 0, 0, ok ? 1 : DOS_FILE_ERROR, full) == 1;
}

size_t dos_files_open() { return state().open.size(); }

namespace parts {
void close_files_of(uint16_t psp)
{
    // These closes bypass record, so a program's end adds nothing to the call list. Erasing
    // returns the next entry, which keeps the walk valid.
    for (auto it = state().open.begin(); it != state().open.end();) {
        if (it->second.psp == psp) {
            rt::sys::close(int16_t(it->first));
            it = state().open.erase(it);
        } else {
            ++it;
        }
    }
}
} // namespace parts

} // namespace sim
