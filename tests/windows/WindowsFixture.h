// Test support for the buffer windows: the controls fixture (headless graphics, kit
// font, virtual clock, scripted root with a desktop, the build's resource file), run
// in a fresh working directory per test (the windows read and write BUFFER.TMP in
// the current directory) with the program's user interface installed, with helpers that write text files and answer the
// message boxes the windows show, recording what they said.
#pragma once

#include "tests/support/ControlsFixture.h"
#include "tests/support/MessageText.h"

#include "buffer/Buffer.h"
#include "kit/StaticText.h"
#include "platform/Kamenicky.h"
#include "services/GuiUserInterface.h"
#include "services/MessageBox.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class WindowsTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        Home = std::filesystem::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        WorkDir = Home / ("windows-" + std::to_string(getpid()) + "-" + info->name());
        std::error_code ignored;
        std::filesystem::remove_all(WorkDir, ignored);
        std::filesystem::create_directories(WorkDir);
        std::filesystem::current_path(WorkDir);
        TheBuffer().fill(0xFF);
        SetUser(&Gui);
    }

    void TearDown() override
    {
        EXPECT_TRUE(Root.Script.empty()) << "a scripted answer was not asked for";
        SetUser(nullptr);
        std::filesystem::current_path(Home);
        if (!HasFailure()) {
            std::error_code ignored;
            std::filesystem::remove_all(WorkDir, ignored);
        }
        ControlsTest::TearDown();
    }

    static void WriteText(const std::string& name, const std::string& bytes)
    {
        std::ofstream out(name, std::ios::binary);
        out << bytes;
    }

    // n lines "Line 1" ... "Line n", each ended by `end`.
    static std::string NumberedLines(int n, const std::string& end = "\r\n")
    {
        std::string text;
        for (int i = 1; i <= n; ++i)
            text += "Line " + std::to_string(i) + end;
        return text;
    }

    static std::string Czech(const std::string& utf8)
    {
        std::string text;
        EXPECT_TRUE(Utf8ToKamenicky(utf8, text)) << utf8;
        return text;
    }

    // Queues the answer to one message box: the text it shows is recorded (its
    // lines joined by CR, empty trailing lines dropped), then `key` answers it.
    void AnswerMessage(uint16_t key = KbEnter) { Root.AnswerBox<MessageDialog>(Messages, key, &MessageTitles); }

    // Whether a cell of 8 x 14 pixels at (x, y) holds any pixel of `colour`.
    static bool CellHas(int x, int y, int colour) { return CountColour(x, y, x + 7, y + 13, colour) > 0; }

    // The pixels of a rectangle (inclusive corners), row by row.
    static std::vector<uint8_t> Area(int x1, int y1, int x2, int y2)
    {
        std::vector<uint8_t> pixels;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                pixels.push_back(Pixel(x, y));
        return pixels;
    }

    // What a piece of text looks like: drawn alone in `colour` on `background` in a
    // corner of a scratch screen, compared cell by cell with the screen at (x, y).
    static bool ShowsText(int x, int y, const std::string& text, int colour, int background)
    {
        std::vector<uint8_t> saved = Gfx().Screen().Pixels;
        Graphics& g = Gfx();
        g.SetFillStyle(Bgi::SolidFill, background);
        g.Bar(0, 0, 8 * static_cast<int>(text.size()) + 1, 15);
        g.SetColor(colour);
        g.OutTextXY(0, -2, text);
        std::vector<uint8_t> expected = Area(0, 0, 8 * static_cast<int>(text.size()) - 1, 13);
        Gfx().Screen().Pixels = saved;
        return Area(x, y, x + 8 * static_cast<int>(text.size()) - 1, y + 13) == expected;
    }

    GuiUserInterface Gui; // the windows talk to the user through it, as in the program
    std::filesystem::path Home;
    std::filesystem::path WorkDir;
    std::vector<std::string> Messages;
    std::vector<std::string> MessageTitles;
};
