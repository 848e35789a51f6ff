// Buffered streams over rt::sys handles: the slot table, opening and closing,
// reading and writing with the text-mode translations.
#include "stream.h"
#include "rt/string.h"
#include "rt/sys.h"
#include "runtime_state.h"

namespace rt {
namespace {

constexpr uint8_t CTRL_Z = 0x1A;

uint8_t out_buffer[STREAM_BUFFER_SIZE];
uint8_t err_buffer[ERROR_BUFFER_SIZE];
// Each slot owns the buffer with its own index, so opening a file takes nothing from the heap.
uint8_t file_buffers[FILE_STREAM_SLOTS][STREAM_BUFFER_SIZE];

constexpr uint8_t OUT_FLAGS = stream::OPEN | stream::TEXT | stream::STANDARD;
constexpr uint8_t ERR_FLAGS = OUT_FLAGS | stream::UNBUFFERED;

// Constant-initialised, so output works even from constructors.
stream standard_streams[2] = {
    {sys::STDOUT, OUT_FLAGS, out_buffer, STREAM_BUFFER_SIZE, 0, 0},
    {sys::STDERR, ERR_FLAGS, err_buffer, ERROR_BUFFER_SIZE, 0, 0},
};
// A slot is free when its OPEN flag is clear.
stream file_streams[FILE_STREAM_SLOTS];

bool usable(stream* s) { return s && (s->flags & stream::OPEN); }
// A stream goes one way only: READING set means reads, clear means writes.
bool writable(stream* s) { return usable(s) && !(s->flags & stream::READING); }
bool readable(stream* s) { return usable(s) && (s->flags & stream::READING); }

// Refills a reading stream's buffer: 1 data, 0 end of file, -1 error. Sets
// no flags, so a look-ahead can fail without marking the stream.
int fill(stream* s)
{
    // Overwrites the buffer, so callers come here only when position has reached length. After an
    // error both stay equal, and the next read asks the system again.
    int32_t n = sys::read(s->handle, s->buffer, s->capacity);
    if (n < 0) return -1;
    s->position = 0;
    s->length = uint16_t(n);
    return n > 0 ? 1 : 0;
}

// Delivers the next byte untranslated and, unlike fill, records why there is none: FAILED for an
// error, AT_END for the end of the file.
int raw_byte(stream* s)
{
    if (s->position == s->length) {
        int r = fill(s);
        if (r <= 0) {
            s->flags |= r < 0 ? stream::FAILED : stream::AT_END;
            return EOF_VALUE;
        }
    }
    return s->buffer[s->position++];
}

} // namespace

stream* const out = &standard_streams[0];
stream* const err = &standard_streams[1];

namespace detail {

// On a writing stream, length is the number of bytes queued. With nothing queued the result still
// tells of an earlier failure.
bool flush_buffer(stream* s)
{
    if (s->length == 0) return !(s->flags & stream::FAILED);
    int32_t written = sys::write(s->handle, s->buffer, s->length);
    bool ok = written == int32_t(s->length);   // short: the disk is full
    // The queue is emptied even after a failed write, so bytes that did get out are not written a
    // second time.
    s->length = 0;
    if (!ok) s->flags |= stream::FAILED;
    return ok;
}

int get_byte(stream* s)
{
    // Once set, AT_END ends every later read without asking the system again; after a Ctrl-Z this
    // keeps the bytes still in the buffer hidden.
    if (s->flags & stream::AT_END) return EOF_VALUE;
    int c = raw_byte(s);
    if (c < 0 || !(s->flags & stream::TEXT)) return c;
    if (c == CTRL_Z) {
        s->flags |= stream::AT_END;
        return EOF_VALUE;
    }
    // A CR can be the last byte in the buffer, so looking at its successor may need a refill. If
    // that finds the end or an error, the CR is returned and no flag is set; the next read meets
    // the condition itself.
    if (c != '\r') return c;
    // CR LF reads as LF; a CR on its own stays.
    if (s->position == s->length && fill(s) <= 0) return '\r';
    // The byte after the CR is consumed only if it is an LF; any other stays for the next call.
    if (s->buffer[s->position] == '\n') {
        ++s->position;
        return '\n';
    }
    return '\r';
}

// Queues bytes one at a time, flushing when fewer than two places are left, so a CR LF pair is
// never split between two writes. On a text stream the three bytes a, LF, b take four places. A
// failed stream accepts nothing more.
bool put_bytes(stream* s, const char* bytes, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (s->flags & stream::FAILED) return false;
        // Room for a CR LF pair.
        if (s->capacity - s->length < 2 && !flush_buffer(s)) return false;
        if (bytes[i] == '\n' && (s->flags & stream::TEXT)) s->buffer[s->length++] = '\r';
        s->buffer[s->length++] = uint8_t(bytes[i]);
    }
    return !(s->flags & stream::FAILED);
}

// Output functions call this once after queueing. The flush result is not returned, so they test
// FAILED afterwards.
void end_of_call(stream* s)
{
    if (s->flags & stream::UNBUFFERED) flush_buffer(s);
}

void reset_streams()
{
    standard_streams[0] = {sys::STDOUT, OUT_FLAGS, out_buffer, STREAM_BUFFER_SIZE, 0, 0};
    standard_streams[1] = {sys::STDERR, ERR_FLAGS, err_buffer, ERROR_BUFFER_SIZE, 0, 0};
    // Open handles are forgotten, not closed, and queued bytes are dropped.
    for (stream& s : file_streams) s = {-1, 0, nullptr, 0, 0, 0};
}

} // namespace detail

