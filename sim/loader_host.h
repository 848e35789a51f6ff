// qvload on the simulated PC: the runner that starts it from the shell as
// DOS would, and what the host side of its platform records.
//
// run_loader starts the loader with a command tail (its environment from
// sim::set_env, its own path from sim::set_program_path; the main program
// is a child a test registered with sim::register_child_program), runs its
// start and returns how it ended. The loader's state is put back to its
// start values before each run; after a stay-resident it stays as it was,
// so a test goes on with the resident loader.
#pragma once
#include <stdint.h>
#include <functional>
#include <string>
#include <vector>

#include "sim/loader_layout.h"
#include "sim/vectors.h"

namespace sim {

struct loader_result {
    bool resident = false;
    uint8_t exit_code = 0xFF;
    uint16_t psp = 0;
    std::string printed;          // every byte of the BIOS teletype during the run
};
loader_result run_loader(const std::string& tail, bool loaded_high = false);

// The loader's memory block as the DOS image has it, LOADER_RESIDENT_PARAGRAPHS
// and LOADER_IMAGE_PARAGRAPHS from sim/loader_layout.h (checked against the
// DOS link), so that sizes and footprints come out as on DOS.
// Far memory the host platform uses for the record the loader passes by far
// address (the XMS move record): the loader's own data segment after its
// PSP, as in the DOS image. The mouse state goes where the DOS image has
// it, at the end of the resident part.
constexpr uint16_t LOADER_DATA_OFFSET = 0x0100;

// The loader's platform calls, in order, as short texts: "set 08" (a
// vector, 25h), "psp 0712" (50h), "dta", "break 0", "ems 44", "xms 0B",
// "mouse 16", "create", "open", "close", "seek 2048", "read", "write",
// "delete", "resize", "free", "exec", "entry" (the pop-up entry called),
// and "print " with the text of consecutive teletype bytes.
const std::vector<std::string>& loader_calls();
// A test's action at each of those calls (the printing apart), with its
// text, run as the call is made, before it does its work; none after reset.
void set_loader_call_action(std::function<void(const std::string& call)> action);

// Every far copy of the loader (platform::copy_far), in order.
struct far_copy { far_address to, from; uint16_t count; bool interrupts_enabled; };
const std::vector<far_copy>& loader_far_copies();
void clear_loader_far_copies();

} // namespace sim
