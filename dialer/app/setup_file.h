// The package's binary setup file QVCONFIG.CFG: where it is and the two
// fields of its head that QVdial uses.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr uint16_t SETUP_RECORD_SIZE = 115;
constexpr uint16_t SETUP_COM_PORT_OFFSET = 2;   // 16-bit, little-endian, 1 = COM1
constexpr uint16_t SETUP_BAUD_OFFSET = 4;       // 16-bit, little-endian, unsigned

// Full paths built by find_on_path: a DOS directory of up to 64 characters
// after the drive, a backslash and an 8.3 name fit with room to spare.
constexpr size_t SETUP_PATH_SIZE = 128;

extern const char SETUP_FILE_NAME[];   // "QVCONFIG.CFG"

// The head of the setup file as read, zeros where the file is shorter.
struct setup_record {
    uint8_t bytes[SETUP_RECORD_SIZE];

    uint16_t com_port() const { return word_at(SETUP_COM_PORT_OFFSET); }
    // Unsigned: real setup files hold 38400 and 57600.
    uint16_t baud() const { return word_at(SETUP_BAUD_OFFSET); }
    void set_com_port(uint16_t port) { set_word_at(SETUP_COM_PORT_OFFSET, port); }
    void set_baud(uint16_t baud) { set_word_at(SETUP_BAUD_OFFSET, baud); }

private:
    uint16_t word_at(uint16_t offset) const
    {
        return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
    }
    void set_word_at(uint16_t offset, uint16_t value)
    {
        bytes[offset] = static_cast<uint8_t>(value & 0xFF);
        bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
    }
};

// Looks for name in the current directory, the program's own directory,
// then each directory of PATH. On success writes the full path, in upper
// case, into path (SETUP_PATH_SIZE bytes) and returns true. A place whose
// path would not fit is passed over.
bool find_on_path(const char* name, char* path);

// Fills record (zeroed first) from the head of the file at path, in one
// read: the bytes read (0 to SETUP_RECORD_SIZE; a short file leaves the
// rest zero), SETUP_NOT_OPENED when the file cannot be opened, or
// SETUP_NOT_READ when the read fails.
constexpr int16_t SETUP_NOT_OPENED = -1;
constexpr int16_t SETUP_NOT_READ = -2;
int16_t load_setup_record(const char* path, setup_record& record);

// Fills record (zeroed first) from the head of the file at path. When the
// file cannot be opened: the "Oops" message on standard error, then the
// program ends with code 1, or in demonstration mode the record gets COM1
// at 9600 bit/s and the program goes on.
void read_setup_file(const char* path, setup_record& record);

// Demonstration defaults used when the setup file is missing.
constexpr uint16_t DEMO_COM_PORT = 1;
constexpr uint16_t DEMO_BAUD = 9600;
