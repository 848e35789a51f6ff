// Modem definitions at the head of a script: what they put into the first
// row of the modem table, which row the modem then uses (its init string is
// the first thing sent), and where the script goes on.
#include "tests/host/script/script_fixture.h"

#include "dialer/modem/modem_table.h"

namespace {

using script_test::count_of;
using script_test::dos_text;
using script_test::ScriptTest;

// Runs scripts that may open with a modem definition and compares the first table row, the
// demonstration flag and everything sent with what each case expects. A case starts from the row's
// built-in values and states only what its script changes. The init string sent tells which row
// the modem used: HAYES_INIT as long as the script leaves the first row's name alone, otherwise
// the first row's own.
const std::string ZOOM_NAME = "Zoom 9600/2400 Fax";
const std::string ZOOM_INIT = "AT E1 S7=60 S11=55 X4 V1 &D2 S0=0";
const std::string HAYES_INIT = "AT &F &C1 &D2";
const std::string BUILT_IN_FAIL = "NO CARRIER  ERROR  NO DIALTONE  BUSY  NO ANSWER";

// The defaults are the first row before any script touches it, so a plain row_values{} in a case
// means that the definition changed nothing.
struct row_values {
    std::string name = ZOOM_NAME;
    std::string init = ZOOM_INIT;
    std::string fail = BUILT_IN_FAIL;
    std::string compress;
    std::string protocol;
    int32_t init_baud = 2400;
    int16_t lock_baud = 0;
    int16_t handshake = 0;
};

row_values with(std::string name, std::string init = ZOOM_INIT)
{
    row_values r;
    r.name = std::move(name);
    r.init = std::move(init);
    return r;
}

struct definition_case {
    const char* what;
    std::string script;
    row_values row;
    int16_t demo;
    std::string sent;    // everything the modem got: "\r", the init string, "\r", the script's text
};

// ScriptTest already brings the gtest base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class ModemDefinition : public ScriptTest, public ::testing::WithParamInterface<definition_case> {};

TEST_P(ModemDefinition, FillsTheFirstRowAndTheScriptGoesOn)
{
    const definition_case& c = GetParam();
    attach_modem();
    EXPECT_EQ(0, run_script(c.script).exit_code);
    // The first row is checked even in cases where the modem uses another one: INIT without NAME
    // changes this row, yet HAYES_INIT is sent.
    const modem_definition& row = modem_table[0];
    EXPECT_EQ(c.row.name, row.name);
    EXPECT_EQ(c.row.init, row.init);
    EXPECT_EQ(c.row.fail, row.fail);
    EXPECT_EQ(c.row.compress, row.compress);
    EXPECT_EQ(c.row.protocol, row.protocol);
    EXPECT_EQ(c.row.init_baud, row.init_baud);
    EXPECT_EQ(c.row.lock_baud, row.lock_baud);
    EXPECT_EQ(c.row.handshake, row.handshake);
    EXPECT_EQ(c.demo, demo_mode);
    EXPECT_EQ(c.sent, sent());
}

// The script gives these values in lower case: all but the name are stored in upper case, and the
// two blanks inside a value stay.
row_values fast_modem()
{
    row_values r = with("Fast");
    r.fail = "NO CARRIER  BUSY";
    r.compress = "V.42BIS  CLASS 5";
    r.protocol = "LAP-M";
    r.init_baud = 57600;
    r.lock_baud = 1;
    r.handshake = 1;
    return r;
}

// NAME gets 70 letters and keeps 61. The '#' and the blank at the end of the line stay in the FAIL
// value.
row_values long_values()
{
    row_values r = with(std::string(61, 'n'));
    r.fail = "BUSY  # NOT A COMMENT ";
    return r;
}

// LOCKBAUD 65536 leaves 0 in its low 16 bits, and INITBAUD -1 leaves 2400 because the value does
// not start with a digit. INITBAUD also begins with INIT, so the longer keyword has to be tried
// first. In the last case nine comments and NAME use up the ten lines: MODEMEND is not seen, the
// name is still taken, and the script runs from its top, which sends both lines to the modem as
// text.
INSTANTIATE_TEST_SUITE_P(
    table, ModemDefinition,
    ::testing::Values(
        definition_case{"an end marker alone changes nothing; the script goes on after it",
                        "MODEMEND\nATZ|\n", row_values{}, 0, "\r" + HAYES_INIT + "\rATZ\r"},
        definition_case{"a name of its own: the first row is used, case of the name kept, INIT upper-cased",
                        "NAME my modem\ninit at&f e1\nMODEMEND\nATZ|\n", with("my modem", "AT&F E1"), 0,
                        "\rAT&F E1\rATZ\r"},
        definition_case{"no name: the row changes but the named modem is used",
                        "INIT AT&F\nEndModem\nATZ|\n", with(ZOOM_NAME, "AT&F"), 0, "\r" + HAYES_INIT + "\rATZ\r"},
        definition_case{"every keyword", "NAME Fast\nINITBAUD 57600\nLOCKBAUD 1\nHANDSHAKE 1\n"
                        "COMPRESS v.42bis  class 5\nPROTOCOL lap-m\nFAIL no carrier  busy\nENDMODEM\n",
                        fast_modem(), 0, "\r" + ZOOM_INIT + "\r"},
        definition_case{"numbers keep 16 bits or need a leading digit",
                        "LOCKBAUD 65536\nHANDSHAKE ON\nINITBAUD -1\nMODEMEND\n", row_values{}, 0,
                        "\r" + HAYES_INIT + "\r"},
        definition_case{"NAME alone empties the name, which counts as a change", "NAME\nMODEMEND\nATZ|\n",
                        with(""), 0, "\r" + ZOOM_INIT + "\rATZ\r"},
        definition_case{"keywords are prefixes in the first column; INITBAUD before INIT",
                        "names Foo\nINITBAUD 19200baud\nINIT\tAT\nINIT\n  NAME Indented\nDEMONSTRATION\nModemEnd\n",
                        [] { row_values r = with("Foo"); r.init_baud = 19200; return r; }(), 1,
                        "\r" + ZOOM_INIT + "\r"},
        definition_case{"values are cut at 61 characters and carry no comments",
                        "NAME " + std::string(70, 'n') + "\nFAIL busy  # not a comment \nMODEMEND\n",
                        long_values(), 0, "\r" + ZOOM_INIT + "\r"},
        definition_case{"no end marker: DEMO counts, the script runs from its start", "DEMO\nATZ|\n",
                        row_values{}, 1, "\r" + HAYES_INIT + "\rDEMOATZ\r"},
        definition_case{"comments count toward the ten lines",
                        "#\n#\n#\n#\n#\n#\n#\n#\n#\nNAME Ten\nMODEMEND\n", with("Ten"), 0,
                        "\r" + ZOOM_INIT + "\rNAME TenMODEMEND"}));

// A script without a definition is read up to ten lines here, then opened
// again and run from its first line.
TEST_F(ModemDefinition, ScriptWithoutDefinitionRunsFromItsStart)
{
    // Three lines end before the ten-line limit, twelve go past it.
    for (int lines : {3, 12}) {
        SCOPED_TRACE(lines);
        // gtest has already called SetUp for the first pass and calls TearDown after the last, so
        // each pass closes the open state before starting a fresh one.
        TearDown();
        SetUp();
        attach_modem();
        std::string script, shown;
        for (int i = 1; i <= lines; ++i) {
            script += "ECHO line " + std::to_string(i) + "\n";
            shown += " line " + std::to_string(i) + "\n";
        }
        sim::program_result result = run_script(script);
        EXPECT_EQ(0, result.exit_code);
        EXPECT_EQ(dos_text(shown), result.out.substr(result.out.size() - dos_text(shown).size()));
        EXPECT_EQ(1u, count_of(result.out, "line 1\r\n"));
    }
}

} // namespace
