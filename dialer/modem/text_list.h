// Text lists: one text whose items are separated by runs of two or more
// spaces. A single space belongs to the item ("NO CARRIER" is one item);
// leading and trailing spaces of the whole text are ignored, and an empty
// text is a list with no items.
#pragma once
#include <stdint.h>

// Steps through a list. cursor starts at the list's text; each call finds
// the next item, sets item and length, and moves cursor past it. False when
// no item is left.
bool text_list_next(const char*& cursor, const char*& item, int16_t& length);

// True when at least one item of the list occurs anywhere in line (case
// matters). A list with no items never matches.
bool text_list_found_in(const char* line, const char* list);
