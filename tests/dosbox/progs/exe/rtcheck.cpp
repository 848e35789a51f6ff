// Exercises the runtime on a real DOS: formats, text files, the heap, the
// command line, the environment, exit handlers and the exit code. Writes
// its findings to standard output, one per line, for the test to compare;
// the exit code is the first argument as a number (or 0).
#include "rt/console.h"
#include "rt/heap_report.h"
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "rt/string.h"
#include "rt/sys.h"

namespace {

// Statically zero, so main prints 42 only if the start-up code ran the constructor of the global
// marker before main; 0 means it was skipped.
int constructed = 0;
struct marks_construction {
    marks_construction() { constructed = 42; }
} marker;

// main registers this handler before second_handler, so under C's last-in, first-out rule its line
// comes after "exit handler 2".
void first_handler() { rt::printf("exit handler 1\n"); }
void second_handler() { rt::printf("exit handler 2\n"); }

void formats()
{
    // The sign counts towards a zero-padded width, so -78 under %05d gives -0078, while a
    // precision counts digits: 7 under %2.2d gives 07.
    rt::printf("[%d] [%5d] [%-5d] [%05d] [%2.2d] [%.2d] [%i]\n", -12, 34, 56, -78, 7, 3, 0);
    rt::printf("[%u] [%x] [%X] [%04x] [%lx] [%ld] [%9ld] [%lu]\n", 4000000000u, 0xbeef, 0xbeef,
               0x2f, 0x12345678l, -2147483647l - 1, 123456l, 4294967295ul);
    rt::printf("[%c] [%s] [%-6s] [%6s] [%.3s] [%-35.35s] [%*d] [%%]\n", 'Q', "dial", "ab", "ab",
               "abcdef", "Timeout", 4, 9);
    char small[8];
    // Eight bytes hold seven characters and the terminator: by C's rule small becomes "0123456"
    // and n is 10, the untruncated length.
    int n = rt::snprintf(small, sizeof small, "%s", "0123456789");
    rt::printf("snprintf %d [%s]\n", n, small);
}

void text_file()
{
    rt::stream* f = rt::fopen("RTCHECK.TXT", "w");
    if (!f) {
        rt::printf("fopen w failed\n");
        return;
    }
    rt::fprintf(f, "line one\nline two %d\n", 2);
    rt::fputs("no newline", f);
    rt::fclose(f);
    f = rt::fopen("RTCHECK.TXT", "a");
    rt::fputs(" appended\n", f);
    rt::fclose(f);

    // Binary mode leaves the CR bytes in place to be counted. The text written holds three
    // newlines, so full translation gives three pairs in 43 bytes.
    f = rt::fopen("RTCHECK.TXT", "rb");
    char raw[64];
    size_t got = rt::fread(raw, 1, sizeof raw, f);
    rt::fclose(f);
    int crlf = 0;
    for (size_t i = 0; i + 1 < got; ++i)
        if (raw[i] == '\r' && raw[i + 1] == '\n') ++crlf;
    rt::printf("file bytes %u, CR LF pairs %d\n", unsigned(got), crlf);

    f = rt::fopen("RTCHECK.TXT", "r");
    // Room for 11 characters and the terminator: "line two 2" with its newline just fits, while
    // "no newline appended" comes back in two pieces, the first without a newline.
    char line[12];
    while (rt::fgets(line, sizeof line, f)) rt::printf("fgets [%s]\n", line);
    rt::printf("eof %d error %d\n", rt::feof(f), rt::ferror(f));
    rt::fclose(f);
    rt::printf("missing file %s\n", rt::fopen("NOSUCH.TXT", "r") ? "opened" : "null");
}

void heap()
{
    void* blocks[64];
    int n = 0;
    while (n < 64 && (blocks[n] = rt::malloc(1000)) != nullptr) ++n;
    // Checked while the blocks are still held, then again after the frees, so both states of the
    // heap are covered.
    rt::heap_report full = rt::check_heap();
    for (int i = 0; i < n; ++i) rt::free(blocks[i]);
    rt::heap_report empty = rt::check_heap();
    void* big = rt::malloc(empty.largest_free);
    rt::printf("heap blocks %d, consistent %d %d, whole arena again %s\n", n, full.consistent,
               empty.consistent, big ? "yes" : "no");
    rt::free(big);
    int* p = new int[4];
    delete[] p;
}

} // namespace

int main(int argc, char** argv)
{
    rt::printf("constructed %d\n", constructed);
    rt::printf("argc %d\n", argc);
    for (int i = 1; i < argc; ++i) rt::printf("argv[%d] [%s]\n", i, argv[i]);
    rt::printf("tail [%s]\n", rt::sys::command_tail());
    const char* path = rt::sys::program_path();
    // Only the part after the last backslash is printed, which keeps the line independent of the
    // directory.
    rt::printf("path ends %s\n", rt::strrchr(path, '\\') ? rt::strrchr(path, '\\') + 1 : path);
    rt::printf("argv0 same %d\n", rt::strcmp(argv[0], path) == 0);
    const char* comspec = rt::getenv("COMSPEC");
    rt::printf("COMSPEC %s\n", comspec ? comspec : "(none)");
    rt::printf("RTVAR %s\n", rt::getenv("RTVAR") ? rt::getenv("RTVAR") : "(none)");
    char cwd[80];
    rt::printf("cwd %s\n", rt::sys::current_directory(cwd, sizeof cwd) ? cwd : "(fails)");
    formats();
    text_file();
    heap();
    rt::atexit(first_handler);
    rt::atexit(second_handler);
    rt::fputs("to stderr\n", rt::err);
    return argc > 1 ? rt::atoi(argv[1]) : 0;
}
