// Formatted output and buffered text streams, built on rt::sys handles.
// Directives: %d %i %u %ld %lu %x %X %lx %c %s %% with flags '-' and '0',
// width and precision (also '*'). In this runtime "l" is 32 bits and plain
// int is whatever int is; 16-bit values are passed as int as usual.
#pragma once
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

namespace rt {

struct stream;   // opaque

extern stream* const out;   // standard output, handle 1
extern stream* const err;   // standard error, handle 2, unbuffered

constexpr int EOF_VALUE = -1;

// Modes: "r"/"rt" read text, "rb" read binary, "w"/"wt" write (create or
// truncate), "a"/"at" append (create when missing), "wb"/"ab" binary. Text
// mode turns CR LF into LF when reading and LF into CR LF when writing; a
// Ctrl-Z (1Ah) ends a text file when reading. Returns null on failure or
// when no stream slot is free.
stream* fopen(const char* path, const char* mode);
int fclose(stream* s);                        // 0 or EOF_VALUE
int fflush(stream* s);
// fflush, then DOS's commit of the file (rt::sys::commit): what was written
// is on the disk even if the machine stops before the file is closed. 0, or
// EOF_VALUE when the flush failed.
int fcommit(stream* s);
void close_all_streams();                     // flushes and closes every open file

// Reads at most n-1 characters, up to and including a newline; NUL-terminated.
// Null at end of file with nothing read, or on a read error (ferror tells).
char* fgets(char* buffer, int n, stream* s);
int fgetc(stream* s);                         // byte or EOF_VALUE
size_t fread(void* buffer, size_t size, size_t count, stream* s);
size_t fwrite(const void* buffer, size_t size, size_t count, stream* s);
int fputc(int c, stream* s);
// Queues n bytes as they are, with no LF to CR LF even on a text stream, in
// order with what the stream already holds; bytes that do not fit in the
// buffer go out in one write. Returns n, or 0 once the stream has failed.
size_t write_unchanged(const void* bytes, size_t n, stream* s);
int fputs(const char* text, stream* s);       // no newline added
bool feof(stream* s);                         // end of file was met by a read
bool ferror(stream* s);                       // a read or write failed

int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int fprintf(stream* s, const char* format, ...) __attribute__((format(printf, 2, 3)));
int vfprintf(stream* s, const char* format, va_list args);
// Always NUL-terminates when size > 0; returns the length the full text has.
int snprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int vsnprintf(char* buffer, size_t size, const char* format, va_list args);
int putchar(int c);
int puts(const char* text);                   // adds a newline

} // namespace rt
