/*
 * Maps DOS paths onto a temporary host directory and keeps the faults and the free space that
 * tests set up. A path is first resolved against the current directory into a list of 8.3 names,
 * then joined into a full DOS path, and from that the host path is found one name at a time. The
 * full form is also the key of the fault tables, so differently spelled paths to a file meet the
 * same fault. One state holds all of this, and reset_disk renews it together with the directory.
 */
#include "sim/disk.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>
#include <string.h>

#include "sim/machine_parts.h"

namespace fs = std::filesystem;

namespace sim {
namespace {

constexpr size_t DOS_PATH_MAX = 127;
constexpr size_t NAME_MAX_CHARS = 8;
constexpr size_t EXTENSION_MAX_CHARS = 3;
// The dot is absent because dos_name splits at it and deals with extra dots itself.
constexpr const char* INVALID_NAME_CHARS = "\"*+,/:;<=>?[\\]| ";

struct disk_state {
    fs::path root;
    std::vector<std::string> current;      // names of the current directory, from the root down
    std::set<std::string> open_faults;
    std::set<std::string> seek_faults;
    std::set<std::string> critical_writes;
    std::map<std::string, uint32_t> read_faults;
    // UINT64_MAX stands for no limit; such a drive is not charged for writes.
    uint64_t free_bytes = UINT64_MAX;
};

disk_state& state()
{
    static disk_state s;
    return s;
}

void remove_drive_at_exit()
{
    std::error_code ignored;
    if (!state().root.empty())
        fs::remove_all(state().root, ignored);
}

void make_fresh_root()
{
    disk_state& s = state();
    std::error_code ignored;
    if (!s.root.empty())
        fs::remove_all(s.root, ignored);
    std::string pattern = (fs::temp_directory_path() / "qvsim-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so pattern afterwards holds the real
    // directory.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("sim: cannot make a temporary directory for drive C:");
    // A static initializer runs once, so repeated resets register the handler a single time; it
    // removes whichever root is current at exit. The state was constructed before this
    // registration, so the handler runs before the state is destroyed.
    static const bool removal_registered = atexit(remove_drive_at_exit) == 0;
    (void)removal_registered;
    s.root = pattern;
}

const fs::path& root()
{
    // Lets the drive be used before the first reset.
    if (state().root.empty())
        make_fresh_root();
    return state().root;
}

// One name of a path in its 8.3 upper-case form; empty when invalid.
std::string dos_name(const std::string& piece)
{
    // "readme.text" becomes "README.TEX" and "a." becomes "A", while ".txt" and "a.b.c" give an
    // empty result.
    const size_t dot = piece.find('.');
    std::string name = piece.substr(0, dot);
    std::string extension = dot == std::string::npos ? std::string() : piece.substr(dot + 1);
    if (extension.find('.') != std::string::npos || name.empty())
        return std::string();
    // The characters are checked before the cut, so a bad one beyond the eighth place still makes
    // the name invalid. The cast keeps characters above 127 from counting as control characters.
    for (const std::string* part : {&name, &extension})
        for (char c : *part)
            if (uint8_t(c) < 32 || strchr(INVALID_NAME_CHARS, c) != nullptr)
                return std::string();
    name.resize(std::min(name.size(), NAME_MAX_CHARS));
    extension.resize(std::min(extension.size(), EXTENSION_MAX_CHARS));
    std::string result = name;
    if (!extension.empty())
        result += "." + extension;
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return result;
}

// The names below C:\ that a DOS path stands for; false when invalid.
bool resolve(const char* dos_path, std::vector<std::string>* names)
{
    if (dos_path == nullptr)
        return false;
    std::string text = dos_path;
    if (text.empty() || text.size() > DOS_PATH_MAX)
        return false;
    // The drive prefix alone does not make a path absolute: "C:A.TXT" is still taken from the
    // current directory.
    if (text.size() >= 2 && text[1] == ':') {
        if (text[0] != 'C' && text[0] != 'c')
            return false;
        text.erase(0, 2);
    }
    const auto is_separator = [](char c) { return c == '\\' || c == '/'; };
    if (!text.empty() && is_separator(text[0])) {
        names->clear();
        text.erase(0, 1);
        if (text.empty())
            return true;                   // the root itself
    } else {
        *names = state().current;
        if (text.empty())
            return true;                   // "C:" is the current directory
    }
    // With SUB as the current directory, "..\a.txt" starts from the list SUB, drops it at "..",
    // and adds A.TXT, which joins to "C:\A.TXT". On failure the list may be left half built, so
    // callers must ignore it.
    size_t start = 0;
    for (;;) {
        const size_t end = std::find_if(text.begin() + start, text.end(), is_separator) - text.begin();
        const std::string piece = text.substr(start, end - start);
        if (piece == "..") {
            // Climbing above the root makes the whole path invalid.
            if (names->empty())
                return false;
            names->pop_back();
        } else if (piece != ".") {
            const std::string name = dos_name(piece);
            // Two separators in a row give an empty piece, which is refused here as well.
            if (name.empty())
                return false;
            names->push_back(name);
        }
        if (end == text.size())
            return true;
        start = end + 1;
        if (start == text.size())
            return false;                  // a trailing separator
    }
}

std::string join(const std::vector<std::string>& names)
{
    std::string full = "C:\\";
    for (size_t i = 0; i < names.size(); ++i)
        full += (i ? "\\" : "") + names[i];
    return full;
}

// Undoes join: the first three characters, "C:\", are skipped, and the root gives an empty list.
// The text must be a full DOS path, since substr throws on one shorter than three characters.
std::vector<std::string> split_full(const std::string& full_dos)
{
    std::vector<std::string> names;
    std::stringstream rest(full_dos.substr(3));
    std::string name;
    while (std::getline(rest, name, '\\'))
        names.push_back(name);
    return names;
}

// The host entry in `dir` whose name DOS would read as `name`.
fs::path host_entry(const fs::path& dir, const std::string& name)
{
    std::error_code error;
    // The exact name is tried first; only then is the directory searched for a host name, perhaps
    // in lower case or longer than 8.3, that shortens to the same DOS name. When nothing matches,
    // the DOS name itself is returned so that a new file can be created under it.
    if (fs::exists(dir / name, error))
        return dir / name;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        if (dos_name(it->path().filename().string()) == name)
            return it->path();
    return dir / name;
}

std::string full_or_throw(const std::string& dos_path)
{
    const std::string full = disk::full_dos_path(dos_path.c_str());
    if (full.empty())
        throw std::runtime_error("sim: not a DOS path: " + dos_path);
    return full;
}

} // namespace

namespace disk {

std::string full_dos_path(const char* dos_path)
{
    std::vector<std::string> names;
    return resolve(dos_path, &names) ? join(names) : std::string();
}

std::string host_path(const std::string& full_dos)
{
    fs::path path = root();
    // Each name is looked up inside the host directory found for the one before it, so directories
    // with lower-case host names work too.
    for (const std::string& name : split_full(full_dos))
        path = host_entry(path, name);
    return path.string();
}

bool open_fails(const std::string& full_dos) { return state().open_faults.count(full_dos) != 0; }

bool seek_fails(const std::string& full_dos) { return state().seek_faults.count(full_dos) != 0; }
bool write_critical(const std::string& full_dos) { return state().critical_writes.count(full_dos) != 0; }

uint32_t read_fail_offset(const std::string& full_dos)
{
    const auto it = state().read_faults.find(full_dos);
    return it == state().read_faults.end() ? UINT32_MAX : it->second;
}

uint64_t free_space()
{
    // Large, yet far from overflowing when added to a file size.
    constexpr uint64_t UNLIMITED = uint64_t(1) << 48;
    return state().free_bytes == UINT64_MAX ? UNLIMITED : state().free_bytes;
}

void use_space(uint64_t bytes)
{
    disk_state& s = state();
    // The amount taken is capped at what is left, so the count stops at zero and does not wrap
    // round to a huge value.
    if (s.free_bytes != UINT64_MAX)
        s.free_bytes -= std::min(bytes, s.free_bytes);
}

} // namespace disk

void write_file(const std::string& dos_path, const std::string& bytes)
{
    // Neither the faults nor the free space are consulted here, so a test can fill a file that it
    // has already made to fail.
    const std::string host = disk::host_path(full_or_throw(dos_path));
    std::ofstream file(host, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    // A failed open is caught here too, because the stream stays in its failed state through the
    // write.
    if (!file)
        throw std::runtime_error("sim: cannot write " + dos_path);
}

std::string read_file(const std::string& dos_path)
{
    const std::string host = disk::host_path(full_or_throw(dos_path));
    std::ifstream file(host, std::ios::binary);
    // On some hosts a directory opens as a stream without an error, hence the separate test.
    if (!file || fs::is_directory(host))
        throw std::runtime_error("sim: no file " + dos_path);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// An invalid path gives false here, not an exception.
bool file_exists(const std::string& dos_path)
{
    const std::string full = disk::full_dos_path(dos_path.c_str());
    std::error_code error;
    return !full.empty() && fs::is_regular_file(disk::host_path(full), error);
}

void make_directory(const std::string& dos_path)
{
    std::error_code error;
    // A directory that already exists is no error, but the parent must be there, since one level
    // is created.
    fs::create_directory(disk::host_path(full_or_throw(dos_path)), error);
    if (error)
        throw std::runtime_error("sim: cannot make directory " + dos_path);
}

void set_current_directory(const std::string& dos_path)
{
    const std::string full = full_or_throw(dos_path);
    std::error_code error;
    if (!fs::is_directory(disk::host_path(full), error))
        throw std::runtime_error("sim: no directory " + dos_path);
    // The names are stored in their resolved form, so later relative paths start from a list
    // without "." or "..".
    state().current = split_full(full);
}

std::string current_directory() { return join(state().current); }

std::string host_root() { return root().string(); }

// A relative path is resolved now; changing the current directory later does not move the fault.
void make_open_fail(const std::string& dos_path) { state().open_faults.insert(full_or_throw(dos_path)); }

void make_read_fail(const std::string& dos_path, uint32_t after_bytes)
{
    // A second call for the same file replaces the offset of the first.
    state().read_faults[full_or_throw(dos_path)] = after_bytes;
}

void make_seek_fail(const std::string& dos_path) { state().seek_faults.insert(full_or_throw(dos_path)); }
void make_write_critical(const std::string& dos_path) { state().critical_writes.insert(full_or_throw(dos_path)); }

void set_disk_free_bytes(uint64_t bytes) { state().free_bytes = bytes; }
uint64_t disk_free_bytes() { return state().free_bytes; }

namespace parts {

void reset_disk()
{
    disk_state& s = state();
    make_fresh_root();
    s.current.clear();
    s.open_faults.clear();
    s.seek_faults.clear();
    s.critical_writes.clear();
    s.read_faults.clear();
    s.free_bytes = UINT64_MAX;
}

} // namespace parts
} // namespace sim
