// The simulated PC as tests drive it: one include for the machine, its
// clock, keyboard, screen, drive C:, DOS settings and program runs.
//
// A test fixture calls sim::reset() first; a test then sets up the machine
// (time, keys, files, environment), runs a program with sim::run_program and
// looks at its exit code, output, screen and files.
#pragma once
#include "sim/clock.h"
#include "sim/console_io.h"
#include "sim/disk.h"
#include "sim/keyboard.h"
#include "sim/machine.h"
#include "sim/process.h"
#include "sim/screen.h"
#include "sim/system_services.h"
#include "sim/vectors.h"
