/*
 * Loads, runs and ends simulated DOS programs. The current PSP, the DTA and the last exit status
 * sit in one host-side struct, while PSPs and environments are real bytes in simulated memory.
 * start_program and dos_exec both build a program through load, which allocates its two blocks and
 * fills the PSP, and then make it current. Its end goes through end_current, which reads the saved
 * vectors and the parent from that PSP, so the shell's PSP has to exist before a program starts.
 */
#include "sim/dos_process.h"

#include <string.h>

#include <map>

#include "sim/disk.h"
#include "sim/dos_memory.h"
#include "sim/memory.h"
#include "sim/process.h"

namespace sim {
namespace {

// The count byte, 126 characters and the CR are 128 bytes, which fill the PSP exactly from 80h to
// FFh.
constexpr uint16_t TAIL_MAX = 126;
constexpr uint8_t CR = 13;
constexpr uint16_t FCB_BYTES = 16;
constexpr uint16_t MIN_RESIDENT_PARAGRAPHS = 6;
constexpr uint8_t INT20_OPCODE_0 = 0xCD;
constexpr uint8_t INT20_OPCODE_1 = 0x20;
const uint8_t SAVED_VECTORS[] = {0x22, 0x23, 0x24};
const uint16_t SAVED_VECTOR_OFFSETS[] = {PSP_INT22, PSP_INT23, PSP_INT24};

struct child_entry { child_program run; uint16_t min_paragraphs; };

struct dos_state {
    uint16_t psp = 0;
    far_address dta = 0;
    uint16_t status = 0;
    std::map<std::string, child_entry> children;
};

dos_state& state()
{
    static dos_state s;
    return s;
}

// Rounds up to whole paragraphs: 16 bytes need 1, 17 need 2.
uint16_t paragraphs_for(size_t bytes) { return uint16_t((bytes + 15) / 16); }

void write_bytes(uint16_t segment, uint16_t offset, const std::string& bytes)
{
    memcpy(memory_at(segment, offset), bytes.data(), bytes.size());
}

// An environment block's strings with their final NUL, then the count 1
// and the program's full path.
std::string environment_block(const std::string& strings, const std::string& path)
{
    // This NUL is the empty string that ends the list; each entry in strings already has its own.
    std::string block = strings + '\0';
    block += char(1);
    block += char(0);
    block += path + '\0';
    return block;
}

void write_psp(uint16_t psp, uint16_t parent, uint16_t environment, uint16_t memory_top)
{
    memset(memory_at(psp, 0), 0, PSP_PARAGRAPHS * 16);
    poke8(psp, 0, INT20_OPCODE_0);
    poke8(psp, 1, INT20_OPCODE_1);
    poke16(psp, PSP_MEMORY_TOP, memory_top);
    for (size_t i = 0; i < sizeof SAVED_VECTORS; ++i)
        poke32(psp, SAVED_VECTOR_OFFSETS[i], vector(SAVED_VECTORS[i]));
    poke16(psp, PSP_PARENT, parent);
    poke16(psp, PSP_ENVIRONMENT, environment);
    memset(memory_at(psp, PSP_FCB1 + 1), ' ', 11);
    memset(memory_at(psp, PSP_FCB2 + 1), ' ', 11);
    poke8(psp, PSP_TAIL + 1, CR);
}

// Environment block and PSP block for a new program run by parent; 0 and
// the PSP, or the DOS error.
uint16_t load(const std::string& environment, uint16_t min_paragraphs, uint16_t parent, uint16_t* psp,
              uint16_t chain = FIRST_MCB_SEGMENT)
{
    uint16_t environment_segment = 0, largest = 0, block = 0;
    uint16_t error = dos_allocate(paragraphs_for(environment.size()), &environment_segment, &largest, chain);
    if (error != 0)
        return error;
    // All the largest block, as for a program that asks for the most.
    error = dos_allocate(0xFFFF, &block, &largest, chain);
    // The request for FFFFh serves to learn the largest block: the refusal fills largest, and the
    // second call asks for exactly that. The minimum excludes the PSP, so a child registered with
    // 0100h needs a block of 0110h paragraphs.
    if (error == DOS_ERROR_NOT_ENOUGH_MEMORY)
        error = largest >= min_paragraphs + PSP_PARAGRAPHS ? dos_allocate(largest, &block, &largest, chain)
                                                           : DOS_ERROR_NOT_ENOUGH_MEMORY;
    if (error != 0) {
        dos_free(environment_segment);
        return error;
    }
    write_bytes(environment_segment, 0, environment);
    // Both blocks were allocated for the PSP current until now; giving them to the new one lets
    // free_blocks_of find them at its end.
    set_block_owner(environment_segment, block);
    set_block_owner(block, block);
    // The header is one paragraph below the block. Segment plus size is the first segment behind
    // it: 1000h with 9000h paragraphs gives A000h.
    write_psp(block, parent, environment_segment, uint16_t(block + block_at(uint16_t(block - 1)).paragraphs));
    *psp = block;
    return 0;
}

// Also moves the DTA to 80h in the new PSP, so a caller that needs the earlier DTA has to keep it.
void make_current(uint16_t psp)
{
    state().psp = psp;
    state().dta = make_far(psp, PSP_TAIL);
}

// What DOS does at every end of a program.
void end_current(uint8_t code, bool resident, uint16_t paragraphs)
{
    const uint16_t psp = state().psp;
    if (resident) {
        uint16_t largest = 0;
        dos_resize(psp, paragraphs < MIN_RESIDENT_PARAGRAPHS ? MIN_RESIDENT_PARAGRAPHS : paragraphs, &largest);
    } else {
        // The PSP is still read below, after its blocks are freed, so freeing must leave the bytes
        // inside them alone.
        free_blocks_of(psp);
        parts::close_files_of(psp);
    }
    for (size_t i = 0; i < sizeof SAVED_VECTORS; ++i)
        set_vector(SAVED_VECTORS[i], peek32(psp, SAVED_VECTOR_OFFSETS[i]));
    // A resident end with code 5 gives 0305h.
    state().status = uint16_t((resident ? TERMINATED_RESIDENT : TERMINATED_NORMALLY) << 8 | code);
    make_current(peek16(psp, PSP_PARENT));
}

} // namespace

uint16_t current_psp() { return state().psp; }
void set_current_psp(uint16_t psp) { state().psp = psp; }
far_address dta() { return state().dta; }
void set_dta(far_address address) { state().dta = address; }
uint8_t indos() { return peek8(DOS_DATA_SEGMENT, INDOS_OFFSET); }
void set_indos(uint8_t value) { poke8(DOS_DATA_SEGMENT, INDOS_OFFSET, value); }
far_address indos_address() { return make_far(DOS_DATA_SEGMENT, INDOS_OFFSET); }

std::string environment_of(uint16_t psp, std::string* program_path)
{
    const uint16_t segment = peek16(psp, PSP_ENVIRONMENT);
    uint16_t offset = 0;
    while (peek8(segment, offset) != 0)
        offset = uint16_t(offset + strlen(reinterpret_cast<const char*>(memory_at(segment, offset))) + 1);
    // Skips the empty string's NUL and the two bytes of the count: with strings of 4 bytes in all,
    // the path starts at offset 7.
    if (program_path != nullptr)
        *program_path = reinterpret_cast<const char*>(memory_at(segment, uint16_t(offset + 3)));
    return std::string(reinterpret_cast<const char*>(memory_at(segment, 0)), offset);
}

uint16_t start_program(const std::string& tail, bool high)
{
    std::string strings;
    for (const std::string& s : environment_strings())
        strings += s + '\0';
    // load allocates for the current PSP; if it fails, the shell simply stays current.
    make_current(shell_psp());
    uint16_t psp = 0;
    if (load(environment_block(strings, program_path()), 0, shell_psp(), &psp,
             high ? UPPER_MEMORY_MCB : FIRST_MCB_SEGMENT) != 0)
        return 0;
    const std::string kept = tail.substr(0, TAIL_MAX);
    poke8(psp, PSP_TAIL, uint8_t(kept.size()));
    write_bytes(psp, PSP_TAIL + 1, kept + char(CR));
    make_current(psp);
    return psp;
}

void exit_program(uint8_t code)
{
    // DOS's work is finished before the throw, so whoever catches it finds the parent current and
    // the status set.
    end_current(code, false, 0);
    throw program_end{code, false};
}

void stay_resident(uint16_t paragraphs, uint8_t code)
{
    end_current(code, true, paragraphs);
    throw program_end{code, true};
}

void register_child_program(const std::string& dos_path, child_program child, uint16_t min_paragraphs)
{
    state().children[disk::full_dos_path(dos_path.c_str())] = child_entry{child, min_paragraphs};
}

uint16_t dos_exec(const char* path, uint16_t environment_segment, far_address command_tail,
                  far_address first_fcb, far_address second_fcb)
{
    const auto found = state().children.find(disk::full_dos_path(path));
    if (found == state().children.end())
        return DOS_ERROR_FILE_NOT_FOUND;
    // A copy, so the running function survives if the child registers another one for its own
    // path.
    const child_entry child = found->second;
    const uint16_t parent = state().psp;
    const far_address parent_dta = state().dta;
    const uint16_t source = environment_segment != 0 ? environment_segment : peek16(parent, PSP_ENVIRONMENT);
    // The strings, each with its NUL, without the final empty one.
    uint16_t length = 0;
    while (peek8(source, length) != 0)
        length = uint16_t(length + strlen(reinterpret_cast<const char*>(memory_at(source, length))) + 1);
    const std::string strings(reinterpret_cast<const char*>(memory_at(source, 0)), length);
    uint16_t psp = 0;
    const uint16_t error = load(environment_block(strings, disk::full_dos_path(path)), child.min_paragraphs,
                                parent, &psp);
    if (error != 0)
        return error;
    memcpy(memory_at(psp, PSP_FCB1), memory_at(far_segment(first_fcb), far_offset(first_fcb)), FCB_BYTES);
    memcpy(memory_at(psp, PSP_FCB2), memory_at(far_segment(second_fcb), far_offset(second_fcb)), FCB_BYTES);
    const uint8_t tail_length = peek8(far_segment(command_tail), far_offset(command_tail));
    // Two more than the count, for the count byte itself and the CR: a tail of 5 characters copies
    // 7 bytes.
    memcpy(memory_at(psp, PSP_TAIL), memory_at(far_segment(command_tail), far_offset(command_tail)),
           tail_length + 2u);
    make_current(psp);
    try {
        // A plain return is ended here. exit_program and stay_resident have already run
        // end_current when their exception arrives, so the catch must not run it again.
        const uint8_t code = child.run(psp);
        end_current(code, false, 0);
    } catch (const program_end&) {
    }
    // end_current left the DTA at 80h in the parent's PSP; the parent gets back the one it had
    // set.
    state().dta = parent_dta;
    return 0;
}

uint16_t child_status()
{
    const uint16_t status = state().status;
    state().status = 0;
    return status;
}


namespace parts {

void write_shell_psp(uint16_t psp, uint16_t environment)
{
    write_psp(psp, psp, environment, CONVENTIONAL_TOP_SEGMENT);
    make_current(psp);
}

// Registered child programs are dropped too. The InDOS byte is not touched here, as it lives in
// simulated memory.
void reset_dos_process() { state() = dos_state{}; }

} // namespace parts
} // namespace sim
