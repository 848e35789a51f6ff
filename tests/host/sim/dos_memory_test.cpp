// DOS's memory blocks on the simulated PC: first fit, free blocks joined
// while DOS walks the chain, the errors of 48h, 49h and 4Ah; and EXEC's
// blocks, freed at the child's end unless it stays resident.
#include <gtest/gtest.h>

#include "sim/dos_memory.h"
#include "sim/dos_process.h"
#include "sim/memory.h"
#include "sim/pc.h"

namespace {

// Drives the simulated DOS memory chain directly, then through the start and end of a child
// program. Sizes are in paragraphs, and a block's control paragraph (MCB) lies just below the
// segment handed to the program, which is why the checks look at segment - 1. The child is a host
// callback that runs inside the exec call, so it can inspect its own PSP and blocks before they
// are released.
class dos_memory : public ::testing::Test {
protected:
    void SetUp() override { sim::reset(); }
};

// One paragraph goes to the MCB of the single free block itself.
constexpr uint16_t ALL_FREE = sim::CONVENTIONAL_TOP_SEGMENT - sim::DEFAULT_FIRST_FREE_MCB - 1;

TEST_F(dos_memory, allocate_free_and_resize_follow_dos)
{
    uint16_t a = 0, b = 0, largest = 0;
    EXPECT_EQ(sim::largest_free_block(), ALL_FREE);
    ASSERT_EQ(sim::dos_allocate(0x100, &a, &largest), 0);
    ASSERT_EQ(sim::dos_allocate(0x100, &b, &largest), 0);
    EXPECT_EQ(a, sim::DEFAULT_FIRST_FREE_MCB + 1);
    // First fit puts b right behind a: 0x100 paragraphs of data and one for b's own MCB.
    EXPECT_EQ(b, a + 0x101);
    EXPECT_EQ(sim::block_at(uint16_t(a - 1)).owner, sim::current_psp());
    EXPECT_EQ(sim::block_at(uint16_t(b - 1)).signature, sim::MCB_MIDDLE);

    // b is in the way, so a cannot grow by even one paragraph. The call reports the size it could
    // have, which is its present one.
    EXPECT_EQ(sim::dos_resize(a, 0x101, &largest), sim::DOS_ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(largest, 0x100);
    EXPECT_EQ(sim::dos_free(b), 0);
    EXPECT_EQ(sim::dos_resize(a, 0x300, &largest), 0);           // grows into the freed block and on
    EXPECT_EQ(sim::dos_resize(a, 0x080, &largest), 0);           // the rest becomes free again
    // a keeps 0x80 paragraphs and the free remainder needs a new MCB, which together make 0x81.
    EXPECT_EQ(sim::largest_free_block(), ALL_FREE - 0x81);       // joined while DOS walks
    // No block can be this large, so the call must fail and report the largest free size.
    EXPECT_EQ(sim::dos_allocate(0xFFFF, &b, &largest), sim::DOS_ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(largest, ALL_FREE - 0x81);

    EXPECT_EQ(sim::dos_free(0x1234), sim::DOS_ERROR_INVALID_BLOCK);
    // Destroys the signature of a's MCB. The chain cannot be walked after this, so it has to come
    // last.
    sim::poke8(uint16_t(a - 1), 0, 'X');
    EXPECT_EQ(sim::dos_allocate(0x10, &b, &largest), sim::DOS_ERROR_ARENA_TRASHED);
}

TEST_F(dos_memory, exec_builds_the_childs_blocks_and_its_end_frees_them)
{
    const uint16_t shell = sim::shell_psp();
    const struct { const char* name; bool resident; } cases[] = {{"ends", false}, {"stays resident", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const uint16_t before = sim::largest_free_block();
        uint16_t child_psp = 0;
        std::string environment, path;
        // The callback captures the locals by reference, which works because it runs before
        // dos_exec returns and within this turn of the loop.
        sim::register_child_program("C:\\CHILD.EXE", [&](uint16_t psp) -> uint8_t {
            child_psp = psp;
            environment = sim::environment_of(psp, &path);
            EXPECT_EQ(sim::current_psp(), psp);
            EXPECT_EQ(sim::peek16(psp, sim::PSP_PARENT), shell);
            EXPECT_EQ(sim::block_at(uint16_t(psp - 1)).signature, sim::MCB_LAST);   // all the rest
            // Changed only so that the restore at the child's end can be seen.
            sim::set_vector(0x24, sim::make_far(0x1111, 0x2222));
            if (c.resident)
                sim::stay_resident(0x20, 5);
            // This code counts only in the case that ends normally; for the resident one the
            // status carries the 5 given above.
            return 7;
        });
        const sim::far_address int24 = sim::vector(0x24);
        EXPECT_EQ(sim::dos_exec("C:\\CHILD.EXE", 0, sim::make_far(shell, sim::PSP_TAIL),
                                sim::make_far(shell, sim::PSP_FCB1), sim::make_far(shell, sim::PSP_FCB2)), 0);
        EXPECT_EQ(path, "C:\\CHILD.EXE");
        EXPECT_EQ(sim::current_psp(), shell);
        EXPECT_EQ(sim::vector(0x24), int24);                       // put back from the child's PSP
        // The high byte tells how the child ended, 3 for staying resident and 0 for a normal end,
        // and the low byte is its exit code.
        EXPECT_EQ(sim::child_status(), c.resident ? 0x0305 : 0x0007);
        EXPECT_EQ(sim::child_status(), 0);                         // read once
        if (c.resident) {
            EXPECT_EQ(sim::block_at(uint16_t(child_psp - 1)).paragraphs, 0x20);
            // The resident child's blocks are still taken, so the largest free block must have
            // shrunk.
            EXPECT_LT(sim::largest_free_block(), before);
        } else {
            EXPECT_EQ(sim::largest_free_block(), before);
        }
    }
    EXPECT_EQ(sim::dos_exec("C:\\NONE.EXE", 0, sim::make_far(shell, sim::PSP_TAIL), 0, 0),
              sim::DOS_ERROR_FILE_NOT_FOUND);
}

} // namespace
