#include "dialer/app/options.h"

#include "dialer/app/program_state.h"
#include "dialer/app/speed_option.h"
#include "dialer/script/script_file.h"
#include "rt/string.h"

namespace {

bool is_letter(char c, char upper) { return rt::toupper(c) == upper; }

// What an option does to the examination.
enum option_outcome : uint8_t { NEXT_ARGUMENT, STOP_DONE, STOP_HELP, STOP_SCRIPT_FAILED };

struct option_context {
    int argc;
    char** argv;
    int index;                 // of the option's argument
    start_settings& settings;
};

// -W[D][n]: the one or two digits at the third character, or at the fourth
// when the third is no digit (-W5, -W15, -WD15; -W150 gives 15).
option_outcome option_wait(option_context& ctx)
{
    const char* arg = ctx.argv[ctx.index];
    ++rara_mode;
    if (is_letter(arg[2], 'D'))
        ++demo_mode;
    const char* digits = arg + 2;
    if (arg[2] != '\0' && !rt::isdigit(arg[2]))
        digits = arg + 3;
    uint32_t minutes = read_option_digits(digits, 2);
    if (minutes > static_cast<uint32_t>(WAIT_MINUTES_HIGHEST))
        minutes = WAIT_MINUTES_HIGHEST;
    ctx.settings.wait_minutes = static_cast<int16_t>(minutes);
    return NEXT_ARGUMENT;
}

option_outcome option_baud(option_context& ctx)
{
    ctx.settings.baud = speed_option(ctx.argv[ctx.index] + 2);
    ++ctx.settings.speed_given;
    return NEXT_ARGUMENT;
}

// -P<n>: index n - 1; below 1 it becomes 0, above 4 it becomes 3.
option_outcome option_port(option_context& ctx)
{
    int32_t index = static_cast<int32_t>(read_option_digits(ctx.argv[ctx.index] + 2)) - 1;
    if (index < 1)
        index = 0;
    else if (index > PORT_INDEX_HIGHEST)
        index = PORT_INDEX_ABOVE_HIGHEST;
    ctx.settings.port_index = static_cast<int16_t>(index);
    ++ctx.settings.port_given;
    return NEXT_ARGUMENT;
}

option_outcome option_quit(option_context& ctx)
{
    ++ctx.settings.quit_switch;
    return NEXT_ARGUMENT;
}

option_outcome option_help(option_context&) { return STOP_HELP; }

// -F name, or -Fname. target_text gets the name's first 40 characters; the
// script is opened, and opened again by the modem layer, by the whole name.
option_outcome option_file(option_context& ctx)
{
    const char* arg = ctx.argv[ctx.index];
    const char* name = "";
    if (arg[2] != '\0')
        name = arg + 2;
    else if (ctx.index + 1 < ctx.argc)
        name = ctx.argv[ctx.index + 1];
    ++script_mode;
    set_target_text(name);
    if (open_script(name, "rt")[0] != '\0')
        return STOP_SCRIPT_FAILED;
    return STOP_DONE;
}

option_outcome option_terminal(option_context& ctx)
{
    ++terminal_on;
    if (is_letter(ctx.argv[ctx.index][2], 'D'))
        ++demo_mode;
    return NEXT_ARGUMENT;
}

// -D<number>: the rest of the argument without its blanks.
option_outcome option_dial(option_context& ctx)
{
    char number[TARGET_TEXT_LENGTH + 1];
    int16_t length = 0;
    for (const char* p = ctx.argv[ctx.index] + 2; *p != '\0' && length < TARGET_TEXT_LENGTH; ++p) {
        if (*p != ' ')
            number[length++] = *p;
    }
    number[length] = '\0';
    ++dial_mode;
    set_target_text(number);
    return NEXT_ARGUMENT;
}

struct option_entry {
    char letter;   // second character of the option, upper case
    option_outcome (*run)(option_context&);
};

const option_entry OPTIONS[] = {
    {'W', option_wait},
    {'B', option_baud},
    {'P', option_port},
    {'Q', option_quit},
    {'H', option_help},
    {'F', option_file},
    {'T', option_terminal},
    {'D', option_dial},
};

bool is_option(const char* arg) { return arg[0] == '-' || arg[0] == '/' || arg[0] == '?'; }

} // namespace

examine_result examine_arguments(int argc, char** argv, start_settings& settings)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!is_option(arg))
            return EXAMINE_DONE;
        if (arg[0] == '?')
            return EXAMINE_SHOW_HELP;
        const option_entry* entry = nullptr;
        for (const option_entry& candidate : OPTIONS) {
            if (is_letter(arg[1], candidate.letter))
                entry = &candidate;
        }
        // Unknown options, -? among them, get the help screen that lists them.
        if (entry == nullptr)
            return EXAMINE_SHOW_HELP;
        option_context ctx{argc, argv, i, settings};
        switch (entry->run(ctx)) {
        case NEXT_ARGUMENT: break;
        case STOP_DONE: return EXAMINE_DONE;
        case STOP_HELP: return EXAMINE_SHOW_HELP;
        case STOP_SCRIPT_FAILED: return EXAMINE_SCRIPT_FAILED;
        }
    }
    return EXAMINE_DONE;
}
