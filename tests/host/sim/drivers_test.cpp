// The simulated EMS and XMS drivers: what a program finds, the page frame
// holding the mapped page, the saved page map, the checks of an XMS move.
#include <gtest/gtest.h>

#include <string.h>

#include "sim/cpu.h"
#include "sim/ems_driver.h"
#include "sim/memory.h"
#include "sim/pc.h"
#include "sim/xms_driver.h"

namespace {

// Calls the simulated EMS and XMS drivers the way a DOS program would, with values in the CPU
// registers and a software interrupt or a far call. Results come back in the same registers, so a
// handle must be copied out of DX before the next call overwrites it. Each driver is taken from
// installation through allocation, use and refused requests to release, and at the end its pages
// or handles must all be free again.
class drivers : public ::testing::Test {
protected:
    void SetUp() override { sim::reset(); }
};

// Loads the registers, raises the EMS interrupt and returns the status from AH; other results stay
// in the registers for the caller.
uint8_t ems(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0)
{
    sim::regs().ax = ax;
    sim::regs().bx = bx;
    sim::regs().dx = dx;
    sim::software_interrupt(sim::EMS_VECTOR);
    return sim::regs().ah();
}

TEST_F(drivers, ems_frame_holds_the_mapped_page)
{
    sim::install_ems(8);
    EXPECT_EQ(memcmp(sim::memory_at(sim::EMS_DRIVER_SEGMENT, sim::EMS_NAME_OFFSET), "EMMXXXX0", 8), 0);
    ASSERT_EQ(ems(0x4300, 3), sim::EMS_OK);
    const uint16_t handle = sim::regs().dx;
    // 3 of the 8 pages are taken, so 6 is one more than the 5 left.
    EXPECT_EQ(ems(0x4300, 6), sim::EMS_NOT_ENOUGH_FREE_PAGES);
    uint8_t* frame = sim::memory_at(sim::EMS_FRAME_SEGMENT, 0);
    for (uint16_t page = 0; page < 3; ++page) {
        ASSERT_EQ(ems(0x4400, page, handle), sim::EMS_OK);
        // The pages go through the same frame in turn and get 0x10, 0x11 and 0x12, so a byte in
        // the frame tells which one is mapped.
        memset(frame, 0x10 + page, sim::EMS_PAGE_BYTES);
    }
    EXPECT_EQ(ems(0x4700, 0, handle), sim::EMS_OK);               // page 2 mapped, kept
    EXPECT_EQ(ems(0x4700, 0, handle), sim::EMS_MAP_ALREADY_SAVED);
    ASSERT_EQ(ems(0x4400, 0, handle), sim::EMS_OK);
    EXPECT_EQ(frame[100], 0x10);
    EXPECT_EQ(ems(0x4500, 0, handle), sim::EMS_MAP_SAVED);        // no deallocation with a saved map
    EXPECT_EQ(ems(0x4800, 0, handle), sim::EMS_OK);
    // Restoring the saved map brings back page 2 in place of page 0.
    EXPECT_EQ(frame[100], 0x12);
    EXPECT_EQ(sim::ems_page(handle, 1), std::vector<uint8_t>(sim::EMS_PAGE_BYTES, 0x11));
    EXPECT_EQ(ems(0x4400, 3, handle), sim::EMS_LOGICAL_PAGE_OUT_OF_RANGE);
    // Lets one more mapping succeed and makes the one after it fail.
    sim::fail_ems_map_after(1);
    EXPECT_EQ(ems(0x4400, 0, handle), sim::EMS_OK);
    EXPECT_EQ(ems(0x4400, 0, handle), sim::EMS_SOFTWARE_MALFUNCTION);
    // Works now because the restore above used up the saved map.
    EXPECT_EQ(ems(0x4500, 0, handle), sim::EMS_OK);
    EXPECT_EQ(sim::ems_free_pages(), 8);
}

TEST_F(drivers, xms_moves_are_checked_against_the_block)
{
    sim::install_xms(64, 1024);
    // This multiplex call returns the driver's entry point in ES:BX; later requests go there by
    // far call.
    sim::regs().ax = 0x4310;
    sim::software_interrupt(0x2F);
    const sim::far_address entry = sim::make_far(sim::regs().es, sim::regs().bx);
    const auto call = [entry](uint16_t ax, uint16_t dx = 0) {
        sim::regs().ax = ax;
        sim::regs().dx = dx;
        sim::call_far(entry);
        return sim::regs().ax;
    };
    EXPECT_EQ(call(0x0800), 64);
    EXPECT_EQ(sim::regs().dx, 1024);
    EXPECT_EQ(call(0x0900, 65), 0);                                // more than the largest block
    ASSERT_EQ(call(0x0900, 4), 1);
    const uint16_t handle = sim::regs().dx;
    // The move record at 0050:0000, the data at 2000:0000.
    const auto move = [&](uint32_t length, uint16_t to_handle, uint32_t to_offset) {
        sim::poke32(0x50, 0, length);
        // Source handle 0 means conventional memory, and the offset that follows is then a
        // segment:offset address, with the segment in the high word.
        sim::poke16(0x50, 4, 0);
        sim::poke32(0x50, 6, uint32_t(0x2000) << 16);
        sim::poke16(0x50, 10, to_handle);
        sim::poke32(0x50, 12, to_offset);
        sim::regs().ds = 0x50;
        sim::regs().si = 0;
        // A driver result of 1 becomes 0 here; otherwise the error code is taken from BL.
        return call(0x0B00) == 1 ? 0 : uint8_t(sim::regs().bx);
    };
    sim::poke8(0x2000, 10, 0xAB);
    // 4096 bytes are exactly the 4 KB allocated, so offset 0 is the only one at which this length
    // fits.
    EXPECT_EQ(move(4096, handle, 0), 0);
    EXPECT_EQ(sim::xms_block(handle)[10], 0xAB);
    EXPECT_EQ(move(4096, handle, 1), sim::XMS_INVALID_DESTINATION_OFFSET);   // one byte past the block
    // An XMS move must have an even length.
    EXPECT_EQ(move(3, handle, 0), sim::XMS_INVALID_LENGTH);
    EXPECT_EQ(move(2, 99, 0), sim::XMS_INVALID_DESTINATION_HANDLE);
    // With 0 the very next move fails, though its arguments are valid.
    sim::fail_xms_move_after(0);
    EXPECT_EQ(move(2, handle, 0), sim::XMS_PARITY_ERROR);
    EXPECT_EQ(call(0x0A00, handle), 1);
    EXPECT_EQ(sim::xms_handles_open(), 0);
}

} // namespace
