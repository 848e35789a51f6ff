// KEYECHO [n]
// Reads a line with the console's line input (at most n characters, 20 when
// not given) and writes it as "line [text]"; then reads keys without echo
// until ESC, writing each as "key XX" in hex (an extended key as 00 and its
// scan code). Reports "waiting" when a key already waited before the read.
#include "rt/console.h"
#include "rt/stdio.h"
#include "rt/stdlib.h"

int main(int argc, char** argv)
{
    int16_t limit = int16_t(argc > 1 ? rt::atoi(argv[1]) : 20);
    char line[256];
    int16_t n = rt::con::read_line(line, limit > 255 ? 255 : limit);
    rt::printf("line %d [%s]\n", n, line);
    for (;;) {
        while (!rt::con::key_waiting()) {}
        int16_t key = rt::con::read_key();
        rt::printf("key %02x\n", key);
        if (key == 0x1B) break;
    }
    return 0;
}
