#include "setup/qvsetup.h"

#include "dialer/app/setup_file.h"
#include "dialer/app/speed_option.h"
#include "rt/stdio.h"
#include "rt/string.h"
#include "rt/sys.h"

namespace qvsetup {

const char USAGE[] =
    "\nQVSETUP: the COM port and the speed in QVdial's setup file QVCONFIG.CFG\n"
    "\n"
    "    QVSETUP              shows them\n"
    "    QVSETUP port speed   sets them: port 1 to 8, speed 300 to 65535\n"
    "    QVSETUP port         sets the port and keeps the speed\n"
    "\n"
    "QVSETUP 2 9600 sets COM2 at 9600 bit/s.  QVSETUP changes the file that\n"
    "QVdial reads (in the current directory, QVSETUP's own directory or along\n"
    "PATH); without one it makes QVCONFIG.CFG in the current directory.  No\n"
    "other byte of the file changes.  The speed is the one the port opens at,\n"
    "as with QVDIAL -B: see QVDIAL.DOC, section 3.\n";

namespace {

// The bytes of the head that hold the port and the speed, from the start
// of the file: an existing file gets these back and nothing else.
constexpr uint16_t HEAD_BYTES = SETUP_BAUD_OFFSET + 2;

struct request {
    bool port_given = false;
    bool speed_given = false;
    uint16_t port = 0;
    uint16_t speed = 0;
};

bool all_digits(const char* text)
{
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text) {
        if (!rt::isdigit(*text))
            return false;
    }
    return true;
}

bool is_switch(const char* arg) { return arg[0] == '-' || arg[0] == '/' || arg[0] == '?'; }

// ?, /?, -?, /H, -H, /HELP ...: the usage, asked for.
bool asks_for_usage(const char* arg)
{
    return arg[0] == '?' || arg[1] == '?' || rt::toupper(arg[1]) == 'H';
}

// The "Oops" line on standard error (standard output, which is buffered,
// flushed first, so that the screen shows them in order), then the usage.
int refuse(const char* first, const char* what = nullptr, const char* rest = nullptr)
{
    rt::fflush(rt::out);
    rt::fputs(first, rt::err);
    if (what != nullptr) {
        rt::fputs(what, rt::err);
        rt::fputs(rest, rt::err);
    }
    rt::fputs(USAGE, rt::out);
    return EXIT_BAD_ARGUMENTS;
}

// The arguments into req; EXIT_DONE when they can be used, else the exit
// code after the message and the usage.
int read_arguments(int argc, char** argv, request& req, bool& usage_only)
{
    usage_only = false;
    for (int i = 1; i < argc; ++i) {
        if (is_switch(argv[i])) {
            if (asks_for_usage(argv[i])) {
                usage_only = true;
                return EXIT_DONE;
            }
            return refuse("\nOops: QVSETUP knows no switch ", argv[i], ".\n");
        }
    }
    if (argc > 3)
        return refuse("\nOops: QVSETUP takes a port and a speed, nothing more.\n");
    if (argc > 1) {
        const char* port = argv[1];
        uint32_t value = read_option_digits(port);
        if (!all_digits(port) || value < PORT_LOWEST || value > PORT_HIGHEST)
            return refuse("\nOops: The COM port must be a number from 1 to 8, not ", port, ".\n");
        req.port_given = true;
        req.port = static_cast<uint16_t>(value);
    }
    if (argc > 2) {
        // The speed as QVDIAL -B takes it, where -B takes it unchanged and
        // the file's word can hold it: 300 to 65535.
        const char* speed = argv[2];
        bool digits = all_digits(speed);
        int32_t value = speed_option(speed);
        if (!digits || static_cast<uint32_t>(value) != read_option_digits(speed)
            || static_cast<uint32_t>(value) > SPEED_HIGHEST) {
            if (digits && read_option_digits(speed) > SPEED_HIGHEST) {
                rt::fflush(rt::out);
                rt::fprintf(rt::err,
                            "\nOops: The setup file holds a speed of at most 65535, not %s:"
                            "\nfor a faster start give QVdial the speed itself, QVDIAL -B%s.\n",
                            speed, speed);
                rt::fputs(USAGE, rt::out);
                return EXIT_BAD_ARGUMENTS;
            }
            return refuse("\nOops: The speed must be a number from 300 to 65535, not ", speed, ".\n");
        }
        req.speed_given = true;
        req.speed = static_cast<uint16_t>(value);
    }
    return EXIT_DONE;
}

void describe(const setup_record& record)
{
    rt::printf("COM%u at %u bit/s", static_cast<unsigned>(record.com_port()),
               static_cast<unsigned>(record.baud()));
}

// The file error on standard error, after what waits in standard output.
int file_error(const char* doing, const char* path)
{
    rt::fflush(rt::out);
    rt::fprintf(rt::err, "\n\aOops: Cannot %s the setup file %s.\n", doing, path);
    return EXIT_FILE_ERROR;
}

// count bytes from the start of an opened file (a failed open is a
// handle below 0), closed after: true when all of it was written.
bool write_and_close(int16_t handle, const uint8_t* bytes, uint16_t count)
{
    bool written = handle >= 0 && rt::sys::write(handle, bytes, count) == count;
    if (handle >= 0 && rt::sys::close(handle) != 0)
        written = false;
    return written;
}

int show(const char* path)
{
    setup_record record;
    if (load_setup_record(path, record) < 0)
        return file_error("read", path);
    rt::printf("Setup file %s: ", path);
    describe(record);
    rt::fputs(".\n", rt::out);
    uint16_t port = record.com_port();
    if (port < PORT_LOWEST || port > PORT_HIGHEST)
        rt::fputs("QVdial takes COM1 to COM8 only: set the port with QVSETUP port speed.\n", rt::out);
    return EXIT_DONE;
}

void apply(const request& req, setup_record& record)
{
    if (req.port_given)
        record.set_com_port(req.port);
    if (req.speed_given)
        record.set_baud(req.speed);
}

// The two words written into the file found, every other byte kept: only
// the head is written back, as read (zeros where the file was shorter).
int change(const char* path, const request& req)
{
    setup_record record;
    if (load_setup_record(path, record) < 0)
        return file_error("read", path);
    setup_record before = record;
    apply(req, record);
    if (!write_and_close(rt::sys::open(path, rt::sys::OPEN_READ_WRITE), record.bytes, HEAD_BYTES))
        return file_error("write", path);
    rt::printf("Setup file %s: ", path);
    describe(record);
    rt::fputs(" (it was ", rt::out);
    describe(before);
    rt::fputs(").\n", rt::out);
    return EXIT_DONE;
}

// A new file in the current directory: the whole record, zero but for the
// port and the speed, those not given as the release's setup file has them.
int make(const request& req)
{
    setup_record record;
    rt::memset(record.bytes, 0, sizeof record.bytes);
    record.set_com_port(NEW_FILE_PORT);
    record.set_baud(NEW_FILE_SPEED);
    apply(req, record);

    char path[SETUP_PATH_SIZE];
    if (!rt::sys::current_directory(path, sizeof path))
        path[0] = '\0';
    size_t length = rt::strlen(path);
    if (length > 0 && path[length - 1] != '\\')
        rt::strlcat(path, "\\", sizeof path);
    if (rt::strlcat(path, SETUP_FILE_NAME, sizeof path) >= sizeof path)
        rt::strlcpy(path, SETUP_FILE_NAME, sizeof path);

    if (!write_and_close(rt::sys::create(SETUP_FILE_NAME), record.bytes, SETUP_RECORD_SIZE))
        return file_error("make", path);
    rt::printf("Setup file %s made: ", path);
    describe(record);
    rt::fputs(".\n", rt::out);
    return EXIT_DONE;
}

} // namespace

} // namespace qvsetup

int qvsetup_main(int argc, char** argv)
{
    using namespace qvsetup;
    request req;
    bool usage_only = false;
    int refused = read_arguments(argc, argv, req, usage_only);
    if (refused != EXIT_DONE)
        return refused;
    if (usage_only) {
        rt::fputs(USAGE, rt::out);
        return EXIT_DONE;
    }

    char found[SETUP_PATH_SIZE];
    bool exists = find_on_path(SETUP_FILE_NAME, found);
    if (!req.port_given) {
        if (exists)
            return show(found);
        rt::fputs("No setup file QVCONFIG.CFG in the current directory, QVSETUP's own\n"
                  "directory or along PATH.  QVSETUP port speed makes one here.\n",
                  rt::out);
        return EXIT_NO_FILE;
    }
    return exists ? change(found, req) : make(req);
}
