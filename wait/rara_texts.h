// rara's fixed texts, byte for byte as the program shows them.
#pragma once

namespace rara {

// The line breaks place the clock: three here, two in TIME_STARTED_FORMAT and one in
// CURRENT_TIME_FORMAT lead from row 1 to CLOCK_ROW, 7.
constexpr const char BANNER[] =
    "\nQuorvane/RARA for file transfers   Version 2.00   Compiled Feb 28 1994"
    "\nCopyright (C) 1994 Quorvane Communications.  All rights reserved.\n";

constexpr const char EXAMPLES[] =
    "\nQuorvane/RARA Examples:\n\n"
    "9:00AM <or> 9:00 AM <or> 9AM = Morning\n"
    "7:00PM <or> 7:00 PM <or> 7PM = Afternoon/Evening\n"
    "\n12:00NOON <or> 12:00 NOON <or> NOON = Noon\n"
    "12:00MIDNIGHT <or> 12:00 MID <or> MIDNIGHT = Midnight"
    "\n\nCheck out the RARA.DOC manual for more information.\n\n";

constexpr const char NO_TIME_GIVEN[] = "\n\nOops:  Enter a valid TIME OF DAY\n";
constexpr const char BAD_HOUR[] = "\nOops: re-enter a valid hour\n";
constexpr const char BAD_MINUTE[] = "\nOops: re-enter a valid minute\n";
constexpr const char NO_PART_OF_DAY[] = "\nOops: Please specify AM, PM, NOON or MIDNIGHT.\n";

constexpr const char TIME_STARTED_FORMAT[] = "\n\n Time started: %2d:%2.2d:%2.2d";
// The 15 characters before the hour put it in column 16, which must stay equal to CLOCK_COLUMN.
constexpr const char CURRENT_TIME_FORMAT[] = "\n Current time: %2d:%2.2d:%2.2d\n";
// Takes the target's hour and minute, then the entered ones and the label: 9:30PM shows 21:30:00
// and 9:30 PM.
constexpr const char WAITING_UNTIL_FORMAT[] = "\nWaiting until: %2d:%2.2d:00  [ %2d:%2.2d %s ]\n\n";
constexpr const char ESC_PROMPT[] = "Press ESCape to cancel Quorvane/RARA...";
// Must give exactly the eight characters show_clock copies; five past nine is padded to "
// 9:05:00".
constexpr const char CLOCK_FORMAT[] = "%2d:%2.2d:%2.2d";

constexpr const char CANCELLED[] = "Quorvane/RARA cancelled with ESCape...\n";
constexpr const char COMPLETED[] = "Quorvane/RARA completed successfully...\n";

} // namespace rara
