// DOS's side of running programs on the simulated PC: the current PSP, the
// disk transfer address, the InDOS byte, starting a program from the shell,
// EXEC of a child, a program's end (4Ch) or stay-resident (31h), and the
// child's status (4Dh).
//
// A child program is a host function registered for a path; EXEC builds its
// environment copy and its PSP block (all the largest free block, as for an
// EXE that asks for the most) as DOS does, makes it current and runs it. It
// ends by returning its return code, or through exit_program or
// stay_resident, which do not return. At its end DOS frees its blocks
// (unless it stays resident), closes its files, puts vectors 22h, 23h and
// 24h back from its PSP and makes the parent current again.
#pragma once
#include <stdint.h>
#include <functional>
#include <string>

#include "sim/vectors.h"

namespace sim {

constexpr uint16_t DOS_DATA_SEGMENT = 0x0070;
constexpr uint16_t INDOS_OFFSET = 0x0321;
constexpr uint16_t PSP_PARAGRAPHS = 0x10;
constexpr uint16_t PSP_MEMORY_TOP = 0x02;
constexpr uint16_t PSP_INT22 = 0x0A;
constexpr uint16_t PSP_INT23 = 0x0E;
constexpr uint16_t PSP_INT24 = 0x12;
constexpr uint16_t PSP_PARENT = 0x16;
constexpr uint16_t PSP_ENVIRONMENT = 0x2C;
constexpr uint16_t PSP_FCB1 = 0x5C;
constexpr uint16_t PSP_FCB2 = 0x6C;
constexpr uint16_t PSP_TAIL = 0x80;
constexpr uint16_t DOS_ERROR_FILE_NOT_FOUND = 2;
constexpr uint8_t TERMINATED_NORMALLY = 0;
constexpr uint8_t TERMINATED_RESIDENT = 3;

uint16_t current_psp();
void set_current_psp(uint16_t psp);
far_address dta();
void set_dta(far_address address);
uint8_t indos();
void set_indos(uint8_t value);
far_address indos_address();

// The environment block of a PSP as a list of strings, and the program
// path behind it.
std::string environment_of(uint16_t psp, std::string* program_path = nullptr);

// Starts a program from the shell with the command tail (at most 126
// characters): its environment block from sim::set_env and
// sim::set_program_path, its PSP block all the largest free block (of upper
// memory when loaded high, as LOADHIGH does). Returns its PSP, now current.
uint16_t start_program(const std::string& tail, bool high = false);

// Ends the current program: thrown to the code that started it (EXEC, or a
// test's runner).
struct program_end { uint8_t code; bool resident; };
[[noreturn]] void exit_program(uint8_t code);
[[noreturn]] void stay_resident(uint16_t paragraphs, uint8_t code);

// A child for EXEC at a DOS path. It needs at least min_paragraphs in its
// PSP block, or EXEC fails with error 8.
using child_program = std::function<uint8_t(uint16_t psp)>;
void register_child_program(const std::string& dos_path, child_program child,
                            uint16_t min_paragraphs = 0x0100);
// 4B00h: 0 when the child ran, else the DOS error.
uint16_t dos_exec(const char* path, uint16_t environment_segment, far_address command_tail,
                  far_address first_fcb, far_address second_fcb);
// 4Dh: termination type in AH, return code in AL; read once.
uint16_t child_status();

namespace parts {
void write_shell_psp(uint16_t psp, uint16_t environment);
void reset_dos_process();
// Files a program opened, closed at its end (sim/dos_files.h).
void close_files_of(uint16_t psp);
}

} // namespace sim