stream* fopen(const char* path, const char* mode)
{
    if (!path || !mode) return nullptr;
    uint8_t flags = stream::OPEN | stream::TEXT;
    char kind = mode[0];
    if (kind != 'r' && kind != 'w' && kind != 'a') return nullptr;
    if (kind == 'r') flags |= stream::READING;
    if (mode[1] == 'b') flags = uint8_t(flags & ~stream::TEXT);
    // mode[2] is read only when mode[1] is a letter, so the test stays within the string. Modes
    // such as "r+" are refused, before a file is touched.
    if (mode[1] && ((mode[1] != 'b' && mode[1] != 't') || mode[2])) return nullptr;

    // The slot is found before the file is opened, so "w" with a full table does not truncate the
    // file.
    int slot = 0;
    while (slot < FILE_STREAM_SLOTS && (file_streams[slot].flags & stream::OPEN)) ++slot;
    if (slot == FILE_STREAM_SLOTS) return nullptr;

    int16_t handle;
    if (kind == 'r') {
        handle = sys::open(path, sys::OPEN_READ);
    } else if (kind == 'w') {
        handle = sys::create(path);
    } else if (sys::file_exists(path)) {
        // An existing file is never truncated by "a".
        handle = sys::open(path, sys::OPEN_WRITE);
        // Appending rests on this one seek when the file is opened; later writes simply continue
        // from there.
        if (handle >= 0 && sys::seek(handle, 0, sys::SEEK_FROM_END) < 0) {
            sys::close(handle);
            return nullptr;
        }
    } else {
        handle = sys::create(path);
    }
    if (handle < 0) return nullptr;

    // The slot is taken only now, through OPEN in flags, so the failures above leave it free.
    stream* s = &file_streams[slot];
    *s = {handle, flags, file_buffers[slot], STREAM_BUFFER_SIZE, 0, 0};
    return s;
}

int fflush(stream* s)
{
    if (!usable(s)) return EOF_VALUE;
    if (s->flags & stream::READING) return 0;
    return detail::flush_buffer(s) ? 0 : EOF_VALUE;
}

int fcommit(stream* s)
{
    if (fflush(s) != 0) return EOF_VALUE;
    // The result of commit does not change the return value. Readers and the standard streams are
    // not committed.
    if (!(s->flags & (stream::READING | stream::STANDARD))) sys::commit(s->handle);
    return 0;
}

int fclose(stream* s)
{
    if (!usable(s)) return EOF_VALUE;
    bool ok = (s->flags & stream::READING) || detail::flush_buffer(s);
    // The standard streams are only flushed and stay open for further output.
    if (s->flags & stream::STANDARD) return ok ? 0 : EOF_VALUE;
    if (sys::close(s->handle) != 0) ok = false;
    // The slot is freed even if the flush or close failed. The caller must drop the pointer, since
    // a later fopen can hand out the same slot for another file.
    s->flags = 0;
    s->handle = -1;
    return ok ? 0 : EOF_VALUE;
}

