// The simulated PC as tests drive it: one include for the machine, its
// clock, keyboard, screen, drive C:, DOS settings and program runs, its
// memory with DOS's blocks and processes, the BIOS, the keyboard controller
// and timer, and the EMS, XMS and mouse drivers.
//
// A test fixture calls sim::reset() first; a test then sets up the machine
// (time, keys, files, environment), runs a program with sim::run_program and
// looks at its exit code, output, screen and files.
#pragma once
#include "sim/bios.h"
#include "sim/clock.h"
#include "sim/console_io.h"
#include "sim/cpu.h"
#include "sim/disk.h"
#include "sim/dos_files.h"
#include "sim/dos_memory.h"
#include "sim/dos_process.h"
#include "sim/ems_driver.h"
#include "sim/keyboard.h"
#include "sim/keyboard_controller.h"
#include "sim/machine.h"
#include "sim/memory.h"
#include "sim/mouse_driver.h"
#include "sim/process.h"
#include "sim/screen.h"
#include "sim/system_services.h"
#include "sim/timer_irq.h"
#include "sim/vectors.h"
#include "sim/xms_driver.h"
