// The heap over the simulated arena: exhaustion, reuse after coalescing,
// and frees of pointers that are no live block.
#include <vector>

#include "rt/heap_report.h"
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "runtime_fixture.h"

namespace {

class heap_test : public runtime_test {};

std::vector<void*> fill_heap(size_t block)
{
    std::vector<void*> blocks;
    while (void* p = rt::malloc(block)) blocks.push_back(p);
    return blocks;
}

TEST_F(heap_test, exhaustion_returns_null_and_blocks_never_overlap)
{
    sim::set_heap_arena_size(4096);
    std::vector<void*> blocks = fill_heap(100);
    ASSERT_GT(blocks.size(), 20u);
    for (size_t i = 0; i < blocks.size(); ++i) memset(blocks[i], int(i), 100);
    for (size_t i = 0; i < blocks.size(); ++i)
        for (int k = 0; k < 100; ++k) ASSERT_EQ(uint8_t(i), static_cast<uint8_t*>(blocks[i])[k]);
    EXPECT_EQ(nullptr, rt::malloc(100));
    EXPECT_EQ(nullptr, rt::malloc(5000));
    EXPECT_EQ(nullptr, rt::malloc(size_t(-1)));
    EXPECT_TRUE(rt::check_heap().consistent);
}

TEST_F(heap_test, freed_neighbours_merge_so_the_whole_arena_comes_back)
{
    sim::set_heap_arena_size(8192);
    rt::free(rt::malloc(1));    // the arena is taken on first use
    const uint32_t largest = rt::check_heap().largest_free;
    ASSERT_GT(largest, 7000u);

    // Free in an order that needs merging with the block before, the block
    // after, and both.
    std::vector<void*> blocks = fill_heap(200);
    ASSERT_GT(blocks.size(), 10u);
    for (size_t i = 0; i < blocks.size(); i += 2) rt::free(blocks[i]);
    EXPECT_EQ(nullptr, rt::malloc(1000));       // only holes of 200
    for (size_t i = blocks.size(); i-- > 0;)
        if (i % 2) rt::free(blocks[i]);

    rt::heap_report r = rt::check_heap();
    EXPECT_TRUE(r.consistent);
    EXPECT_EQ(0, r.used_blocks);
    EXPECT_EQ(1, r.free_blocks);
    EXPECT_EQ(largest, r.largest_free);
    void* again = rt::malloc(largest);
    EXPECT_NE(nullptr, again);
    EXPECT_EQ(nullptr, rt::malloc(1));
}

TEST_F(heap_test, a_free_of_a_bad_pointer_is_refused_and_reported)
{
    char* a = static_cast<char*>(rt::malloc(64));
    char* b = static_cast<char*>(rt::malloc(64));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    int on_stack = 0;
    rt::free(a);
    rt::free(a);              // twice
    rt::free(b + 8);          // inside a block
    rt::free(&on_stack);      // not from the heap
    rt::free(nullptr);        // allowed, does nothing

    rt::heap_report r = rt::check_heap();
    EXPECT_EQ(3, r.bad_frees);
    EXPECT_TRUE(r.consistent);
    EXPECT_EQ(1, r.used_blocks);
    EXPECT_NE(std::string::npos, sim::captured_stderr().find("Heap error"));
    memset(b, 0x5A, 64);      // b is still whole and usable
    rt::free(b);
    EXPECT_EQ(0, rt::check_heap().used_blocks);
}

TEST_F(heap_test, an_overrun_into_the_next_header_stops_allocation_instead_of_spreading)
{
    char* a = static_cast<char*>(rt::malloc(32));
    char* b = static_cast<char*>(rt::malloc(32));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    rt::free(b);
    memset(a, 0xEE, size_t(b - a));     // a's block, then the header of b's
    EXPECT_FALSE(rt::check_heap().consistent);
    EXPECT_EQ(nullptr, rt::malloc(16));
    EXPECT_NE(std::string::npos, sim::captured_stderr().find("Heap error"));
}

TEST_F(heap_test, a_new_program_gets_a_fresh_heap)
{
    sim::set_heap_arena_size(2048);
    EXPECT_FALSE(fill_heap(64).empty());
    EXPECT_EQ(nullptr, rt::malloc(64));
    rt_reset_for_new_program();
    EXPECT_NE(nullptr, rt::malloc(64));
}

} // namespace