// rt::exit calls this after the exit handlers, so handlers can still write to open files.
void close_all_streams()
{
    for (stream& s : file_streams)
        if (s.flags & stream::OPEN) fclose(&s);
    fflush(out);
    fflush(err);
}

int fgetc(stream* s)
{
    if (!readable(s)) return EOF_VALUE;
    return detail::get_byte(s);
}

char* fgets(char* buffer, int n, stream* s)
{
    if (!readable(s) || !buffer || n <= 0) return nullptr;
    int kept = 0;
    // FAILED stays set once it is raised, so only a failure that happens during this call makes
    // the result null.
    uint8_t failed_before = s->flags & stream::FAILED;
    while (kept < n - 1) {
        int c = detail::get_byte(s);
        if (c == EOF_VALUE) break;
        buffer[kept++] = char(c);
        if (c == '\n') break;
    }
    buffer[kept] = 0;
    if ((s->flags & stream::FAILED) && !failed_before) return nullptr;
    // With n = 1 there is room for the terminator only; the result is then an empty string and
    // nothing is read.
    if (kept == 0 && n > 1) return nullptr;
    return buffer;
}

size_t fread(void* buffer, size_t size, size_t count, stream* s)
{
    if (!readable(s) || size == 0 || count == 0) return 0;
    uint8_t* dst = static_cast<uint8_t*>(buffer);
    size_t wanted = size * count;
    // Dividing back detects a product that wrapped: with a 32-bit size_t, 65536 times 65536 gives
    // 0, and 0 / 65536 is not 65536.
    if (wanted / size != count) return 0;
    size_t got = 0;
    if (s->flags & stream::TEXT) {
        while (got < wanted) {
            int c = detail::get_byte(s);
            if (c == EOF_VALUE) break;
            dst[got++] = uint8_t(c);
        }
    } else {
        while (got < wanted && !(s->flags & stream::AT_END)) {
            if (s->position == s->length) {
                int r = fill(s);
                if (r <= 0) {
                    s->flags |= r < 0 ? stream::FAILED : stream::AT_END;
                    break;
                }
            }
            // Binary data is copied in runs, each limited by what the buffer holds and what is
            // still wanted.
            size_t piece = s->length - s->position;
            if (piece > wanted - got) piece = wanted - got;
            memcpy(dst + got, s->buffer + s->position, piece);
            s->position = uint16_t(s->position + piece);
            got += piece;
        }
    }
    // Only whole items count: 10 bytes read with size 4 give 2, though the last two bytes are
    // consumed and stored too.
    return got / size;
}

size_t fwrite(const void* buffer, size_t size, size_t count, stream* s)
{
    if (!writable(s) || size == 0 || count == 0) return 0;
    const char* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < count && detail::put_bytes(s, bytes + done * size, size)) ++done;
    detail::end_of_call(s);
    // After a failed write nothing in this call is known to have reached
    // the file.
    return (s->flags & stream::FAILED) ? 0 : done;
}

int fputc(int c, stream* s)
{
    if (!writable(s)) return EOF_VALUE;
    char byte = char(c);
    bool ok = detail::put_bytes(s, &byte, 1);
    detail::end_of_call(s);
    // FAILED is tested again because the flush in end_of_call may have failed after the byte was
    // queued. Returning the byte unsigned keeps FFh, which gives 255, apart from EOF_VALUE.
    return ok && !(s->flags & stream::FAILED) ? uint8_t(byte) : EOF_VALUE;
}

int fputs(const char* text, stream* s)
{
    if (!writable(s) || !text) return EOF_VALUE;
    bool ok = detail::put_bytes(s, text, strlen(text));
    detail::end_of_call(s);
    return ok && !(s->flags & stream::FAILED) ? 0 : EOF_VALUE;
}

// Both queries answer false for a null or closed stream.
bool feof(stream* s) { return usable(s) && (s->flags & stream::AT_END); }
bool ferror(stream* s) { return usable(s) && (s->flags & stream::FAILED); }

int putchar(int c) { return fputc(c, out); }

int puts(const char* text)
{
    if (fputs(text, out) == EOF_VALUE) return EOF_VALUE;
    // Success is 0, not the newline that fputc returns.
    return fputc('\n', out) == EOF_VALUE ? EOF_VALUE : 0;
}

} // namespace rt
