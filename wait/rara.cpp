#include "wait/rara.h"
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "wait/entered_time.h"
#include "wait/rara_platform.h"
#include "wait/rara_texts.h"
#include "wait/screen.h"

namespace rara {
namespace {

constexpr uint8_t KEY_ESC = 27;
constexpr uint8_t KEY_CTRL_C = 3;
constexpr uint8_t KEY_EXTENDED = 0;     // DOS hands an extended key over as 0, scan code

constexpr uint16_t CLOSING_ROW = 16;    // the completed or cancelled message
constexpr uint16_t FINAL_ROW = 18;      // the cursor when rara ends

constexpr uint8_t HOURS_PER_DAY = 24;

// Standard output is buffered and standard error is not; what is on the
// screen must come in the order it was written.
void to_error(const char* text)
{
    rt::fflush(rt::out);
    rt::fputs(text, rt::err);
}

// The DOS time of day. Some DOS clocks go on counting past midnight
// (24:00:00 and on) instead of starting again; the hour is taken within the
// day, so that a wait across midnight still ends.
void read_clock(platform::clock_time& now)
{
    platform::get_time(&now);
    now.hour = static_cast<uint8_t>(now.hour % HOURS_PER_DAY);
}

[[noreturn]] void reject(const char* message)
{
    rt::fputs(message, rt::out);
    to_error(EXAMPLES);
    rt::exit(EXIT_BAD_TIME);
}

void show_start(const entered_time& entered, const target_time& target)
{
    clear_screen();
    put_cursor(1, 1);
    to_error(BANNER);

    platform::clock_time now;
    read_clock(now);
    rt::printf(TIME_STARTED_FORMAT, now.hour, now.minute, now.second);
    rt::printf(CURRENT_TIME_FORMAT, now.hour, now.minute, now.second);
    rt::printf(WAITING_UNTIL_FORMAT, target.hour, target.minute, entered.hour, entered.minute,
               part_label(entered.part));
    rt::fputs(ESC_PROMPT, rt::out);
    rt::fflush(rt::out);
}

// True when ESC or Ctrl-C is waiting; DOS takes Ctrl-C out of the keys in
// its key poll and breaks, but some DOS versions hand it over as a key. Any
// other key is read and dropped; the second byte of an extended key is
// dropped with it, so that a scan code of 27 (Alt+]) is not taken for ESC.
bool cancel_key_pressed()
{
    if (!platform::key_waiting())
        return false;
    const uint8_t key = platform::read_key();
    if (key == KEY_EXTENDED) {
        platform::read_key();
        return false;
    }
    return key == KEY_ESC || key == KEY_CTRL_C;
}

// Ctrl-C and Ctrl-Break cancel the wait as ESC does, instead of letting DOS
// end rara with exit code 0, which a batch file takes for a completed wait.
// The old handler goes back on every way out, through the exit handlers.
void catch_break()
{
    if (rt::atexit(platform::release_break))
        platform::catch_break();
}

// The wait itself: no pause between passes, the clock rewritten on each.
int wait_for(const target_time& target, uint16_t video_segment)
{
    for (;;) {
        // The key poll first: a break seen there reaches the handler at once.
        if (cancel_key_pressed() || platform::break_requested()) {
            put_cursor(CLOSING_ROW, 1);
            to_error(CANCELLED);
            return EXIT_CANCELLED;
        }
        platform::clock_time now;
        read_clock(now);
        show_clock(video_segment, now);
        if (now.hour == target.hour && now.minute == target.minute) {
            put_cursor(CLOSING_ROW, 1);
            to_error(COMPLETED);
            return EXIT_COMPLETED;
        }
    }
}

} // namespace
} // namespace rara

int rara_main(int argc, char** argv)
{
    using namespace rara;

    catch_break();
    const uint16_t video_segment = find_video_segment();
    to_error(BANNER);

    if (argc < 2) {
        rt::fputs(NO_TIME_GIVEN, rt::out);
        to_error(EXAMPLES);
        return EXIT_BAD_TIME;
    }

    entered_time entered = read_time_argument(argv[1]);
    if (argc > 2)
        apply_part_argument(entered, argv[2]);

    switch (check_entered_time(entered)) {
    case TIME_BAD_HOUR: reject(BAD_HOUR);
    case TIME_BAD_MINUTE: reject(BAD_MINUTE);
    case TIME_NO_PART_OF_DAY: reject(NO_PART_OF_DAY);
    case TIME_VALID: break;
    }

    const target_time target = target_of(entered);
    show_start(entered, target);
    const int result = wait_for(target, video_segment);
    put_cursor(FINAL_ROW, 1);
    return result;
}
