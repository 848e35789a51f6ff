#include "dialer/script/log_file.h"

#include "dialer/app/program_state.h"
#include "dialer/platform/console.h"
#include "dialer/script/time_of_day.h"
#include "rt/string.h"
#include "rt/sys.h"

rt::stream* log_file = nullptr;

namespace {

constexpr int16_t NAME_START = 4;             // the blank is looked for from here
constexpr uint32_t FAILURE_PAUSE_MS = 5000;
constexpr int16_t NAME_SIZE = 81;             // a whole script line fits

char log_name[NAME_SIZE];
// The name log_file was opened by, for the message about a failed write.
const char* open_name = "";
bool write_failure_shown = false;

// Writes what waits in the log's buffer through to the disk, directory
// entry included, so that a run cut short keeps its record. The first
// write that fails (a full disk) is reported; the run goes on.
void write_through()
{
    if (rt::fcommit(log_file) == 0 || write_failure_shown)
        return;
    write_failure_shown = true;
    rt::fputs("\n\aUnable to write to the log file: ", rt::err);
    rt::fputs(open_name, rt::err);
    rt::fputs("\n", rt::err);
}

} // namespace

const char* logfile_command(const char* line)
{
    const char* blank = rt::strlen(line) > size_t(NAME_START) ? rt::strchr(line + NAME_START, ' ') : nullptr;
    int16_t length = 0;
    if (blank != nullptr) {
        for (const char* p = blank + 1; *p != '\0' && length < NAME_SIZE - 1; ++p)
            if (*p != ' ')
                log_name[length++] = *p;
    }
    log_name[length] = '\0';

    rt::fputs("\nLogfile: ", rt::out);
    rt::fputs(log_name, rt::out);
    rt::fputs("\n", rt::out);
    rt::fflush(rt::out);

    const char* result = open_log(log_name);
    if (rt::strcmp(result, "<ERR>") != 0)
        ++log_on;
    return result;
}

const char* open_log(const char* name)
{
    // The log before is closed first, its entries written: the same file
    // named again is then appended to, not written over from its start,
    // and a run can name any number of logs.
    if (log_file != nullptr) {
        rt::fclose(log_file);
        log_file = nullptr;
    }
    rt::stream* opened = rt::fopen(name, "a");
    if (opened == nullptr) {
        rt::fputs("\n\aUnable to create or open the log file: ", rt::err);
        rt::fputs(name, rt::err);
        rt::fputs("\nThere will be no log file.\n", rt::err);
        rt::con::pause_ms(FAILURE_PAUSE_MS);
        return "<ERR>";
    }
    log_file = opened;
    open_name = name;
    write_failure_shown = false;
    clock_time now = time_now();
    rt::sys::dos_date today;
    rt::sys::get_date(&today);
    rt::fprintf(log_file, "#\n###  %s opened at %.2d:%.2d:%.2d  %d/%d/%d\n#\n", name, int(now.hour),
                int(now.minute), int(now.second), int(today.month), int(today.day), int(today.year));
    if (demo_mode != 0)
        rt::fputs("### Demonstration setting.\n#\n", log_file);
    write_through();
    return name;
}

void write_log_entry(const char* text)
{
    if (log_file == nullptr)
        return;
    // Written as it stands: a '%' in a script line is no format.
    rt::fputs("\n", log_file);
    rt::fputs(text, log_file);
    rt::fputs("\n", log_file);
    write_through();
}
