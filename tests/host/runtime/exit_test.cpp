// Program end: exit handlers, last registered first and once each, then
// the streams, then the exit code.
#include <string>

#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "runtime_fixture.h"

namespace {

class exit_test : public runtime_test {};

std::string trace;
void handler_a() { trace += "a"; }
void handler_b() { trace += "b"; }
void handler_exits_again()
{
    trace += "x";
    rt::exit(9);
}

int register_and_end(int argc, char**)
{
    rt::atexit(handler_a);
    rt::atexit(handler_exits_again);
    rt::atexit(handler_b);
    rt::printf("in main");
    if (argc > 1) rt::exit(3);
    return 0;
}

TEST_F(exit_test, handlers_run_last_first_once_each_even_when_one_exits_again)
{
    for (bool by_exit : {false, true}) {
        trace.clear();
        sim::program_result r = sim::run_program(register_and_end, by_exit ? std::vector<std::string>{"x"}
                                                                          : std::vector<std::string>{});
        EXPECT_EQ("bxa", trace);
        EXPECT_EQ(9, r.exit_code);            // the handler's exit decides
        EXPECT_EQ("in main", r.out);          // flushed once, at the very end
    }
}

int fill_the_handler_table(int, char**)
{
    int accepted = 0;
    while (accepted < 100 && rt::atexit(handler_a)) ++accepted;
    return accepted;
}

TEST_F(exit_test, the_handler_table_holds_sixteen)
{
    trace.clear();
    EXPECT_EQ(16, sim::run_program(fill_the_handler_table, {}).exit_code);
    EXPECT_EQ(std::string(16, 'a'), trace);
    trace.clear();
    EXPECT_EQ(16, sim::run_program(fill_the_handler_table, {}).exit_code);   // a new program starts empty
}

} // namespace
