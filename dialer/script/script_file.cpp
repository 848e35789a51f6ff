/*
 * Holds the one open script stream and the name it was opened by, which later reads and a
 * reopening rely on.
 */
#include "dialer/script/script_file.h"

#include "rt/sys.h"

rt::stream* script_file = nullptr;

namespace {
const char* opened_path = "";
} // namespace

const char* script_path() { return opened_path; }

const char* open_script(const char* name, const char* mode)
{
    close_script();
    // Set before the checks, so script_path gives this name even when the opening fails.
    opened_path = name;
    if (!rt::sys::file_exists(name)) {
        rt::fputs("\n\aUnable to find the input file ", rt::err);
        rt::fputs(name, rt::err);
        return "<ERR>";
    }
    script_file = rt::fopen(name, mode);
    if (script_file == nullptr) {
        rt::fputs("\n\aUnable to open the input file ", rt::err);
        rt::fputs(name, rt::err);
        return "<ERR>";
    }
    return "";
}

void close_script()
{
    if (script_file != nullptr) {
        rt::fclose(script_file);
        script_file = nullptr;
    }
}
