// A headless run through the buffer windows as a user meets them, writing screenshots
// for people to look at: the buffer window over BUFFER.TMP after some data was
// loaded, the same window in edit mode with the cursor showing, and the help window
// over the program's own help file. The pictures land beside the tests as
// windows-listing.png, windows-listing-edit.png and windows-help.png.
#include "tests/support/Own.h"
#include "tests/windows/WindowsFixture.h"

#include "buffer/DumpFile.h"
#include "windows/Commands.h"
#include "windows/HelpWindow.h"
#include "windows/ListingWindow.h"
#include "windows/TextViewer.h"

#include <cstring>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

class BufferWindowsScenario : public WindowsTest {
protected:
    // The desktop's background as the application paints it.
    static void PaintDesktop()
    {
        Gfx().SetFillStyle(Bgi::SolidFill, 1);
        Gfx().Bar(0, 0, 639, 479);
    }

    void ShotBeside(const std::string& name) const { ASSERT_TRUE(WritePng(Gfx().Screen(), (Home / name).string())); }

    // A little program and its text, as an Intel HEX file might have brought them.
    static void LoadSomeData()
    {
        const uint8_t code[] = {0x02, 0x00, 0x30, 0x75, 0x81, 0x60, 0x75, 0x90, 0x00, 0x12, 0x00, 0x40,
                                0x80, 0xFE, 0x00, 0x00, 0x90, 0x01, 0x00, 0xE4, 0x93, 0x60, 0x06, 0xF5,
                                0x99, 0x30, 0x99, 0xFD, 0xC2, 0x99, 0xA3, 0x80, 0xF4, 0x22};
        std::memcpy(TheBuffer().data() + 0x30, code, sizeof code);
        const char text[] = "VEL52 - device programmer for AT89C51/52 and AT89C1051/2051.";
        std::memcpy(TheBuffer().data() + 0x100, text, sizeof text);
        for (int i = 0; i < 32; ++i)
            TheBuffer()[static_cast<size_t>(0x180 + i)] = static_cast<uint8_t>(i);
    }
};

TEST_F(BufferWindowsScenario, BufferWindowEditModeAndHelpWindow)
{
    PaintDesktop();
    LoadSomeData();
    ASSERT_TRUE(WriteDump(TheBuffer().data(), BufferDumpName, BufferSize, User()));
    auto* listing = new ListingWindow(Rect(1, 130, 638, 478), "B U F F E R", BufferDumpName);
    ASSERT_TRUE(TheDesktop->InsertWindow(Own(listing)));
    Root.Key(KbPgDn);
    Root.Run();
    EXPECT_EQ(listing->Viewer->TopLine, 21);
    Root.Key(KbHome);
    Root.Run();
    ShotBeside("windows-listing.png");

    // Edit mode: a few digits typed at the start of line 0030, the cursor shown.
    Root.Post(Event::ForCommand(CmEditBuffer));
    Root.Key(KbDown);
    Root.Key(KbDown);
    Root.Key(KbDown);
    for (char c : std::string("0255"))
        Root.Key(static_cast<uint8_t>(c));
    Root.Step([&] { Clock.Advance(170); });
    Root.Key(0x2D78); // "x", no digit: the editor looks at the clock and shows the cursor
    Root.Step([&] {
        EXPECT_TRUE(listing->BlinkOn);
        EXPECT_EQ(listing->EditColumn, 4);
        EXPECT_EQ(listing->EditRow, 3);
        ShotBeside("windows-listing-edit.png");
    });
    Root.Key(KbEnter);
    Root.Run();
    EXPECT_EQ(TheBuffer()[0x30], 0x02);
    EXPECT_EQ(TheBuffer()[0x31], 0x55);

    // The help window over the program's help file.
    std::filesystem::copy_file(VEL52_BINARY_DIR "/vel52.HLP", "VEL52.HLP");
    auto* help = new HelpWindow("VEL52.HLP");
    ASSERT_TRUE(TheDesktop->InsertWindow(Own(help)));
    EXPECT_GT(help->Viewer->LineCount(), 50);
    ShotBeside("windows-help.png");
    Root.Key(KbEsc);
    Root.Run();
    EXPECT_EQ(TheDesktop->WindowCount(), 1) << "the help window closed, the buffer window stays";
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
