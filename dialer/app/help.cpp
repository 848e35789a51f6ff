/*
 * Writes the program's usage screen and shapes the compiler's date for it. show_help prints fixed
 * text pieces whose last, "Compiled ", leaves its line open, so that the formatted date and the
 * maker's notice complete it, and then ends the program.
 */
#include "dialer/app/help.h"

#include "dialer/platform/console.h"
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "rt/string.h"

const char MAKER_NOTICE[] = "Quorvane Communications.  All rights reserved.\n";

namespace {

const char VERSION[] = "1.50";

const char* const HELP_LINES[] = {
    "\n    Dialing:   QVdial [-Fscript_file -D555-0142 -T -B2400 -P1 -W]",
    "\n\n   -F for the script File.  The manual lists DIAL, RARA, ... ",
    "\n      commands that you put in the dialer script file.",
    "\n   -D for command line Dialing, using the QVCONFIG.CFG file.",
    "\n   -T for the simple Terminal.",
    "\n   -B9600 Baud override.",
    "\n   -P2    Port override.",
    "\n   -W[99] to Rara for a phone call.  [Optionally specify minutes].",
    "\n   -H -? ? This help.",
    "\n\n    Please read the QVDIAL.DOC manual for more information.\n\n",
    "    Compiled ",
};

} // namespace

void format_build_date(const char* compiler_date, char* out, size_t size)
{
    // "Mmm dd yyyy": a one-digit day has a blank at index 4, which goes.
    if (rt::strlen(compiler_date) == 11 && compiler_date[4] == ' ') {
        // Holds ten characters and a terminator: for "Feb  8 1994" the copy gives "Feb ", and "8
        // 1994" from index 5 fills the remaining seven bytes with its terminator.
        char date[11];
        rt::memcpy(date, compiler_date, 4);
        rt::strlcpy(date + 4, compiler_date + 5, sizeof date - 4);
        rt::strlcpy(out, date, size);
        return;
    }
    rt::strlcpy(out, compiler_date, size);
}

void show_help()
{
    rt::con::clear_screen();
    rt::fputs("\n\n    Quorvane/DIAL  Version ", rt::out);
    rt::fputs(VERSION, rt::out);
    rt::fputs("\n", rt::out);
    for (const char* line : HELP_LINES)
        rt::fputs(line, rt::out);
    char date[12];
    format_build_date(__DATE__, date, sizeof date);
    rt::fputs(date, rt::out);
    rt::fputs("  ", rt::out);
    rt::fputs(MAKER_NOTICE, rt::out);
    // Exit runs the shut-down handler, which qvdial_main registers before it can call this.
    rt::exit(0);
}
