// qvload on the simulated PC: a fresh machine with the loader at
// C:\QVLOAD.COM, a stand-in main program at C:\QVM.EXE whose run a test
// describes, its pop-up entry, foreground programs, and the hot key.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialer/platform/port_io.h"
#include "dialer/serial/pic_registers.h"
#include "loader/hook_entries.h"
#include "loader/resident_state.h"
#include "sim/interrupts.h"
#include "sim/loader_host.h"
#include "sim/pc.h"
#include "sim/pic8259.h"

namespace qvload_test {

constexpr uint16_t INSTALLED_CHECK = 0xF200;
constexpr uint16_t REGISTER = 0xF201;
constexpr uint16_t UNLOAD = 0xF202;
constexpr uint16_t FAILURE = 0xFFFF;
constexpr uint8_t MULTIPLEX_VECTOR = 0x2F;
constexpr uint16_t REGISTRATION_OFFSET = 0x0100;   // in the main program's PSP segment
constexpr uint8_t HOT_SCAN = 0x32;                  // M
constexpr uint8_t CTRL_ALT = sim::KB_CTRL | sim::KB_ALT;
constexpr const char* MAIN_PROGRAM = "C:\\QVM.EXE";
constexpr const char* SWAP_FILE = "C:\\TMP\\QVMSWAP.000";
constexpr const uint8_t HOOKED_VECTORS[] = {0x08, 0x09, 0x10, 0x13, 0x1B, 0x23, 0x24, 0x28, 0x2F};
const std::string CANNOT_LOAD = "\a\r\nCannot load QVM.EXE";

// INT 2Fh from a program: AX, ES:BX in; AX out.
inline uint16_t multiplex(uint16_t ax, uint16_t es = 0, uint16_t bx = 0)
{
    sim::registers& r = sim::regs();
    r.ax = ax;
    r.es = es;
    r.bx = bx;
    sim::software_interrupt(MULTIPLEX_VECTOR);
    return r.ax;
}

// A byte that tells where it lies, so that a moved or lost byte shows.
inline uint8_t pattern_byte(uint32_t linear, uint8_t seed) { return uint8_t((linear * 7 + (linear >> 11)) ^ seed); }

inline void fill_pattern(uint16_t from_segment, uint32_t paragraphs, uint8_t seed)
{
    for (uint32_t a = sim::linear(from_segment, 0); a < sim::linear(from_segment, 0) + paragraphs * 16; ++a)
        sim::memory()[a] = pattern_byte(a, seed);
}

// The first address from which the pattern differs, or 0.
inline uint32_t pattern_differs(uint16_t from_segment, uint32_t paragraphs, uint8_t seed)
{
    for (uint32_t a = sim::linear(from_segment, 0); a < sim::linear(from_segment, 0) + paragraphs * 16; ++a)
        if (sim::memory()[a] != pattern_byte(a, seed))
            return a;
    return 0;
}

inline std::vector<uint8_t> vector_table()
{
    return std::vector<uint8_t>(sim::memory(), sim::memory() + 1024);
}

// What the stand-in main program does in its run.
struct main_program {
    uint16_t keep_paragraphs = 0x1000;      // its PSP block after the shrink; 0 keeps all memory
    bool registers = true;
    uint8_t hotkey_shift = CTRL_ALT;
    uint8_t hotkey_scan = HOT_SCAN;
    uint8_t return_code = 0;
    bool asks_unload = false;
    uint16_t min_paragraphs = 0x0100;       // what EXEC must find free
    std::function<void(uint16_t psp)> before;   // more of its run, before the registration
    std::function<void(uint16_t psp)> also;     // and after it
};

// What the pop-up entry saw at each call.
struct entry_call {
    uint16_t psp;
    sim::far_address dta;
    bool break_checking;
    bool interrupts_enabled;
    uint32_t image_differs;                 // pattern_differs of the image from region_base
    bool vectors_as_registered;
    uint16_t installed_answer;
};

class loader_test : public ::testing::Test {
public:
    void SetUp() override
    {
        sim::reset();
        sim::set_program_path("C:\\QVLOAD.COM");
        sim::make_directory("C:\\TMP");
        entry_calls().clear();
        entry_action() = nullptr;
        vectors_at_registration().clear();
        region_at_registration().clear();
        registration_answer() = 0;
        image() = {};
    }

    // Registers the stand-in as C:\QVM.EXE.
    void main_program_is(const main_program& m)
    {
        sim::register_child_program(MAIN_PROGRAM, [m](uint16_t psp) { return run_main_program(m, psp); },
                                    m.min_paragraphs);
    }

    sim::loader_result start(const std::string& tail = "")
    {
        before_vectors = vector_table();
        before_largest = sim::largest_free_block();
        return sim::run_loader(tail);
    }

    // Registered, resident, with the hot key Ctrl+Alt+M.
    sim::loader_result start_resident(const std::string& tail = "", const main_program& m = main_program())
    {
        main_program_is(m);
        const sim::loader_result r = start(tail);
        EXPECT_TRUE(r.resident) << r.printed;
        return r;
    }

    // The hot key as the keyboard gives it: the BIOS flags as the shift keys
    // left them, then the key's make code.
    static void press(uint8_t flags, uint8_t byte)
    {
        sim::set_keyboard_flags(flags);
        sim::keyboard_send(byte);
    }
    static void press_hot_key() { press(CTRL_ALT, HOT_SCAN); }
    static void pop_up()
    {
        press_hot_key();
        sim::timer_tick();
    }

