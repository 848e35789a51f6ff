// The simulated PC's own parts, as sim::reset sees them: each puts its part
// of the machine back to the power-on state. Not for tests; they call
// sim::reset.
#pragma once

namespace sim {
namespace parts {

void reset_clock();           // also drops every listener and event
void reset_keyboard();
void reset_screen();
void reset_console();         // captures and half-read input lines
void reset_disk();            // a fresh C:\, no faults
void reset_file_handles();    // every handle closed, the standard ones open
void reset_process();         // environment, program path, tail, heap arena
void reset_memory();          // the megabyte, before the vector table
void reset_vectors();
void reset_dos_memory();      // the chain of memory blocks, PSP, DTA, InDOS
void reset_system_services();
void reset_bios();            // the BIOS handlers' records
void reset_cpu_registers();
void reset_program_runs();    // no stall expected

// A program's start and end: its arena filled afresh; DOS closes its files.
void start_program_memory();
void close_program_files();

} // namespace parts
} // namespace sim
