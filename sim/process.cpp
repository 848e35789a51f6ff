/*
 * Keeps the surroundings of a DOS program (environment, path, command tail and heap arena) in one
 * static process_state. The sim setters fill it, and the rt::sys functions hand it to the program
 * as C strings and raw memory. A new arena size takes effect at the next start_program_memory,
 * which also fixes the size reported to the program. Pointers handed out go stale once the string
 * behind them changes or the arena is replaced.
 */
#include "sim/process.h"

#include <string.h>

#include <memory>

#include "rt/sys.h"
#include "sim/machine_parts.h"

namespace sim {
namespace {

constexpr size_t COMMAND_TAIL_MAX = 127;
constexpr uint8_t FRESH_MEMORY_BYTE = 0xA5;   // what unset memory holds; never zero
constexpr uint32_t SEGMENT_BYTES = 65536;

struct process_state {
    std::vector<std::string> environment;      // "NAME=value", in the order set
    std::string program_path;
    std::string command_tail;
    uint32_t heap_size = DEFAULT_HEAP_ARENA_BYTES;
    std::unique_ptr<uint8_t[]> heap;           // exactly heap_size bytes, so overruns show
    uint32_t heap_allocated = 0;
};

process_state& state()
{
    static process_state s;
    return s;
}

std::vector<std::string>::iterator find_env(const std::string& name)
{
    // The '=' must follow the name directly, so PATH does not match "PATHEXT=x". An entry that
    // ends with the name gives the terminating zero there and does not match.
    auto& env = state().environment;
    for (auto it = env.begin(); it != env.end(); ++it)
        if (it->compare(0, name.size(), name) == 0 && (*it)[name.size()] == '=')
            return it;
    return env.end();
}

} // namespace

void set_env(const std::string& name, const std::string& value)
{
    // An existing variable is replaced in place and so keeps its position in the order.
    auto it = find_env(name);
    if (it != state().environment.end())
        *it = name + "=" + value;
    else
        state().environment.push_back(name + "=" + value);
}

void unset_env(const std::string& name)
{
    auto it = find_env(name);
    if (it != state().environment.end())
        state().environment.erase(it);
}

const std::vector<std::string>& environment_strings() { return state().environment; }

void set_program_path(const std::string& path) { state().program_path = path; }
const std::string& program_path() { return state().program_path; }

void set_command_tail(const std::string& tail) { state().command_tail = tail.substr(0, COMMAND_TAIL_MAX); }

void set_heap_arena_size(uint32_t bytes) { state().heap_size = bytes < SEGMENT_BYTES ? bytes : SEGMENT_BYTES; }

namespace parts {

void reset_process()
{
    process_state& s = state();
    s.environment.clear();
    s.program_path = "C:\\QVDIAL.EXE";
    s.command_tail.clear();
    s.heap_size = DEFAULT_HEAP_ARENA_BYTES;
    s.heap.reset();
    s.heap_allocated = 0;
}

// A program starts with its arena freshly filled.
void start_program_memory()
{
    process_state& s = state();
    // A size of 0 still allocates one byte: the pointer is then set, and heap_arena does not start
    // the memory again on each call. It reports size 0 and null.
    s.heap.reset(new uint8_t[s.heap_size ? s.heap_size : 1]);
    s.heap_allocated = s.heap_size;
    memset(s.heap.get(), FRESH_MEMORY_BYTE, s.heap_size);
}

} // namespace parts
} // namespace sim

namespace rt {
namespace sys {

const char* getenv(const char* name)
{
    if (name == nullptr)
        return nullptr;
    auto it = sim::find_env(name);
    if (it == sim::state().environment.end())
        return nullptr;
    // Skips "NAME=": for PATH that is 4 + 1 characters.
    return it->c_str() + strlen(name) + 1;
}

const char* program_path() { return sim::state().program_path.c_str(); }

const char* command_tail() { return sim::state().command_tail.c_str(); }

void terminate(uint8_t code) { throw sim::program_exit{code}; }

void* heap_arena(uint32_t* size)
{
    sim::process_state& s = sim::state();
    if (!s.heap)
        sim::parts::start_program_memory();
    *size = s.heap_allocated;
    return s.heap_allocated ? s.heap.get() : nullptr;
}

} // namespace sys
} // namespace rt
