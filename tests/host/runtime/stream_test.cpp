// Buffered streams on the simulated drive: the text translations, fgets,
// end of file against read errors, the open modes, full disks and the slot
// table; standard output's buffering.
#include <string>
#include <vector>

#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "runtime_fixture.h"

namespace {

class stream_test : public runtime_test {};

// Stops at an error just as at the end of the file, so the caller has to ask feof and ferror which
// it was.
std::string read_all(rt::stream* s)
{
    std::string text;
    // c is an int so that the end value can be kept apart from the byte values.
    for (int c; (c = rt::fgetc(s)) != rt::EOF_VALUE;) text += char(c);
    return text;
}

std::string read_text(const char* path, const char* mode)
{
    rt::stream* s = rt::fopen(path, mode);
    // ASSERT_NE can't be used in a function that returns a value, so the null case is handled by
    // hand below.
    EXPECT_NE(nullptr, s) << path;
    if (!s) return "";
    std::string text = read_all(s);
    // This holds for text that stops at Ctrl-Z too: the stream reports the end although bytes
    // remain in the file.
    EXPECT_TRUE(rt::feof(s));
    EXPECT_FALSE(rt::ferror(s));
    rt::fclose(s);
    return text;
}

TEST_F(stream_test, text_reads_turn_cr_lf_into_lf_and_stop_at_ctrl_z)
{
    // Only CR directly before LF is changed; a lone CR and the CR after an LF stay. The \x1A
    // literal is split because the a of "after" is a hex digit.
    struct { std::string file, text, binary; } cases[] = {
        {"a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
        {"lone\rcr\n\r", "lone\rcr\n\r", "lone\rcr\n\r"},
        {"end\x1A" "after", "end", "end\x1A" "after"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        sim::write_file("IN.TXT", c.file);
        EXPECT_EQ(c.text, read_text("IN.TXT", "r"));
        EXPECT_EQ(c.text, read_text("IN.TXT", "rt"));
        EXPECT_EQ(c.binary, read_text("IN.TXT", "rb"));
    }
}

TEST_F(stream_test, cr_lf_split_across_buffer_refills_is_one_newline)
{
    // The stream reads 512 bytes at a time: put the CR last in the first block.
    std::string file(511, 'x');
    // The 511 x's and the CR fill the 512 bytes, so the LF is the first byte of the next read and
    // the CR can't be judged until that has happened.
    file += "\r\nend\r\n";
    sim::write_file("BIG.TXT", file);
    EXPECT_EQ(std::string(511, 'x') + "\nend\n", read_text("BIG.TXT", "r"));
}

TEST_F(stream_test, text_writes_turn_lf_into_cr_lf)
{
    rt::stream* s = rt::fopen("OUT.TXT", "w");
    ASSERT_NE(nullptr, s);
    rt::fputs("one\n", s);
    rt::fprintf(s, "%s %d\n", "two", 2);
    rt::fputc('\n', s);
    // The LF is translated in fwrite as well, not just in the string calls.
    rt::fwrite("x\ny", 1, 3, s);
    EXPECT_EQ(0, rt::fclose(s));
    EXPECT_EQ("one\r\ntwo 2\r\n\r\nx\r\ny", sim::read_file("OUT.TXT"));

    s = rt::fopen("OUT.BIN", "wb");
    rt::fputs("a\nb\r\n", s);
    rt::fclose(s);
    EXPECT_EQ("a\nb\r\n", sim::read_file("OUT.BIN"));
}

// Received bytes go out as they came, in order with the translated text
// around them, whether they fit in the buffer or not.
TEST_F(stream_test, unchanged_writes_bypass_the_text_translation_in_order)
{
    // At 602 bytes this is the write that does not fit in the buffer; the 4-byte one below does.
    const std::string big = std::string(600, 'b') + "\r\n";
    rt::stream* s = rt::fopen("OUT.TXT", "w");
    ASSERT_NE(nullptr, s);
    rt::fputs("me\n", s);
    // Translation would turn these 4 bytes into l, CR, CR, LF, CR, LF.
    EXPECT_EQ(4u, rt::write_unchanged("l\r\n\n", 4, s));
    rt::fputs("me\n", s);
    EXPECT_EQ(big.size(), rt::write_unchanged(big.data(), big.size(), s));
    rt::fputs("end\n", s);
    EXPECT_EQ(0, rt::fclose(s));
    EXPECT_EQ("me\r\nl\r\n\nme\r\n" + big + "end\r\n", sim::read_file("OUT.TXT"));
}

TEST_F(stream_test, fgets_takes_at_most_n_minus_1_characters_up_to_the_newline)
{
    sim::write_file("LINES.TXT", "short\r\nexactly9c\r\nlonger line\r\nlast");
    rt::stream* s = rt::fopen("LINES.TXT", "r");
    ASSERT_NE(nullptr, s);
    // The buffer of 10 takes 9 characters and the zero. "exactly9c" fills it, so its newline comes
    // alone in the next call, and "longer line" is split after 9. The last line has no newline and
    // is still returned; only the call after it gives null.
    const char* expected[] = {"short\n", "exactly9c", "\n", "longer li", "ne\n", "last"};
    char line[10];
    for (const char* e : expected) {
        ASSERT_EQ(line, rt::fgets(line, sizeof line, s));
        EXPECT_STREQ(e, line);
    }
    EXPECT_EQ(nullptr, rt::fgets(line, sizeof line, s));
    EXPECT_TRUE(rt::feof(s));
    EXPECT_FALSE(rt::ferror(s));
    rt::fclose(s);
}

TEST_F(stream_test, a_read_error_is_told_apart_from_the_end_of_the_file)
{
    sim::write_file("BAD.TXT", "first\r\nsecond\r\nthird\r\n");
    sim::make_read_fail("BAD.TXT", 0);
    rt::stream* s = rt::fopen("BAD.TXT", "r");
    ASSERT_NE(nullptr, s);
    char line[40];
    // fgets returns null here just as at the end of the file, so only the two flags tell the cases
    // apart.
    EXPECT_EQ(nullptr, rt::fgets(line, sizeof line, s));
    EXPECT_TRUE(rt::ferror(s));
    EXPECT_FALSE(rt::feof(s));
    rt::fclose(s);
}

TEST_F(stream_test, append_creates_a_missing_file_and_never_truncates)
{
    rt::stream* s = rt::fopen("LOG.TXT", "a");
    ASSERT_NE(nullptr, s);
    rt::fputs("run 1\n", s);
    rt::fclose(s);
    s = rt::fopen("LOG.TXT", "a");
    rt::fputs("run 2\n", s);
    rt::fclose(s);
    EXPECT_EQ("run 1\r\nrun 2\r\n", sim::read_file("LOG.TXT"));

    // The file exists but can't be opened. Falling back to creating it would wipe both runs, so
    // fopen must give null and leave the content alone.
    sim::make_open_fail("LOG.TXT");
    EXPECT_EQ(nullptr, rt::fopen("LOG.TXT", "a"));
    EXPECT_EQ("run 1\r\nrun 2\r\n", sim::read_file("LOG.TXT"));
}

TEST_F(stream_test, bad_modes_and_missing_files_give_no_stream)
{
    EXPECT_EQ(nullptr, rt::fopen("NONE.TXT", "r"));
    EXPECT_FALSE(sim::file_exists("NONE.TXT"));
    // The whole mode string has to be valid, and it must be judged before the disk is touched:
    // "wbt" starts like a write mode, yet no A.TXT may appear.
    for (const char* mode : {"", "x", "r+", "rw", "wbt", "q"}) EXPECT_EQ(nullptr, rt::fopen("A.TXT", mode)) << mode;
    EXPECT_FALSE(sim::file_exists("A.TXT"));
}

TEST_F(stream_test, a_full_disk_fails_the_stream_instead_of_losing_data_quietly)
{
    sim::set_disk_free_bytes(100);
    rt::stream* s = rt::fopen("FULL.TXT", "w");
    ASSERT_NE(nullptr, s);
    std::string text(300, 'z');
    // The result is not checked, as the 300 bytes may still sit in the buffer; the failure has to
    // show at fclose at the latest.
    rt::fputs(text.c_str(), s);
    EXPECT_NE(0, rt::fclose(s));
    EXPECT_LE(sim::read_file("FULL.TXT").size(), 100u);

    s = rt::fopen("FULL2.TXT", "w");
    ASSERT_NE(nullptr, s);
    std::string more(2000, 'y');   // more than the buffer holds: written during the call
    // None of the 2000 items is counted, even if some bytes found room on the disk.
    EXPECT_EQ(0u, rt::fwrite(more.data(), 1, more.size(), s));
    EXPECT_TRUE(rt::ferror(s));
    // One character would fit in a buffer, so its refusal shows that the error sticks to the
    // stream.
    EXPECT_EQ(rt::EOF_VALUE, rt::fputc('a', s));
    EXPECT_EQ(-1, rt::fprintf(s, "%d", 1));
    rt::fclose(s);
}

TEST_F(stream_test, the_slot_table_is_fixed_and_slots_come_back)
{
    std::vector<rt::stream*> open;
    // The limit of 20 keeps the loop finite should the table never fill up.
    while (open.size() < 20) {
        std::string name = "F" + std::to_string(open.size()) + ".TXT";
        rt::stream* s = rt::fopen(name.c_str(), "w");
        if (!s) break;
        open.push_back(s);
    }
    ASSERT_GE(open.size(), 3u);               // a script, a log and one more
    ASSERT_LT(open.size(), 20u);              // the table ends
    // open.size() is the number of the name just refused: a full table must be noticed before the
    // file is created.
    EXPECT_FALSE(sim::file_exists("F" + std::to_string(open.size()) + ".TXT"));
    rt::fputs("kept", open[1]);
    EXPECT_EQ(0, rt::fclose(open[1]));
    // This must come before the next fopen, which may hand the same slot out again and make the
    // old pointer a live stream.
    EXPECT_EQ(rt::EOF_VALUE, rt::fputs("closed", open[1]));
    EXPECT_NE(nullptr, rt::fopen("ONE_MORE.TXT", "w"));
    EXPECT_EQ("kept", sim::read_file("F1.TXT"));
}

// Runs as a program of its own; the return value names the step that failed, and 0 means that all
// went well.
int buffered_output(int, char**)
{
    rt::printf("to out\n");
    rt::fputs("to err\n", rt::err);
    if (sim::captured_stdout().find("to out") != std::string::npos) return 1;  // not buffered
    if (sim::captured_stderr() != "to err\r\n") return 2;                       // buffered
    rt::fflush(rt::out);
    if (sim::captured_stdout() != "to out\r\n") return 3;
    rt::printf("at exit\n");
    // Left open on purpose: the text reaches the disk only if the program's end flushes this
    // stream too.
    rt::stream* f = rt::fopen("OPEN.TXT", "w");
    rt::fputs("unflushed", f);
    return 0;
}

TEST_F(stream_test, standard_output_is_buffered_error_is_not_and_exit_flushes_all)
{
    sim::program_result r = sim::run_program(buffered_output, {});
    EXPECT_EQ(0, r.exit_code);
    EXPECT_EQ("to out\r\nat exit\r\n", r.out);
    EXPECT_EQ("unflushed", sim::read_file("OPEN.TXT"));
}

} // namespace
