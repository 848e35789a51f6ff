// DOS's file handle functions (3Ch-42h) as a program makes them through
// INT 21h, for programs whose data lives in the simulated memory. A handle
// belongs to the PSP current when it was opened (DOS keeps it in that PSP's
// handle table): a call with it under another PSP fails as an invalid
// handle, and that program's end closes it. Every call is recorded.
//
// A write to a file made critical (sim::make_write_critical) issues INT
// 24h through the vector table with AH = 39h (a write; fail, retry and
// ignore allowed), AL = 2 (drive C:), DI = 0 (write-protected); the
// handler's AL decides: 0 ignore (DOS reports the write as done, nothing is
// written), 1 retry, 3 fail (error 83). DOS's own handler fails.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

namespace sim {

constexpr uint16_t DOS_FILE_ERROR = 0xFFFF;
constexpr uint8_t CRITICAL_ERROR_VECTOR = 0x24;
constexpr uint8_t CRITICAL_IGNORE = 0;
constexpr uint8_t CRITICAL_RETRY = 1;
constexpr uint8_t CRITICAL_FAIL = 3;

enum class file_call : uint8_t { CREATE, OPEN, CLOSE, SEEK, READ, WRITE, DELETE };

struct file_call_record {
    file_call call;
    uint16_t psp;             // current at the call
    uint16_t handle;
    uint32_t amount;          // seek offset, or the bytes asked to move
    uint32_t result;          // handle, bytes moved, or 1 = done; DOS_FILE_ERROR when it failed
    bool interrupts_enabled;
    std::string path;         // full DOS path of the file
};
const std::vector<file_call_record>& file_calls();
void clear_file_calls();
uint32_t critical_errors_raised();

uint16_t dos_file_create(const char* path);               // handle or DOS_FILE_ERROR
uint16_t dos_file_open(const char* path, uint8_t mode);    // 0 read, 1 write, 2 both
bool dos_file_close(uint16_t handle);
bool dos_file_seek(uint16_t handle, uint32_t offset);     // from the start
uint16_t dos_file_read(uint16_t handle, uint8_t* to, uint16_t count);
uint16_t dos_file_write(uint16_t handle, const uint8_t* from, uint16_t count);
bool dos_file_delete(const char* path);
// Handles still open, of any program.
size_t dos_files_open();

} // namespace sim
