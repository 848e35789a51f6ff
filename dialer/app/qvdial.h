// QVdial's entry point.
#pragma once
#include "dialer/app/options.h"
#include "dialer/app/setup_file.h"

// Runs QVdial; it ends through rt::exit, whose handlers run the shut-down.
int qvdial_main(int argc, char** argv);

// The settings the start-up handed on: the command line's, then the setup
// file's port and speed where no option gave them. Kept after the run.
extern start_settings entry_settings;
extern setup_record entry_setup;
