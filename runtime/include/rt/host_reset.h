// Puts the runtime's program-wide state back to its start values: no exit
// handlers, every stream slot free (standard output and error empty and
// open), and a heap that asks sys::heap_arena again on its next use. The
// simulated PC calls it before each program run; a DOS program starts with
// that state anyway.
#pragma once

void rt_reset_for_new_program();
