// SCRDUMP FILE
// Copies the 80 x 25 text screen to FILE: 25 lines of 80 characters, each
// ended by CR LF, the characters as they stand in video memory (B800h, or
// B000h in monochrome mode 7), from the start of the active page.
#include "rt/stdio.h"
#include "runtime/dos/bios_call.h"
#include "runtime/dos/far_memory.h"

namespace {

constexpr uint8_t VIDEO_GET_MODE = 0x0F;          // INT 10h -> AL mode
constexpr uint8_t VIDEO_MODE_MONOCHROME = 7;
constexpr uint16_t VIDEO_SEGMENT_MONOCHROME = 0xB000;
constexpr uint16_t VIDEO_SEGMENT_COLOUR = 0xB800;
constexpr uint16_t BIOS_DATA_SEGMENT = 0x0040;
constexpr uint16_t BIOS_PAGE_START = 0x004E;      // offset of the active page in video memory
constexpr int COLUMNS = 80;
constexpr int ROWS = 25;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        rt::fputs("usage: SCRDUMP FILE\n", rt::err);
        return 1;
    }
    x86_regs r = make_regs(uint16_t(VIDEO_GET_MODE << 8));
    call_int10(&r);
    uint16_t segment = r.al() == VIDEO_MODE_MONOCHROME ? VIDEO_SEGMENT_MONOCHROME : VIDEO_SEGMENT_COLOUR;
    uint16_t page = far_read16(BIOS_DATA_SEGMENT, BIOS_PAGE_START);

    rt::stream* f = rt::fopen(argv[1], "wb");
    if (!f) {
        rt::fprintf(rt::err, "SCRDUMP: cannot create %s\n", argv[1]);
        return 1;
    }
    char line[COLUMNS + 2];
    for (int row = 0; row < ROWS; ++row) {
        for (int column = 0; column < COLUMNS; ++column)
            line[column] = char(far_read8(segment, uint16_t(page + (row * COLUMNS + column) * 2)));
        line[COLUMNS] = '\r';
        line[COLUMNS + 1] = '\n';
        rt::fwrite(line, 1, sizeof line, f);
    }
    if (rt::fclose(f) != 0) {
        rt::fprintf(rt::err, "SCRDUMP: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
