// The hint line's texts for the help contexts of the program's dialogs and controls.
#include "tests/app/AppCommandFixture.h"

#include "app/AppStatusLine.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Compares AppHint's answers character by character, first for contexts and screen heights passed
// directly, then through AppStatusLine, which takes the height from the global ScreenRect. The
// serial line hint also depends on two environment variables, which its test sets for each case
// and removes at the end. Where a context has no text or the screen is too low, the expected
// answer is this prefix alone, closing space included.
const std::string Prefix = "<F1-help> ";

class Hints : public AppCommandTest {};

TEST_F(Hints, EveryContextOfTheTableShowsItsHintAfterThePrefix)
{
    const std::pair<uint16_t, std::string> table[] = {
        {10000, "Read and write operations with processor."},
        {10001, "Read processor and show it's contents."},
        {10003, "Write buffer into processor."},
        {10008, "Erase, write, verify and lock bits setting-up."},
        {10050, "Setting-up of program behaviour."},
        {10056, "Annonce impossibility to communicate with programmer at start-up."},
        {10100, "Type of processor inserted in programmer."},
        {10200, "File to be read into buffer."},
        {10250, "Selection of file for buffer to be written to."},
    };
    for (const auto& [context, hint] : table)
        EXPECT_EQ(AppHint(context, 479), Prefix + hint) << context;
}

// The serial line dialog (also shown at the first start) says where each port
// leads today; long device names keep their distinguishing end.
TEST_F(Hints, TheSerialLineHintSaysWhichDeviceEachPortUses)
{
    struct Case {
        const char* com1;
        const char* com2;
        std::string hint;
    };
    // The name has 62 characters. The prefix (10), "COM1 = ..." (10), the name's last 41 and ",
    // COM2 = simulator" (18) make 79, exactly the limit checked below.
    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZP3F-if00-port0";
    const Case cases[] = {
        {"sim", "/dev/ttyUSB0", "COM1 = simulator, COM2 = /dev/ttyUSB0"},
        {nullptr, nullptr, "COM1 = /dev/ttyS0, COM2 = /dev/ttyS1"},
        {byId.c_str(), "sim", "COM1 = ..." + byId.substr(byId.size() - 41) + ", COM2 = simulator"},
    };
    for (const Case& c : cases) {
        for (auto [name, value] : {std::pair{"VEL52_COM1", c.com1}, std::pair{"VEL52_COM2", c.com2}}) {
            // The environment outlasts a pass of the loop: without unsetenv the second case would
            // still see the first one's ports.
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
        std::string hint = AppHint(10020, 479);
        EXPECT_EQ(hint, Prefix + c.hint);
        EXPECT_LE(hint.size(), 79u);
    }
    unsetenv("VEL52_COM1");
    unsetenv("VEL52_COM2");
}

TEST_F(Hints, TheEditingHintStandsAloneWithoutItsLineBreak)
{
    // The space after each escape also ends it: a hex escape takes every hex digit that follows,
    // so "\xB3" directly before "Enter" would swallow the E.
    const std::string arrows = "\x19 \x18 \x1B \x1A \xB3 (Ctrl+) Home, End \xB3 Enter, Esc - abandon editing";
    EXPECT_EQ(AppHint(10500, 479), arrows);
    EXPECT_EQ(AppHint(10500, 349), arrows);
}

TEST_F(Hints, AContextWithoutHintShowsThePrefixAlone)
{
    // 10009, 10057 and 10499 lie right beside contexts that have a text, so a lookup that took the
    // nearest entry would fail here.
    for (uint16_t context : {0, 1, 10009, 10057, 10499, 20000})
        EXPECT_EQ(AppHint(context, 479), Prefix) << context;
}

TEST_F(Hints, OnlyScreensOfMoreThan300LinesShowTheHints)
{
    EXPECT_EQ(AppHint(10003, 349), Prefix + "Write buffer into processor.");
    // The limit itself still counts as too low; a text needs a value above 300.
    EXPECT_EQ(AppHint(10003, 300), Prefix);
    EXPECT_EQ(AppHint(10003, 199), Prefix);
    EXPECT_EQ(AppHint(10500, 199), Prefix); // no text, so no line break to honour
}

TEST_F(Hints, TheStatusLineAsksTheTableForTheScreenInUse)
{
    AppStatusLine line;
    ScreenRect = Rect(0, 0, 639, 479);
    EXPECT_EQ(line.Hint(10002), Prefix + "Read processor into buffer.");
    // The same line object must now answer differently, so the height has to be read at each call
    // and not kept from the construction.
    ScreenRect = Rect(0, 0, 639, 199);
    EXPECT_EQ(line.Hint(10002), Prefix);
    ScreenRect = Rect(0, 0, 639, 479);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
