// A fresh simulated PC and a runtime in its start state for each test.
#pragma once
#include <gtest/gtest.h>

#include "rt/host_reset.h"
#include "sim/pc.h"

class runtime_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::reset();
        rt_reset_for_new_program();
    }
    void TearDown() override { rt_reset_for_new_program(); }
};
