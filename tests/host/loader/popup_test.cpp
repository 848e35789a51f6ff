// The pop-up: its steps in order, what the main program's entry finds, the
// foreground put back byte for byte, saves that fail, the chunks of the
// foreground's transfers, the interrupt masks, upper memory, the mouse, and
// the unload.
#include "sim/dos_memory.h"
#include "sim/memory.h"
#include "tests/host/loader/loader_fixture.h"

namespace qvload_test {
namespace {

using popup = loader_test;

constexpr uint16_t FOREGROUND_KEEPS = 0x4000;       // 256 KB for a foreground
constexpr uint8_t MCB_SIZE = 3;

// The loader's calls from the pop-up on, without the critical-error guard
// around its own transfers, repeated transfers as one.
std::vector<std::string> popup_calls(size_t from)
{
    std::vector<std::string> steps;
    const std::vector<std::string>& calls = sim::loader_calls();
    for (size_t i = from; i < calls.size(); ++i) {
        if (calls[i] == "set 24")
            continue;
        if (!steps.empty() && steps.back() == calls[i] && (calls[i] == "read" || calls[i] == "write"))
            continue;
        steps.push_back(calls[i]);
    }
    return steps;
}

std::string psp_step(uint16_t psp)
{
    char text[16];
    snprintf(text, sizeof text, "psp %04X", psp);
    return text;
}

// The loader's own memory block's size word.
uint16_t loader_block_size() { return sim::peek16(uint16_t(loader::psp_segment - 1), MCB_SIZE); }

TEST_F(popup, steps_in_order_and_what_the_entry_finds)
{
    sim::set_env("TEMP", "C:\\TMP");
    sim::install_mouse();
    start_resident();
    const uint32_t image_end = 2048 + loader::image_paras * 16u;
    uint16_t size_during = 0;
    entry_action() = [&] { size_during = loader_block_size(); };
    const uint16_t size_before = loader_block_size();
    size_t from = 0;
    uint16_t foreground_psp = 0, psp_after = 0;
    sim::far_address dta_after = 0;
    bool break_after = false;
    const uint32_t differs = run_foreground([&] {
        foreground_psp = sim::current_psp();
        sim::set_break_checking(true);
        sim::set_dta(sim::make_far(0x1234, 0x0042));
        from = sim::loader_calls().size();
        pop_up();
        psp_after = sim::current_psp();
        dta_after = sim::dta();
        break_after = sim::break_checking();
    });
    EXPECT_EQ(differs, 0u);
    const std::string fg = "seek " + std::to_string(image_end);
    const std::vector<std::string> expected = {
        "break 0", "dta", psp_step(loader::psp_segment), "open",
        fg, "write", "seek 1024", "write",                   // the foreground out
        "seek 0", "read",                                      // the main program's vector table in
        "mouse 16", "seek 2048", "read",                       // its mouse state kept, its image in
        "link 0", "strategy 00",                               // upper memory unlinked, low first
        "entry",
        "link 0", "strategy 00",                               // the foreground's put back
        fg, "read", "seek 1024", "read",                       // the foreground back
        "close", "mouse 17", psp_step(foreground_psp), "dta", "break 1",
    };
    EXPECT_EQ(popup_calls(from), expected);
    EXPECT_EQ(psp_after, foreground_psp);
    EXPECT_EQ(dta_after, sim::make_far(0x1234, 0x0042));
    EXPECT_TRUE(break_after);
    ASSERT_EQ(entry_calls().size(), 1u);
    const entry_call& c = entry_calls()[0];
    EXPECT_EQ(c.psp, loader::psp_segment);
    EXPECT_EQ(c.dta, loader::loader_dta);
    EXPECT_FALSE(c.break_checking);
    EXPECT_TRUE(c.interrupts_enabled);
    EXPECT_EQ(c.image_differs, 0u);
    EXPECT_TRUE(c.vectors_as_registered);
    EXPECT_EQ(c.installed_answer, 0x00FF);
    EXPECT_EQ(size_during, loader::full_block_paras);
    EXPECT_EQ(loader_block_size(), size_before);
    EXPECT_EQ(vectors_after_foreground_run, foreground_vectors);
    EXPECT_EQ(loader::popup_active, 0);
    EXPECT_EQ(sim::dos_files_open(), 0u);
}

// Whatever the medium, the foreground comes back byte for byte, and its
// transfers go in the medium's chunks.
TEST_F(popup, the_foreground_comes_back_intact_on_every_medium)
{
    const struct { const char* medium; std::function<void()> set_up; } cases[] = {
        {"EMS", [] { sim::install_ems(); }},
        {"EMS handle 0", [] { sim::install_ems(256, 0); }},
        {"XMS", [] { sim::install_xms(); }},
        {"disk", [] { sim::set_env("TEMP", "C:\\TMP"); }},
        // The swap region up to A000h is then more than the room for the
        // foreground: the loader's block grows to make it fit.
        {"EMS, loaded low", [] { sim::install_ems(); sim::set_first_free_mcb(0x0300); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.medium);
        SetUp();
        c.set_up();
        start_resident();
        EXPECT_LE(uint32_t(sim::CONVENTIONAL_TOP_SEGMENT - loader::region_base) * 16, 634880u);
        const uint32_t image_end = 2048 + loader::image_paras * 16u;
        uint32_t foreground_bytes = 0;
        const uint32_t differs = run_foreground([&] {
            sim::clear_loader_far_copies();
            sim::clear_xms_moves();
            sim::clear_file_calls();
            for (int i = 0; i < 3; ++i)
                pop_up();
            foreground_bytes = loader::foreground_paras * 16u;
        });
        EXPECT_EQ(differs, 0u);
        EXPECT_EQ(vectors_after_foreground_run, foreground_vectors);
        EXPECT_EQ(entry_calls().size(), 3u);
        EXPECT_GE(foreground_bytes, 256u * 1024);
        if (loader::ems_handle != 0) {
            // First chunk up to the next page boundary.
            const sim::far_copy& first = sim::loader_far_copies().front();
            EXPECT_EQ(first.count, sim::EMS_PAGE_BYTES - image_end % sim::EMS_PAGE_BYTES);
            EXPECT_EQ(first.from, sim::make_far(loader::region_base, 0));
            for (const sim::far_copy& copy : sim::loader_far_copies())
                EXPECT_LE(copy.count, sim::EMS_PAGE_BYTES);
            // The image comes in from 2,048 bytes into page 0 on.
            const auto image_in = std::find_if(sim::loader_far_copies().begin(), sim::loader_far_copies().end(),
                                               [](const sim::far_copy& copy) {
                                                   return copy.to == sim::make_far(loader::region_base, 0);
                                               });
            ASSERT_NE(image_in, sim::loader_far_copies().end());
            EXPECT_EQ(image_in->count, 14336u);
            EXPECT_EQ(image_in->from, sim::make_far(sim::EMS_FRAME_SEGMENT, 2048));
        } else if (loader::xms_handle != 0) {
            const sim::xms_move_call& first = sim::xms_moves().front();
            EXPECT_EQ(first.length, 65536u);
            EXPECT_EQ(first.destination_offset, image_end);
        } else {
            uint32_t biggest = 0;
            for (const sim::file_call_record& f : sim::file_calls())
                if (f.call == sim::file_call::WRITE || f.call == sim::file_call::READ)
                    biggest = std::max(biggest, f.amount);
            EXPECT_EQ(biggest, 32768u);
        }
    }
}

// A foreground that uses EMS finds its own page in the frame again.
TEST_F(popup, the_foregrounds_ems_mapping_comes_back)
{
    sim::install_ems();
    start_resident();
    const auto ems = [](uint16_t ax, uint16_t bx, uint16_t dx) {
        sim::regs().ax = ax;
        sim::regs().bx = bx;
        sim::regs().dx = dx;
        sim::software_interrupt(sim::EMS_VECTOR);
        return sim::regs();
    };
    uint8_t* frame = sim::memory_at(sim::EMS_FRAME_SEGMENT, 0);
    std::vector<uint8_t> frame_after;
    const uint32_t differs = run_foreground([&] {
        const uint16_t handle = ems(0x4300, 2, 0).dx;
        ASSERT_EQ(ems(0x4400, 1, handle).ah(), 0);
        memset(frame, 0xE1, sim::EMS_PAGE_BYTES);
        pop_up();
        frame_after.assign(frame, frame + sim::EMS_PAGE_BYTES);
        ems(0x4500, 0, handle);
    });
    EXPECT_EQ(differs, 0u);
    EXPECT_EQ(entry_calls().size(), 1u);
    EXPECT_EQ(frame_after, std::vector<uint8_t>(sim::EMS_PAGE_BYTES, 0xE1));
}

// Nothing but free memory after the loader: only the vector tables move.
TEST_F(popup, a_foreground_of_no_paragraphs_exchanges_only_the_vector_tables)
{
    sim::install_xms();
    start_resident();
    sim::clear_xms_moves();
    pop_up();
    EXPECT_EQ(entry_calls().size(), 1u);
    EXPECT_EQ(loader::foreground_paras, 0);
    std::vector<uint32_t> moved;
    for (const sim::xms_move_call& m : sim::xms_moves())
        moved.push_back(m.destination_handle != 0 ? m.destination_offset : m.source_offset);
    // The foreground's table out to 1,024, the main program's in from 0,
    // the image in from 2,048, the foreground's table back from 1,024.
    EXPECT_EQ(moved, (std::vector<uint32_t>{1024, 0, 2048, 2048 + 65536, 1024}));
}

void ignore_critical_errors(int16_t) { sim::regs().ax = sim::CRITICAL_IGNORE; }

// A save that does not complete loads nothing over the foreground and
// does not call the entry.
TEST_F(popup, a_failed_save_leaves_the_foreground_as_it_was)
{
    // The foreground's memory block header made unreadable, and put right
    // again before it ends.
    const auto broken_chain = [] { sim::poke8(uint16_t(sim::current_psp() - 1), 0, 'X'); };
    const auto mended_chain = [] { sim::poke8(uint16_t(sim::current_psp() - 1), 0, sim::MCB_LAST); };
    // The foreground's block, the last, made to run past 1 MB (its size
    // added to its header in 16 bits wraps round) or past the top of
    // conventional memory, and put right again.
    static uint16_t own_size;
    const auto own_block_size = [](uint32_t end) {
        return [end] {
            const uint16_t header = uint16_t(sim::current_psp() - 1);
            own_size = sim::peek16(header, MCB_SIZE);
            sim::poke16(header, MCB_SIZE, uint16_t(end - header - 1));
        };
    };
    const auto own_size_back = [] { sim::poke16(uint16_t(sim::current_psp() - 1), MCB_SIZE, own_size); };
    const struct { const char* name; std::function<void()> medium, fault, undo; } cases[] = {
        {"broken memory chain", [] { sim::install_ems(); }, broken_chain, mended_chain},
        {"last block past 1 MB", [] { sim::install_ems(); }, own_block_size(0x10000 + 0x0800), own_size_back},
        {"last block past the top", [] { sim::install_ems(); }, own_block_size(0xA001), own_size_back},
        {"disk full", [] { sim::set_env("TEMP", "C:\\TMP"); }, [] { sim::set_disk_free_bytes(100000); }, nullptr},
        {"seek fails", [] { sim::set_env("TEMP", "C:\\TMP"); }, [] { sim::make_seek_fail(SWAP_FILE); }, nullptr},
        {"open fails", [] { sim::set_env("TEMP", "C:\\TMP"); }, [] { sim::make_open_fail(SWAP_FILE); }, nullptr},
        {"EMS map fails", [] { sim::install_ems(); }, [] { sim::fail_ems_map_after(3); }, nullptr},
        {"XMS move fails", [] { sim::install_xms(); }, [] { sim::fail_xms_move_after(2); }, nullptr},
        // The foreground's own critical-error handler answers "ignore" (last: its
        // error count is looked at after the loop).
        {"write-protected disk", [] {
             sim::set_env("TEMP", "C:\\TMP");
             sim::set_vector(sim::CRITICAL_ERROR_VECTOR, sim::register_host_handler(&ignore_critical_errors, 0));
         }, [] { sim::make_write_critical(SWAP_FILE); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.medium();
        start_resident();
        sim::far_address dta_during = 0;
        const uint32_t differs = run_foreground([&] {
            sim::set_dta(sim::make_far(0x2345, 0x0080));
            c.fault();
            pop_up();
            if (c.undo)
                c.undo();
            dta_during = sim::dta();
        });
        EXPECT_EQ(differs, 0u);
        EXPECT_EQ(vectors_after_foreground_run, foreground_vectors);
        EXPECT_TRUE(entry_calls().empty());
        EXPECT_EQ(dta_during, sim::make_far(0x2345, 0x0080));
        EXPECT_EQ(loader::popup_active, 0);
        EXPECT_EQ(sim::dos_files_open(), 0u);
        EXPECT_EQ(multiplex(INSTALLED_CHECK), 0x00FF);          // still resident
    }
    EXPECT_GT(sim::critical_errors_raised(), 0u);
}

// The 8259s' masks of the registration are in force while the entry runs;
// the foreground's come back with its vector table.
TEST_F(popup, interrupt_masks_travel_with_the_vector_tables)
{
    const auto masks = [] { return std::make_pair(platform::inb(PIC_MASTER_MASK), platform::inb(PIC_SLAVE_MASK)); };
    sim::install_ems();
    platform::outb(PIC_MASTER_MASK, 0xF8);
    platform::outb(PIC_SLAVE_MASK, 0xEE);
    start_resident();
    std::pair<uint8_t, uint8_t> during{}, after{};
    entry_action() = [&] { during = masks(); };
    run_foreground([&] {
        platform::outb(PIC_MASTER_MASK, 0xE8);                // IRQ 4 open: the foreground's UART
        platform::outb(PIC_SLAVE_MASK, 0xEC);
        pop_up();
        after = masks();
        platform::outb(PIC_MASTER_MASK, 0xF8);
        platform::outb(PIC_SLAVE_MASK, 0xEE);
    });
    ASSERT_EQ(entry_calls().size(), 1u);
    EXPECT_EQ(during, std::make_pair(uint8_t(0xF8), uint8_t(0xEE)));
    EXPECT_EQ(after, std::make_pair(uint8_t(0xE8), uint8_t(0xEC)));
}

// A device on a line that only one side's masks open, its handler in that
// side's memory.
struct device_on_a_line {
    int16_t irq;
    uint16_t segment, paragraphs;       // its side's memory, the handler at its start
    uint8_t seed;                       // that memory's pattern
    uint32_t runs, runs_without_memory;
};
device_on_a_line devices[2];

// Runs at the handler's address: it finds its memory there or not, serves
// the device and ends the interrupt.
void device_handler(int16_t which)
{
    device_on_a_line& d = devices[which];
    ++d.runs;
    if (pattern_differs(d.segment, d.paragraphs, d.seed) != 0)
        ++d.runs_without_memory;
    sim::set_irq_level(d.irq, &d, false);
    platform::outb(PIC_MASTER_COMMAND, PIC_OCW2_EOI);
}

void put_device_handler(int16_t which)
{
    const device_on_a_line& d = devices[which];
    const sim::far_address at = sim::make_far(d.segment, 0);
    sim::register_host_handler_at(at, &device_handler, which);
    sim::set_vector(uint8_t(PIC_MASTER_VECTOR_BASE + d.irq), at);
}

// The main program's UART on IRQ 3, open only in the registration's masks,
// and the foreground's on IRQ 4, open only in its own, each ask at every
// step of the pop-up: as each DOS, driver or mouse call is made, with
// interrupts let in there as DOS lets them in while it works. A handler
// runs only while its table and its memory are both in place, so the
// main program's only between its image's arrival and the foreground's
// return, the foreground's only before and after the exchange.
TEST_F(popup, no_line_opens_onto_a_handler_whose_memory_is_not_there)
{
    constexpr int MAIN = 0, FOREGROUND = 1;
    constexpr uint8_t MAIN_MASK = 0xB0, FOREGROUND_MASK = 0xA8;     // IRQ 3 open; IRQ 4 open
    const struct { const char* medium; std::function<void()> set_up; } cases[] = {
        {"EMS", [] { sim::install_ems(); }},
        {"XMS", [] { sim::install_xms(); }},
        {"disk", [] { sim::set_env("TEMP", "C:\\TMP"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.medium);
        SetUp();
        c.set_up();
        main_program m;
        m.before = [](uint16_t) {
            devices[MAIN] = {3, image().segment, image().paragraphs, IMAGE_SEED, 0, 0};
            put_device_handler(MAIN);
            platform::outb(PIC_MASTER_MASK, MAIN_MASK);
        };
        start_resident("", m);
        uint8_t during = 0, after = 0;
        uint32_t foreground_runs_before = 0;
        entry_action() = [&] { during = platform::inb(PIC_MASTER_MASK); };
        const uint32_t differs = run_foreground([&] {
            const uint16_t psp = sim::current_psp();
            devices[FOREGROUND] = {4, uint16_t(psp + sim::PSP_PARAGRAPHS),
                                   uint16_t(sim::block_at(uint16_t(psp - 1)).paragraphs - sim::PSP_PARAGRAPHS),
                                   0xC3, 0, 0};
            const sim::far_address irq4_vector = sim::vector(0x0C);
            put_device_handler(FOREGROUND);
            platform::outb(PIC_MASTER_MASK, FOREGROUND_MASK);
            sim::set_loader_call_action([](const std::string&) {
                for (device_on_a_line& d : devices)
                    sim::set_irq_level(d.irq, &d, true);
                const bool enabled = sim::interrupts_enabled();
                platform::enable_interrupts();
                if (!enabled)
                    platform::disable_interrupts();
            });
            press_hot_key();
            foreground_runs_before = devices[FOREGROUND].runs;
            sim::timer_tick();
            sim::set_loader_call_action(nullptr);
            after = platform::inb(PIC_MASTER_MASK);
            sim::release_irq_source(&devices[MAIN]);
            sim::release_irq_source(&devices[FOREGROUND]);
            platform::outb(PIC_MASTER_MASK, MAIN_MASK);
            sim::set_vector(0x0C, irq4_vector);
        });
        EXPECT_EQ(differs, 0u);
        ASSERT_EQ(entry_calls().size(), 1u);
        EXPECT_EQ(during, MAIN_MASK);
        EXPECT_EQ(after, FOREGROUND_MASK);
        EXPECT_GT(devices[MAIN].runs, 0u);                      // served while the entry ran
        EXPECT_GT(devices[FOREGROUND].runs, foreground_runs_before);  // and once the foreground was back
        EXPECT_EQ(devices[MAIN].runs_without_memory, 0u);
        EXPECT_EQ(devices[FOREGROUND].runs_without_memory, 0u);
        // No request reached the other side's table, where the BIOS's
        // default handler stands for these lines.
        EXPECT_EQ(sim::default_handler_calls(3), 0u);
        EXPECT_EQ(sim::default_handler_calls(4), 0u);
    }
}

// Upper memory linked into the chain after qvload: the pop-up measures the
// foreground up to the top of conventional memory and leaves upper memory
// alone.
TEST_F(popup, a_foreground_with_upper_memory_linked_pops_up)
{
    sim::install_ems();
    start_resident();
    sim::link_upper_memory();
    const uint16_t upper = uint16_t(sim::UPPER_MEMORY_MCB + 1);
    const uint32_t upper_paragraphs = sim::UPPER_MEMORY_END - upper;
    fill_pattern(upper, upper_paragraphs, 0x5A);
    const uint32_t differs = run_foreground([&] { pop_up(); });
    EXPECT_EQ(differs, 0u);
    EXPECT_EQ(entry_calls().size(), 1u);
    EXPECT_EQ(uint32_t(loader::region_base) + loader::foreground_paras, sim::CONVENTIONAL_TOP_SEGMENT - 1u);
    EXPECT_EQ(pattern_differs(upper, upper_paragraphs, 0x5A), 0u);
}

// The loader's own transfers see a critical error as the failure it is;
// the main program's entry keeps the "ignore" answer of its vector table.
TEST_F(popup, the_entry_keeps_the_ignore_answer_for_its_own_critical_errors)
{
    sim::set_env("TEMP", "C:\\TMP");
    start_resident();
    sim::write_file("C:\\DATA.TXT", "");
    sim::make_write_critical("C:\\DATA.TXT");
    uint16_t written = 0;
    entry_action() = [&] {
        const uint16_t handle = sim::dos_file_open("C:\\DATA.TXT", 2);
        const uint8_t byte = 1;
        written = sim::dos_file_write(handle, &byte, 1);
        sim::dos_file_close(handle);
    };
    pop_up();
    EXPECT_EQ(entry_calls().size(), 1u);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(sim::critical_errors_raised(), 1u);
    EXPECT_EQ(sim::vector(sim::CRITICAL_ERROR_VECTOR), sim::bios_vector(sim::CRITICAL_ERROR_VECTOR));
}

// The mouse state buffer is as large as the driver asks, after the resident
// part, which grows by it; a state larger than the room the image leaves
// there is not saved, and without a driver there is no buffer.
TEST_F(popup, mouse_state_is_kept_in_a_buffer_of_the_drivers_size)
{
    const uint16_t room = uint16_t((sim::LOADER_IMAGE_PARAGRAPHS - sim::LOADER_RESIDENT_PARAGRAPHS) * 16);
    const struct { uint16_t state_bytes; bool kept; } cases[] = {
        {0, false}, {496, true}, {512, true}, {600, true}, {room, true}, {uint16_t(room + 1), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state_bytes);
        SetUp();
        sim::install_ems();
        if (c.state_bytes) sim::install_mouse(0, c.state_bytes);
        const sim::loader_result r = start_resident();
        const uint16_t buffer_paragraphs = c.kept ? uint16_t((c.state_bytes + 15) / 16) : 0;
        EXPECT_EQ(sim::block_at(uint16_t(r.psp - 1)).paragraphs,
                  sim::LOADER_RESIDENT_PARAGRAPHS + buffer_paragraphs);
        const std::vector<uint8_t> state = sim::mouse_driver_state();
        entry_action() = [] { sim::mouse_driver_state().assign(sim::mouse_driver_state().size(), 0x77); };
        pop_up();
        EXPECT_EQ(entry_calls().size(), 1u);
        const std::vector<uint16_t>& calls = sim::mouse_calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), 0x16), c.kept ? 1 : 0);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), 0x17), c.kept ? 1 : 0);
        if (c.kept) {
            EXPECT_EQ(sim::mouse_driver_state(), state);
        }
    }
}

// A mouse driver above the loader in conventional memory has its IRQ
// vector on the loader's stub during the pop-up.
TEST_F(popup, mouse_irq_is_guarded_while_the_driver_is_swapped_out)
{
    const struct { const char* name; uint16_t segment; uint8_t irq; bool guarded; } cases[] = {
        {"driver above the loader, IRQ 5", 0x9000, 5, true},
        {"driver below the loader", sim::MOUSE_DRIVER_SEGMENT, 5, false},
        {"IRQ 12", 0x9000, 12, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        sim::install_ems();
        sim::install_mouse(c.irq, sim::DEFAULT_MOUSE_STATE_BYTES, c.segment);
        start_resident();
        const uint8_t irq_vector = uint8_t(c.irq < 8 ? 8 + c.irq : 0x70 + c.irq - 8);
        const sim::far_address driver = sim::vector(irq_vector);
        sim::far_address during = 0;
        // A mouse interrupt in the pop-up: the stub ends it, the driver's
        // code is not entered.
        entry_action() = [&] {
            during = sim::vector(irq_vector);
            if (c.guarded) {
                platform::outb(PIC_MASTER_MASK, uint8_t(platform::inb(PIC_MASTER_MASK) & ~pic_irq_bit(c.irq)));
                sim::set_irq_level(c.irq, &during, true);
                sim::deliver_pending_interrupts();
                sim::set_irq_level(c.irq, &during, false);
            }
        };
        pop_up();
        EXPECT_EQ(during != driver, c.guarded);
        if (c.guarded) {
            EXPECT_EQ(during, loader::hook_entry_address(loader::hook_id::mouse_irq_stub));
            EXPECT_EQ(sim::interrupts_taken(c.irq), 1u);
            EXPECT_EQ(sim::mouse_irqs_taken(), 0u);
            EXPECT_EQ(sim::master_pic().isr(), 0);
        }
        EXPECT_EQ(sim::vector(irq_vector), driver);
    }
}

// F202h: the loader goes at the end of the pop-up when every block after
// it is free or its parent's (the shell's) and no vector was hooked after
// it; otherwise the request is dropped.
TEST_F(popup, unload_when_it_can)
{
    const auto tsr_after_loader = [] {
        sim::register_child_program("C:\\TSR.COM", [](uint16_t) -> uint8_t { sim::stay_resident(0x40, 0); });
        const uint16_t shell = sim::shell_psp();
        sim::set_current_psp(shell);
        sim::dos_exec("C:\\TSR.COM", 0, sim::make_far(shell, sim::PSP_TAIL), sim::make_far(shell, sim::PSP_FCB1),
                      sim::make_far(shell, sim::PSP_FCB2));
    };
    const auto timer_hooked_after_loader = [] {
        static sim::far_address previous;
        previous = sim::vector(0x08);
        sim::set_vector(0x08, sim::register_host_handler([](int16_t) { sim::call_as_interrupt(previous); }, 0));
    };
    // Blocks a shell keeps at the prompt, owned by its PSP, as FreeDOS's
    // keeps them: its transient part right after the last resident program
    // (with XMS), or two blocks at the top with the free rest below them.
    static std::vector<uint16_t> shell_blocks;
    const auto shell_allocates = [](uint16_t paragraphs) {
        uint16_t segment = 0, largest = 0;
        sim::set_current_psp(sim::shell_psp());
        EXPECT_EQ(sim::dos_allocate(paragraphs, &segment, &largest), 0);
        shell_blocks.push_back(segment);
        return segment;
    };
    const auto shell_after_loader = [=] { shell_allocates(0x137F); };
    const auto shell_at_top = [=] {
        const uint16_t below = shell_allocates(uint16_t(sim::largest_free_block() - 0x05E2 - 0x0090 - 2));
        shell_allocates(0x05E2);
        shell_allocates(0x0090);                         // the rest: the last block
        sim::dos_free(below);
        shell_blocks.erase(shell_blocks.begin());
    };
    const auto another_owns_the_last = [=] {
        constexpr uint16_t ANOTHER_PROGRAM = 0x9000;   // a PSP neither the shell's nor the loader's
        shell_at_top();
        sim::set_block_owner(shell_blocks.back(), ANOTHER_PROGRAM);
    };
    // With EMS, or with -E the swap file.
    const struct {
        const char* name; const char* tail; bool at_registration; std::function<void()> after; bool unloads;
    } cases[] = {
        {"asked in the registration run", "", true, nullptr, true},
        {"with the swap file", "-E", true, nullptr, true},
        {"asked by the entry", "", false, nullptr, true},
        {"after a program ran and ended", "", true, [this] { run_foreground([] {}); }, true},
        {"the shell's block after the loader", "", true, shell_after_loader, true},
        {"the shell's blocks at the top, the last one included", "-E", true, shell_at_top, true},
        {"a program resident after the loader", "", true, tsr_after_loader, false},
        {"a program resident after the shell's block", "", true, [=] { shell_after_loader(); tsr_after_loader(); },
         false},
        {"another program's block the last one", "", true, another_owns_the_last, false},
        {"a hook installed after the loader", "-E", true, timer_hooked_after_loader, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        shell_blocks.clear();
        sim::install_ems();
        sim::set_env("TEMP", "C:\\TMP");
        main_program m;
        m.asks_unload = c.at_registration;
        if (!c.at_registration)
            entry_action() = [] { EXPECT_EQ(multiplex(UNLOAD), 0); };
        start_resident(c.tail, m);
        if (c.after)
            c.after();
        const std::vector<uint8_t> vectors = vector_table();
        pop_up();
        EXPECT_EQ(entry_calls().size(), 1u);
        if (c.unloads) {
            EXPECT_NE(multiplex(INSTALLED_CHECK), 0x00FF);
            for (const uint16_t block : shell_blocks)
                sim::dos_free(block);
            expect_all_undone();
        } else {
            EXPECT_EQ(multiplex(INSTALLED_CHECK), 0x00FF);
            EXPECT_EQ(loader::unload_requested, 0);
            EXPECT_EQ(vector_table(), vectors);
            entry_action() = nullptr;
            pop_up();
            EXPECT_EQ(entry_calls().size(), 2u);                 // still there
        }
    }
}

// A broken chain after the loader: the pop-up does not call the entry, and
// the unload asked at registration is refused; once mended, pop-ups work.
TEST_F(popup, broken_chain_keeps_the_loader)
{
    sim::install_ems();
    main_program m;
    m.asks_unload = true;
    start_resident("", m);
    uint8_t* signature = sim::memory_at(uint16_t(loader::psp_segment + loader_block_size()), 0);
    const uint8_t as_it_was = *signature;
    *signature = 'X';
    const std::vector<uint8_t> vectors = vector_table();
    pop_up();
    EXPECT_EQ(entry_calls().size(), 0u);
    EXPECT_EQ(multiplex(INSTALLED_CHECK), 0x00FF);
    EXPECT_EQ(loader::unload_requested, 0);
    EXPECT_EQ(vector_table(), vectors);
    *signature = as_it_was;
    pop_up();
    EXPECT_EQ(entry_calls().size(), 1u);
}

} // namespace
} // namespace qvload_test
