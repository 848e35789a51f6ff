/*
 * Reads the script piecewise into the caller's buffer and tells a line, the end and a failure
 * apart.
 */
#include "dialer/script/script_line.h"

#include "dialer/script/script_file.h"
#include "rt/stdio.h"

script_read read_script_file(char* line)
{
    line[0] = '\0';
    if (script_file == nullptr)
        return SCRIPT_READ_ERROR;
    if (rt::fgets(line, SCRIPT_LINE_SIZE, script_file) != nullptr)
        return SCRIPT_READ_LINE;
    // A failed fgets may leave anything in the buffer, so it is emptied again for the caller.
    line[0] = '\0';
    return rt::ferror(script_file) ? SCRIPT_READ_ERROR : SCRIPT_READ_END;
}

bool script_file_at_end()
{
    return script_file != nullptr && rt::feof(script_file);
}

bool is_comment_line(const char* line)
{
    return line[0] == '#' || (line[0] == '\n' && line[1] == '\0');
}

void show_script_read_error()
{
    rt::fputs("\n\aUnable to read line from the input file.", rt::err);
}
