// The runtime's machine layer: the few DOS services everything else in the
// runtime is built on. Two implementations: runtime/dos (INT 21h) for the DOS
// programs, sim/ (the simulated PC) for the host build.
#pragma once
#include <stdint.h>

namespace rt {
namespace sys {

// File handles, as DOS numbers them. 0 stdin, 1 stdout, 2 stderr.
constexpr int16_t STDIN = 0;
constexpr int16_t STDOUT = 1;
constexpr int16_t STDERR = 2;

enum open_mode : uint8_t { OPEN_READ = 0, OPEN_WRITE = 1, OPEN_READ_WRITE = 2 };
enum seek_origin : uint8_t { SEEK_FROM_START = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2 };

// Each returns a handle (>= 0) or -1; -1 also for a path that does not fit.
int16_t open(const char* path, open_mode mode);   // INT 21h 3Dh
int16_t create(const char* path);                 // INT 21h 3Ch, truncates
int16_t close(int16_t handle);                    // 0 or -1
// INT 21h 68h: DOS writes its buffers of the file and its directory entry
// to the disk, as a close would. 0 or -1.
int16_t commit(int16_t handle);
// Bytes moved, or -1 on error. A short write means the disk is full.
int32_t read(int16_t handle, void* buffer, uint16_t count);
int32_t write(int16_t handle, const void* buffer, uint16_t count);
int32_t seek(int16_t handle, int32_t offset, seek_origin origin); // new position or -1
bool file_exists(const char* path);               // INT 21h 4300h succeeds

// Current drive and directory as "C:\DIR\SUB" (no trailing backslash except
// at the root, "C:\"). False when it does not fit into size bytes.
bool current_directory(char* buffer, uint16_t size);

// The environment: value of NAME or null. Names are matched exactly (DOS
// keeps them in upper case).
const char* getenv(const char* name);
// Full path of the running program, from behind the environment block.
const char* program_path();

// Command tail of the PSP, without its leading blank handling: the raw text
// (at most 127 characters), NUL-terminated.
const char* command_tail();

struct dos_time { uint8_t hour, minute, second, hundredths; };
struct dos_date { uint16_t year; uint8_t month, day, weekday; };
void get_time(dos_time* t);                       // INT 21h 2Ch
void get_date(dos_date* d);                       // INT 21h 2Ah

// Ends the process with the exit code. Called by rt::exit after the exit
// handlers ran; nothing else should call it.
[[noreturn]] void terminate(uint8_t code);

// Heap memory for rt::malloc: the runtime asks once for its arena.
// Returns the start of the arena and its size, or size 0.
void* heap_arena(uint32_t* size);

} // namespace sys
} // namespace rt