    // Everything is as before the loader: vectors, memory, media, files.
    void expect_all_undone()
    {
        EXPECT_EQ(vector_table(), before_vectors);
        EXPECT_EQ(sim::largest_free_block(), before_largest);
        EXPECT_EQ(sim::ems_handles_open(), 0);
        EXPECT_EQ(sim::xms_handles_open(), 0);
        EXPECT_FALSE(sim::file_exists(SWAP_FILE));
        EXPECT_EQ(sim::dos_files_open(), 0u);
    }

    // A foreground program from the shell: its whole PSP block filled with
    // a pattern, then `during`, then the pattern checked. Its vector table
    // is kept before and after `during` (its end puts back 22h-24h).
    uint32_t run_foreground(std::function<void()> during, uint8_t seed = 0xC3)
    {
        uint32_t differs = 0;
        sim::register_child_program("C:\\FG.EXE", [&](uint16_t psp) {
            const uint16_t paragraphs = uint16_t(sim::block_at(uint16_t(psp - 1)).paragraphs - sim::PSP_PARAGRAPHS);
            const uint16_t from = uint16_t(psp + sim::PSP_PARAGRAPHS);
            fill_pattern(from, paragraphs, seed);
            foreground_vectors = vector_table();
            during();
            vectors_after_foreground_run = vector_table();
            differs = pattern_differs(from, paragraphs, seed);
            return uint8_t(0);
        });
        const uint16_t shell = sim::shell_psp();
        sim::set_current_psp(shell);
        EXPECT_EQ(sim::dos_exec("C:\\FG.EXE", 0, sim::make_far(shell, sim::PSP_TAIL),
                                sim::make_far(shell, sim::PSP_FCB1), sim::make_far(shell, sim::PSP_FCB2)), 0);
        return differs;
    }

    static std::vector<entry_call>& entry_calls()
    {
        static std::vector<entry_call> calls;
        return calls;
    }
    // Runs inside the pop-up entry, after it noted what it saw.
    static std::function<void()>& entry_action()
    {
        static std::function<void()> action;
        return action;
    }
    static std::vector<uint8_t>& vectors_at_registration()
    {
        static std::vector<uint8_t> v;
        return v;
    }
    // Memory from region_base to the top as the main program registered.
    static std::vector<uint8_t>& region_at_registration()
    {
        static std::vector<uint8_t> r;
        return r;
    }

    std::vector<uint8_t> before_vectors;
    uint16_t before_largest = 0;
    std::vector<uint8_t> foreground_vectors;
    std::vector<uint8_t> vectors_after_foreground_run;
    static constexpr uint8_t IMAGE_SEED = 0x5A;

private:
    static void popup_entry(int16_t)
    {
        entry_call c{};
        c.psp = sim::current_psp();
        c.dta = sim::dta();
        c.break_checking = sim::break_checking();
        c.interrupts_enabled = sim::interrupts_enabled();
        c.image_differs = pattern_differs(image().segment, image().paragraphs, IMAGE_SEED);
        c.vectors_as_registered = vector_table() == vectors_at_registration();
        const sim::registers saved = sim::regs();
        c.installed_answer = multiplex(INSTALLED_CHECK);
        sim::regs() = saved;
        entry_calls().push_back(c);
        if (entry_action())
            entry_action()();
    }

    // The stand-in: its block shrunk, the registration block after its PSP
    // and the image pattern after that, F200h, F201h.
    static uint8_t run_main_program(const main_program& m, uint16_t psp)
    {
        if (m.keep_paragraphs != 0) {
            uint16_t largest = 0;
            EXPECT_EQ(sim::dos_resize(psp, m.keep_paragraphs, &largest), 0);
        }
        // After the PSP and the paragraph of the registration block.
        image() = {uint16_t(psp + sim::PSP_PARAGRAPHS + 1),
                   uint16_t(sim::block_at(uint16_t(psp - 1)).paragraphs - sim::PSP_PARAGRAPHS - 1)};
        fill_pattern(image().segment, image().paragraphs, IMAGE_SEED);
        if (m.before)
            m.before(psp);
        if (m.registers) {
            EXPECT_EQ(multiplex(INSTALLED_CHECK), 0x00FF);
            const sim::far_address entry = sim::register_host_handler(&popup_entry, 0);
            sim::poke16(psp, REGISTRATION_OFFSET, 0);
            sim::poke32(psp, REGISTRATION_OFFSET + 2, entry);
            sim::poke8(psp, REGISTRATION_OFFSET + 6, m.hotkey_shift);
            sim::poke8(psp, REGISTRATION_OFFSET + 7, m.hotkey_scan);
            vectors_at_registration() = vector_table();
            region_at_registration().assign(sim::memory_at(loader::region_base, 0),
                                            sim::memory_at(sim::CONVENTIONAL_TOP_SEGMENT, 0));
            registration_answer() = multiplex(REGISTER, psp, REGISTRATION_OFFSET);
        }
        if (m.asks_unload) {
            EXPECT_EQ(multiplex(UNLOAD), 0);
        }
        if (m.also)
            m.also(psp);
        return m.return_code;
    }

public:
    static uint16_t& registration_answer()
    {
        static uint16_t answer;
        return answer;
    }
    // The main program's memory after its PSP, as it registered.
    struct memory_range { uint16_t segment, paragraphs; };
    static memory_range& image()
    {
        static memory_range range;
        return range;
    }
};

} // namespace qvload_test
