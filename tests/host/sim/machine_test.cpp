// The vector table, host code at far addresses, and the DOS and BIOS
// settings behind the dialer's platform services.
#include <gtest/gtest.h>

#include <set>

#include "dialer/platform/dos_services.h"
#include "sim/pc.h"

namespace {

class machine_test : public ::testing::Test {
protected:
    void SetUp() override { sim::reset(); }
};

// Argument of the latest note_call. The value -1 stands for no call, so the tests must not
// register it as an argument.
int16_t last_call = -1;
void note_call(int16_t argument) { last_call = argument; }

TEST_F(machine_test, vectors_start_at_distinct_bios_addresses_and_reset_puts_them_back)
{
    // A set keeps one copy of equal addresses, so its size matches the vector count just when no
    // two vectors share one.
    std::set<platform::far_address> seen;
    for (int n = 0; n < sim::VECTOR_COUNT; ++n) {
        EXPECT_EQ(sim::far_segment(platform::get_vector(uint8_t(n))), sim::BIOS_SEGMENT);
        seen.insert(platform::get_vector(uint8_t(n)));
    }
    EXPECT_EQ(seen.size(), size_t(sim::VECTOR_COUNT));
    // Written through the platform layer and read back through the simulator, which shows that
    // both use one table.
    platform::set_vector(0x0C, sim::make_far(0x1234, 0x0010));
    EXPECT_EQ(sim::vector(0x0C), sim::make_far(0x1234, 0x0010));
    sim::reset();
    EXPECT_EQ(sim::vector(0x0C), sim::bios_vector(0x0C));
}

TEST_F(machine_test, host_handlers_run_from_their_far_address)
{
    // Function and argument together decide the address: the same pair gets its old address back,
    // and another argument gets a new one.
    const platform::far_address a = sim::register_host_handler(note_call, 3);
    const platform::far_address b = sim::register_host_handler(note_call, 4);
    EXPECT_NE(a, b);
    EXPECT_EQ(sim::register_host_handler(note_call, 3), a);
    EXPECT_EQ(sim::far_segment(a), sim::HOST_CODE_SEGMENT);
    EXPECT_TRUE(sim::run_host_handler(b));
    EXPECT_EQ(last_call, 4);
    last_call = -1;
    EXPECT_FALSE(sim::run_host_handler(sim::bios_vector(0x0B)));
    // One past a handler's address is not an entry point, so nothing runs and last_call keeps its
    // -1.
    EXPECT_FALSE(sim::run_host_handler(a + 1));
    EXPECT_EQ(last_call, -1);
    sim::reset();
    EXPECT_TRUE(sim::is_host_handler(a));            // code stays where it was
}

TEST_F(machine_test, break_flag_feature_byte_and_time_of_day)
{
    EXPECT_FALSE(platform::get_break_checking());
    platform::set_break_checking(true);
    EXPECT_TRUE(sim::break_checking());
    EXPECT_EQ(platform::system_feature_byte1(), 0x70);
    sim::set_system_feature_byte1(sim::NO_CONFIGURATION_SERVICE);
    // The result is wider than a byte, so -1 cannot be confused with a real feature byte.
    EXPECT_EQ(platform::system_feature_byte1(), -1);
    sim::set_time_of_day(13, 45, 30, 50);
    platform::time_of_day t;
    platform::get_time_of_day(&t);
    EXPECT_EQ(t.hour, 13);
    EXPECT_EQ(t.minute, 45);
    EXPECT_EQ(t.second, 30);
    // The clock may move on between setting and reading, so 50 to 55 hundredths are accepted.
    EXPECT_GE(t.hundredths, 50);
    EXPECT_LT(t.hundredths, 56);
    sim::reset();
    EXPECT_FALSE(platform::get_break_checking());
    EXPECT_EQ(platform::system_feature_byte1(), 0x70);
}

} // namespace
