#!/usr/bin/env python3
"""The release of `make dist`: QVTOOLS.ZIP unpacked holds the same files as
the floppy image QVTOOLS.IMG, a 1.44 MB FAT12 disk; the files are the four
programs, their manuals, the sample scripts (not the modem simulator's
scenario), a setup file for COM1 at 2400 bit/s, README.TXT and FILE_ID.DIZ,
8.3 names in capitals, text in plain ASCII with CR LF, and nothing else."""

import re
import struct
import sys
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import harness  # noqa: E402
import release  # noqa: E402

REPO = release.REPO
PROGRAMS = ("QVDIAL.EXE", "QVSETUP.EXE", "RARA.EXE", "QVLOAD.COM")
# What ships from the sources, with CR LF line ends.
TEXT_SOURCES = {
    "QVDIAL.DOC": REPO / "dialer" / "QVDIAL.DOC",
    "RARA.DOC": REPO / "wait" / "RARA.DOC",
    "QVLOAD.DOC": REPO / "loader" / "QVLOAD.DOC",
    "README.TXT": REPO / "package" / "README.TXT",
    "FILE_ID.DIZ": REPO / "package" / "FILE_ID.DIZ",
}
# The sample scripts; the modem simulator's scenario stays out.
TEXT_SOURCES.update({p.name: p for p in (REPO / "dialer" / "samples").glob("*.SCR")})
BINARY = PROGRAMS + ("QVCONFIG.CFG",)
NAME_8_3 = re.compile(r"^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$")

FLOPPY_BYTES = 1474560
DIZ_LINES, DIZ_COLUMNS = 10, 45


def crlf(data: bytes) -> bytes:
    return re.sub(rb"\r*\n", b"\r\n", data)


class ReleaseTest(harness.DosboxTestCase):
    # The files only, no DOS run: checked once.
    MACHINES = ("dosbox",)

    @classmethod
    def setUpClass(cls):
        with zipfile.ZipFile(release.dist_file(release.ZIP_NAME)) as archive:
            if archive.testzip() is not None:
                raise AssertionError(f"{release.ZIP_NAME}: bad CRC in {archive.testzip()}")
            cls.entries = archive.infolist()
            cls.unzipped = {info.filename: archive.read(info) for info in cls.entries}
        cls.image = release.dist_file(release.IMAGE_NAME)
        cls.on_floppy = release.image_files(cls.image)

    def test_zip_and_floppy_hold_the_same_files(self):
        self.assertEqual(sorted(self.unzipped), sorted(self.on_floppy))
        for name, data in self.unzipped.items():
            self.assertEqual(data, self.on_floppy[name], name)

    def test_floppy_is_a_144_mb_fat12_disk(self):
        data = self.image.read_bytes()
        self.assertEqual(FLOPPY_BYTES, len(data))
        sector_bytes, = struct.unpack_from("<H", data, 11)
        sectors, = struct.unpack_from("<H", data, 19)
        self.assertEqual((512, 2880, 0xF0), (sector_bytes, sectors, data[21]))
        self.assertEqual(b"FAT12   ", data[54:62])
        self.assertEqual(b"\x55\xAA", data[510:512])

    def test_the_package_is_the_programs_manuals_samples_and_setup_file(self):
        self.assertEqual(sorted(BINARY + tuple(TEXT_SOURCES)), sorted(self.unzipped))
        for info in self.entries:
            self.assertRegex(info.filename, NAME_8_3)
            self.assertFalse(info.is_dir(), info.filename)
        for name in PROGRAMS:
            self.assertEqual(harness.find_program(name).read_bytes(), self.unzipped[name], name)
        for name, source in TEXT_SOURCES.items():
            self.assertEqual(crlf(source.read_bytes()), self.unzipped[name],
                             f"{name}: is the release older than its sources? (make dist)")
        setup = self.unzipped["QVCONFIG.CFG"]
        self.assertEqual(115, len(setup))
        self.assertEqual((1, 2400), struct.unpack_from("<HH", setup, 2))
        self.assertEqual(bytes(len(setup) - 4), setup[:2] + setup[6:])

    def test_text_is_plain_ascii_with_cr_lf(self):
        for name in TEXT_SOURCES:
            data = self.unzipped[name]
            self.assertTrue(data.endswith(b"\r\n"), name)
            self.assertNotRegex(data, rb"[^\r]\n|\r[^\n]|^\n", name)
            self.assertNotRegex(data, rb"[^\t\r\n\x20-\x7e]", name)

    def test_file_id_diz_is_ten_lines_of_45_at_most(self):
        lines = self.unzipped["FILE_ID.DIZ"].decode("ascii").split("\r\n")[:-1]
        self.assertLessEqual(len(lines), DIZ_LINES)
        for line in lines:
            self.assertLessEqual(len(line), DIZ_COLUMNS, line)

    def test_readme_names_each_program_its_needs_and_the_manuals(self):
        readme = self.unzipped["README.TXT"].decode("ascii")
        for text in PROGRAMS + ("QVDIAL.DOC", "RARA.DOC", "QVLOAD.DOC", "QVCONFIG.CFG",
                                "386 or later", "DOS 3.3 or later", "QVSETUP 2 9600", "INITBAUD"):
            self.assertIn(text, readme)

    def test_manuals_are_for_users(self):
        # How to build and test the programs is the repository's, not the release's.
        for name in ("README.TXT", "QVDIAL.DOC", "RARA.DOC", "QVLOAD.DOC"):
            text = self.unzipped[name].decode("ascii")
            for word in ("make dos", "make host", "make demo", "build/", "qvmodemsim", "BOARD.SCN",
                         "mkcfg", "FGPROBE"):
                self.assertNotIn(word, text, name)


if __name__ == "__main__":
    harness.main()
