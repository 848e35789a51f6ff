// The main program's registration: its footprint, the medium, the transfers
// of its image and vector table in their chunks, and the failures that end
// the start.
#include "tests/host/loader/loader_fixture.h"

namespace qvload_test {
namespace {

using registration = loader_test;

// The image starts 2,048 bytes into the swap space, in every medium; the vector table takes the
// first 1,024 bytes. In EMS this leaves 16,384 − 2,048 = 14,336 bytes for the image in page 0.
constexpr uint32_t IMAGE_OFFSET = 2048;

// The swap space's bytes from an offset, whatever the medium.
std::vector<uint8_t> swap_space(uint32_t offset, uint32_t count)
{
    std::vector<uint8_t> bytes;
    // The loader's own handles tell which medium it took. With both at zero the bytes come from
    // the file that swap_path names, so the medium has to be settled before this is called.
    if (loader::ems_handle != 0) {
        // Gathers the whole pages that touch the range. For offset 2,048 and 100,000 bytes these
        // are pages 0 to 6: page 6 starts at 98,304, below the end at 102,048, and page 7 would
        // start past it.
        for (uint32_t page = offset / sim::EMS_PAGE_BYTES; page * sim::EMS_PAGE_BYTES < offset + count; ++page) {
            // ems_handle holds the driver's handle plus one, which keeps 0 free to mean that there
            // is none.
            const std::vector<uint8_t> bytes_of_page = sim::ems_page(uint16_t(loader::ems_handle - 1), uint16_t(page));
            bytes.insert(bytes.end(), bytes_of_page.begin(), bytes_of_page.end());
        }
        // Drops what precedes the offset in the first page. This has to come before the resize, or
        // the result would lose as many bytes at its end.
        bytes.erase(bytes.begin(), bytes.begin() + offset % sim::EMS_PAGE_BYTES);
        bytes.resize(count);
    } else if (loader::xms_handle != 0) {
        // The block must reach to offset + count; nothing here checks the range, and the same
        // holds for the file below.
        const std::vector<uint8_t>& block = sim::xms_block(loader::xms_handle);
        bytes.assign(block.begin() + offset, block.begin() + offset + count);
    } else {
        const std::string file = sim::read_file(loader::swap_path);
        bytes.assign(file.begin() + offset, file.begin() + offset + count);
    }
    return bytes;
}

// The image as the main program registered it.
std::vector<uint8_t> registered_image()
{
    const std::vector<uint8_t>& region = loader_test::region_at_registration();
    // The snapshot is cut to the loader's own count of paragraphs, so image_paras must still be
    // the value from the registration when this is called.
    return std::vector<uint8_t>(region.begin(), region.begin() + loader::image_paras * 16u);
}

TEST_F(registration, footprint_runs_to_the_header_after_the_main_program)
{
    sim::install_ems(1024);
    // shell_at_top: the shell that started the loader keeps a block at the
    // top of memory, the free rest below it (as FreeDOS's does without
    // upper memory); the footprint still ends at the free rest's header.
    const struct { const char* name; uint16_t keep; uint16_t allocates; bool shell_at_top; } cases[] = {
        {"shrunk to 64 KB", 0x1000, 0, false},
        {"shrunk, then a block of its own", 0x1000, 0x0200, false},
        {"keeps all memory", 0, 0, false},
        {"shrunk, the shell's block at the top", 0x1000, 0, true},
        {"a block of its own, the shell's block at the top", 0x1000, 0x0200, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        sim::install_ems(1024);
        main_program m;
        m.keep_paragraphs = c.keep;
        uint16_t end = 0;
        m.before = [&](uint16_t psp) {
            uint16_t block = 0, largest = 0;
            if (c.allocates != 0) {
                EXPECT_EQ(sim::dos_allocate(c.allocates, &block, &largest), 0);
            }
            if (c.shell_at_top) {
                constexpr uint16_t SHELL_TOP_BLOCK = 0x0040;
                uint16_t below = 0, top = 0;
                sim::set_current_psp(sim::shell_psp());
                EXPECT_EQ(sim::dos_allocate(uint16_t(sim::largest_free_block() - SHELL_TOP_BLOCK - 1), &below,
                                            &largest), 0);
                EXPECT_EQ(sim::dos_allocate(SHELL_TOP_BLOCK, &top, &largest), 0);
                EXPECT_EQ(top + SHELL_TOP_BLOCK, sim::CONVENTIONAL_TOP_SEGMENT);
                sim::dos_free(below);
                sim::set_current_psp(psp);
            }
            end = c.keep == 0 ? sim::CONVENTIONAL_TOP_SEGMENT
                              : uint16_t(psp + c.keep + (c.allocates ? c.allocates + 1 : 0) + 1);
        };
        start_resident("", m);
        EXPECT_EQ(registration_answer(), 0);
        EXPECT_EQ(loader::image_paras, end - loader::region_base);
        EXPECT_EQ(swap_space(IMAGE_OFFSET, loader::image_paras * 16u), registered_image());
    }
}

// The image first (from offset 2,048), then the vector table at 0, each in
// the medium's largest chunks.
TEST_F(registration, image_and_vector_table_go_out_in_the_mediums_chunks)
{
    main_program m;
    m.keep_paragraphs = 0x1900;                    // 100 KB and the environment
    SetUp();
    sim::install_ems();
    start_resident("", m);
    {
        SCOPED_TRACE("EMS");
        const uint32_t bytes = loader::image_paras * 16u;
        std::vector<uint16_t> expected_maps, maps;
        std::vector<uint32_t> expected_copies, copies;
        uint32_t left = bytes;
        for (uint32_t page = 0, offset = IMAGE_OFFSET; left > 0; ++page, offset = 0) {
            const uint32_t n = std::min(left, sim::EMS_PAGE_BYTES - offset);
            expected_maps.push_back(uint16_t(page));
            expected_copies.push_back(n);
            left -= n;
        }
        expected_maps.push_back(0);
        expected_copies.push_back(1024);
        for (const sim::ems_call_record& c : sim::ems_calls())
            if (c.function == 0x44) {
                maps.push_back(c.bx);
                EXPECT_EQ(c.al, 0);                 // physical page 0
                EXPECT_FALSE(c.interrupts_enabled);
            }
        for (const sim::far_copy& c : sim::loader_far_copies())
            copies.push_back(c.count);
        EXPECT_EQ(expected_copies.front(), 14336u);
        EXPECT_EQ(maps, expected_maps);
        EXPECT_EQ(copies, expected_copies);
        EXPECT_EQ(sim::loader_far_copies().front().to, sim::make_far(sim::EMS_FRAME_SEGMENT, IMAGE_OFFSET));
        EXPECT_EQ(sim::loader_far_copies().back().from, 0u);
        EXPECT_EQ(swap_space(0, 1024), vectors_at_registration());
        EXPECT_EQ(swap_space(IMAGE_OFFSET, loader::image_paras * 16u), registered_image());
    }
    SetUp();
    sim::install_xms();
    start_resident("", m);
    {
        SCOPED_TRACE("XMS");
        const std::vector<sim::xms_move_call>& moves = sim::xms_moves();
        ASSERT_EQ(moves.size(), 3u);
        EXPECT_EQ(moves[0].length, 65536u);
        EXPECT_EQ(moves[0].destination_offset, IMAGE_OFFSET);
        EXPECT_EQ(moves[0].source_offset, uint32_t(loader::region_base) << 16);
        EXPECT_EQ(moves[1].length, loader::image_paras * 16u - 65536);
        EXPECT_EQ(moves[1].destination_offset, IMAGE_OFFSET + 65536);
        EXPECT_EQ(moves[1].source_offset, uint32_t(loader::region_base + 0x1000) << 16);
        EXPECT_EQ(moves[2].length, 1024u);
        EXPECT_EQ(moves[2].destination_offset, 0u);
        EXPECT_EQ(moves[2].source_handle, 0);
        EXPECT_EQ(moves[2].source_offset, 0u);
        for (const auto& move : moves)
            EXPECT_FALSE(move.interrupts_enabled);
        EXPECT_EQ(swap_space(0, 1024), vectors_at_registration());
        EXPECT_EQ(swap_space(IMAGE_OFFSET, loader::image_paras * 16u), registered_image());
    }
    SetUp();
    sim::set_env("TEMP", "C:\\TMP");
    sim::write_file(SWAP_FILE, std::string(300000, 'x'));     // an old, longer swap file
    start_resident("", m);
    {
        SCOPED_TRACE("disk");
        std::vector<std::string> calls;
        for (const sim::file_call_record& c : sim::file_calls()) {
            const char* names[] = {"create", "open", "close", "seek", "read", "write", "delete"};
            calls.push_back(std::string(names[int(c.call)]) + " " + std::to_string(c.amount));
        }
        const uint32_t bytes = loader::image_paras * 16u;
        const std::vector<std::string> expected = {
            "create 0", "write 2048", "close 0", "open 2", "seek 2048", "write 32768", "write 32768", "write 32768",
            "write " + std::to_string(bytes - 3 * 32768), "seek 0", "write 1024", "close 0",
        };
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(sim::read_file(SWAP_FILE).size(), IMAGE_OFFSET + bytes);   // truncated, then grown
        EXPECT_EQ(swap_space(0, 1024), vectors_at_registration());
        EXPECT_EQ(swap_space(IMAGE_OFFSET, bytes), registered_image());
        EXPECT_EQ(sim::dos_files_open(), 0u);
    }
}

// DOSBox's FAT driver does not extend a file on a seek past its end: the
// image must still land 2,048 bytes in, not over the vector tables.
TEST_F(registration, the_swap_file_comes_out_right_where_seeks_stop_at_the_end)
{
    sim::make_seeks_stop_at_end();
    sim::set_env("TEMP", "C:\\TMP");
    main_program m;
    m.keep_paragraphs = 0x1000;
    start_resident("", m);
    ASSERT_EQ(loader::swap_error, 0);
    const uint32_t bytes = loader::image_paras * 16u;
    ASSERT_EQ(sim::read_file(loader::swap_path).size(), IMAGE_OFFSET + bytes);
    EXPECT_EQ(swap_space(0, 1024), vectors_at_registration());
    EXPECT_EQ(swap_space(IMAGE_OFFSET, bytes), registered_image());
}

TEST_F(registration, a_medium_too_small_is_passed_over)
{
    // The program keeps only 100 KB, yet 40 EMS pages (640 KB) and an XMS block of 600 KB are both
    // passed over: a medium is not measured by this program's size.
    const struct { const char* name; uint16_t ems_pages; uint16_t xms_largest, xms_free; const char* temp;
                   const char* line; } cases[] = {
        {"EMS too small: XMS", 40, 15360, 15360, nullptr, "  Swapping to XMS\r\n"},
        {"EMS driver in trouble: XMS", 1, 15360, 15360, nullptr, "  Swapping to XMS\r\n"},
        {"XMS block too small though enough is free: disk", 0, 600, 15360, "C:\\TMP",
         "  Swapping to disk\r\n\r\n"},
        {"XMS block too small, no TEMP", 0, 600, 15360, nullptr, "  Swapping disabled\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.ems_pages != 0)
            sim::install_ems(c.ems_pages);
        if (c.ems_pages == 1)
            sim::set_ems_status(sim::EMS_SOFTWARE_MALFUNCTION);
        sim::install_xms(c.xms_largest, c.xms_free);
        if (c.temp != nullptr)
            sim::set_env("TEMP", c.temp);
        main_program m;
        m.keep_paragraphs = 0x1900;
        main_program_is(m);
        const sim::loader_result r = start();
        // Only the beginning is compared, because a start left without a medium goes on to print
        // its error.
        EXPECT_EQ(r.printed.substr(0, strlen(c.line)), c.line);
    }
}

// A save that did not complete fails the registration; the start then ends
// with everything given back.
TEST_F(registration, failed_saves_fail_the_start)
{
    // A file that cannot be created already shows in the medium's line as " failed". The other
    // failures come later, during the save, so that line ends as usual. With 50,000 bytes free the
    // first chunk of 32,768 fits and the second does not.
    const struct { const char* name; std::function<void()> set_up; const char* swapping; } cases[] = {
        {"EMS map fails", [] { sim::install_ems(); sim::fail_ems_map_after(2); }, "  Swapping to EMS\r\n"},
        {"EMS map of the vector table fails", [] { sim::install_ems(); sim::fail_ems_map_after(5); },
         "  Swapping to EMS\r\n"},
        {"XMS move fails", [] { sim::install_xms(); sim::fail_xms_move_after(1); }, "  Swapping to XMS\r\n"},
        {"disk full", [] { sim::set_env("TEMP", "C:\\TMP"); sim::set_disk_free_bytes(50000); },
         "  Swapping to disk\r\n\r\n"},
        {"seek fails", [] { sim::set_env("TEMP", "C:\\TMP"); sim::make_seek_fail(SWAP_FILE); },
         "  Swapping to disk\r\n\r\n"},
        {"create fails", [] { sim::set_env("TEMP", "C:\\TMP"); sim::make_open_fail(SWAP_FILE); },
         "  Swapping to disk\r\n failed\r\n"},
        {"no such directory", [] { sim::set_env("TEMP", "C:\\NONE"); }, "  Swapping to disk\r\n failed\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Has to follow SetUp, which would clear the drivers and the failures arranged here.
        c.set_up();
        main_program m;
        m.keep_paragraphs = 0x1900;
        main_program_is(m);
        const sim::loader_result r = start();
        EXPECT_EQ(registration_answer(), FAILURE);
        EXPECT_EQ(r.printed, std::string(c.swapping) + CANNOT_LOAD + ": Error building swap file\r\n");
        EXPECT_FALSE(r.resident);
        expect_all_undone();
    }
}

TEST_F(registration, later_registrations_change_only_the_hot_key)
{
    sim::install_ems();
    main_program m;
    uint16_t second = 0;
    m.also = [&](uint16_t psp) {
        // Overwrites the caller's registration block in place: the popup entry is at +2, and the
        // word at +6 has the scan code in its high byte and the shift state in its low byte.
        sim::poke32(psp, REGISTRATION_OFFSET + 2, sim::make_far(0x1234, 0x5678));
        sim::poke16(psp, REGISTRATION_OFFSET + 6, 0x1E << 8 | sim::KB_LEFT_SHIFT);
        second = multiplex(REGISTER, psp, REGISTRATION_OFFSET);
    };
    start_resident("", m);
    const sim::far_address entry = loader::registration.popup_entry;
    // The call is answered as a failure although its hot key is taken over; callers cannot tell
    // that from the answer.
    EXPECT_EQ(second, FAILURE);
    EXPECT_EQ(loader::registration.hotkey_shift, sim::KB_LEFT_SHIFT);
    EXPECT_EQ(loader::registration.hotkey_scan, 0x1E);
    EXPECT_NE(entry, sim::make_far(0x1234, 0x5678));
    // The entry is still the one from the first registration, a handler of the test itself.
    EXPECT_TRUE(sim::is_host_handler(entry));
}

// Once resident, the registration code is gone: a first F201h then fails.
TEST_F(registration, a_first_registration_after_going_resident_fails)
{
    sim::install_ems();
    main_program m;
    // The program ends without registering, which leaves the loader resident and still without a
    // registration.
    m.registers = false;
    start_resident("", m);
    const uint16_t shell = sim::shell_psp();
    sim::poke16(shell, REGISTRATION_OFFSET + 6, HOT_SCAN << 8 | CTRL_ALT);
    EXPECT_EQ(multiplex(REGISTER, shell, REGISTRATION_OFFSET), FAILURE);
    // No handle is left open, either by the start or by the late call, and the call does not mark
    // the loader as registered.
    EXPECT_EQ(sim::ems_handles_open(), 0);
    EXPECT_EQ(loader::registered, 0);
}

} // namespace
} // namespace qvload_test
