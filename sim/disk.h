// The simulated drive C:. After each sim::reset it is a fresh temporary
// directory on the host, and the DOS current directory is its root. DOS
// paths map into it as DOS reads them: drive C: only, '\' or '/' between
// names, "." and "..", case ignored, names cut to 8 + 3 characters. Files
// and directories are created in upper case.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

namespace sim {

// Test helpers; each throws std::runtime_error when the path is no DOS
// path or the host refuses.
void write_file(const std::string& dos_path, const std::string& bytes);
std::string read_file(const std::string& dos_path);
bool file_exists(const std::string& dos_path);          // a file (not a directory)
void make_directory(const std::string& dos_path);
void set_current_directory(const std::string& dos_path); // must exist
std::string current_directory();                         // "C:\\" or "C:\\SUB"
std::string host_root();                                 // where C:\ lives on the host

// Faults for error tests, until the next reset. Paths name one file.
void make_open_fail(const std::string& dos_path);        // open and create fail
void make_read_fail(const std::string& dos_path, uint32_t after_bytes = 0);
void make_seek_fail(const std::string& dos_path);
// Writes to the file meet a critical error (a write-protected disk): DOS
// asks INT 24h, and what the handler answers decides (sim/dos_files.h).
void make_write_critical(const std::string& dos_path);
// Writes that would make the files on the drive grow by more than this are
// cut short, as on a full disk. Default: no limit.
void set_disk_free_bytes(uint64_t bytes);
uint64_t disk_free_bytes();

// For the simulated DOS calls.
namespace disk {

// The full DOS form of a path ("C:\DIR\FILE.TXT"), or empty when the path
// is not a valid DOS path.
std::string full_dos_path(const char* dos_path);
// The host path of a full DOS path; the last name need not exist.
std::string host_path(const std::string& full_dos);
bool open_fails(const std::string& full_dos);
uint32_t read_fail_offset(const std::string& full_dos);  // UINT32_MAX when none
bool seek_fails(const std::string& full_dos);
bool write_critical(const std::string& full_dos);
// Free bytes on the drive (very many when unlimited), and taking some.
uint64_t free_space();
void use_space(uint64_t bytes);

} // namespace disk
} // namespace sim
