// What the start-up copied from the PSP and the environment. DOS build only.
#pragma once

namespace rt {
namespace dos {

const char* command_tail();     // raw, NUL-terminated, at most 127 characters
const char* environment();      // "NAME=value" strings, then an empty one
const char* program_path();     // empty when DOS gave none

} // namespace dos
} // namespace rt
