// The text window and the help window built on it: the ten buttons, the viewer and
// the scroll bar in their places, the buttons and keys at work, closing by Esc and by
// the "Esc" button, and the help window's bounds on the desktop and over a dialog.
#include "tests/support/Own.h"
#include "tests/windows/WindowsFixture.h"

#include "kit/Button.h"
#include "kit/ScrollBar.h"
#include "windows/Commands.h"
#include "windows/HelpWindow.h"
#include "windows/TextViewer.h"
#include "windows/TextWindow.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Pixels of this second colour are what the tests take for text: a count of 0 in an area means
// that nothing is written there.
constexpr int Background = 3; // text viewer colours, colour scheme 2
constexpr int TextColour = 0;

// Opens text windows over files written for the test and works them as a user would. Root.Click,
// Root.Key and Root.Step only queue input; it is handled when Root.Run or the modal ExecView runs,
// so results are checked after that call.
class TextWindowTest : public WindowsTest {
protected:
    TextWindow* OpenTextWindow(const std::string& bytes, const Rect& bounds = Rect(20, 20, 620, 400),
                               const std::string& title = "Text")
    {
        // The file is named after the title, so windows with different titles in one test read
        // different files.
        WriteText(title + ".txt", bytes);
        auto* window = new TextWindow(bounds, title, title + ".txt");
        // The desktop owns the window from here on. Once a test has closed it, the returned
        // pointer must not be used again.
        EXPECT_TRUE(TheDesktop->InsertWindow(Own(window)));
        return window;
    }

    // The button of a command.
    static Button* ButtonOf(Group& window, uint16_t command)
    {
        // Returns the first match, or null if the window has no button for the command.
        for (Button* b : ChildrenOf<Button>(window))
            if (b->Command == command)
                return b;
        return nullptr;
    }
    void ClickButton(Group& window, uint16_t command)
    {
        Button* b = ButtonOf(window, command);
        // A failed ASSERT leaves this helper only, not the test that called it; it keeps the null
        // pointer from being used below.
        ASSERT_NE(b, nullptr);
        // Aims at the middle of the button. Bounds are screen coordinates, as Root.Click expects.
        Root.Click((b->Bounds.AX + b->Bounds.BX) / 2, (b->Bounds.AY + b->Bounds.BY) / 2);
    }
};

TEST_F(TextWindowTest, HasTenButtonsAViewerAndAScrollBarInTheirPlaces)
{
    const Rect bounds(20, 20, 620, 400);
    TextWindow* window = OpenTextWindow(NumberedLines(3), bounds);
    EXPECT_EQ(window->Flags, 0x4005);
    EXPECT_EQ(window->BackgroundMode, Window::BackgroundInFile);
    EXPECT_TRUE(window->HasOption(View::Centred)) << "a dialog, centred in its owner";

    struct Expected {
        int From;
        int To;
        const char* Caption;
        uint16_t Command;
    };
    // Left and right edges within the window, in the order of insertion, with 4 pixels between
    // neighbours: 40 to 44, 91 to 95. The top and bottom are the same for the whole row, 22 and 6
    // pixels above the window's height.
    const Expected expected[] = {
        {8, 40, "<\x12>", CmZoom},           {44, 91, "<Esc>", CmCancel},     {95, 127, "<\x18>", CmLineUp},
        {131, 163, "<\x19>", CmLineDown},    {167, 219, "<PgUp>", CmPageUp},  {223, 275, "<PgDn>", CmPageDown},
        {279, 331, "<Home>", CmFirstLine},   {335, 387, "<End>", CmLastPage}, {391, 423, "<\x1B>", CmScrollLeft},
        {427, 459, "<\x1A>", CmScrollRight},
    };
    const int w = bounds.Width();
    const int h = bounds.Height();
    std::vector<Button*> buttons = ChildrenOf<Button>(*window);
    // ChildrenOf lists the child inserted last first.
    std::reverse(buttons.begin(), buttons.end()); // in the order of insertion
    // Has to stop the test on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(buttons.size(), std::size(expected));
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(Relative(*buttons[i]), Rect(expected[i].From, h - 22, expected[i].To, h - 6)) << i;
        EXPECT_EQ(buttons[i]->Caption, expected[i].Caption) << i;
        EXPECT_EQ(buttons[i]->Command, expected[i].Command) << i;
        EXPECT_EQ(buttons[i]->GrowMode, 0x0A) << i;
    }
    EXPECT_EQ(window->Current, buttons[0]);

    EXPECT_EQ(Relative(*window->Viewer), Rect(6, 20, w - 20, h - 27));
    EXPECT_EQ(window->Viewer->GrowMode, 0x0C);
    EXPECT_EQ(window->Viewer->Reserve, 18432u);
    EXPECT_EQ(Relative(*window->VScrollBar), Rect(w - 17, 20, w - 9, h - 27));
    EXPECT_EQ(window->VScrollBar->GrowMode, 0x0D);
    EXPECT_EQ(window->VScrollBar->Min, 1);
    EXPECT_EQ(window->VScrollBar->Max, 3);
    EXPECT_EQ(window->VScrollBar->Pos, 1.0);

    TextWindow* one = OpenTextWindow("single\r\n", bounds, "One line");
    // For a single line the range would be 1 to 1, so the upper end is raised to 2.
    EXPECT_EQ(one->VScrollBar->Max, 2) << "the range is never empty";
}

TEST_F(TextWindowTest, ATitleAndAFileNameAreCutTo79Characters)
{
    const std::string longName(90, 'n');
    // The file exists under the shortened name only, so "cut" can be read below only if the name
    // is shortened before the file is opened.
    WriteText(longName.substr(0, 79), "cut\r\n");
    auto* window = new TextWindow(Rect(20, 20, 620, 400), std::string(90, 't'), longName);
    EXPECT_EQ(window->Title, std::string(79, 't'));
    EXPECT_EQ(window->Viewer->FileName, longName.substr(0, 79));
    EXPECT_EQ(window->Viewer->Lines->GetLine(1), "cut");
    // This window was not inserted in the desktop, so the test deletes it itself.
    delete window;
}

TEST_F(TextWindowTest, ButtonsScrollTheTextAndTheScrollBarFollows)
{
    TextWindow* window = OpenTextWindow(NumberedLines(100));
    const int rows = window->Viewer->Rows();
    struct Step {
        uint16_t command;
        int32_t top;
        int32_t left;
    };
    const Step steps[] = {
        {CmPageDown, rows, 1}, {CmLineDown, rows + 1, 1}, {CmLineUp, rows, 1},  {CmLastPage, 100 - rows + 1, 1},
        {CmFirstLine, 1, 1},   {CmScrollRight, 1, 9},     {CmScrollLeft, 1, 1}, {CmPageUp, 1, 1},
    };
    for (const Step& s : steps) {
        ClickButton(*window, s.command);
        Root.Run();
        EXPECT_EQ(window->Viewer->TopLine, s.top) << s.command;
        EXPECT_EQ(window->Viewer->LeftColumn, s.left) << s.command;
        double value = 0;
        window->VScrollBar->GetValue(value);
        EXPECT_DOUBLE_EQ(value, 100 - s.top + 1) << s.command;
        EXPECT_EQ(window->LastTop, s.top);
    }
    // The keys reach the viewer, not the scroll bar's thumb.
    Root.Key(KbDown);
    Root.Run();
    EXPECT_EQ(window->Viewer->TopLine, 2);
    Root.Key(KbUp);
    Root.Run();
    EXPECT_EQ(window->Viewer->TopLine, 1);
    EXPECT_EQ(window->VScrollBar->Pos, 1.0);
    EXPECT_TRUE(
        ShowsText(window->Viewer->Bounds.AX + 5, window->Viewer->Bounds.AY + 1, "Line 1", TextColour, Background));
}

TEST_F(TextWindowTest, EscAndTheEscButtonCloseIt)
{
    OpenTextWindow(NumberedLines(3));
    Root.Key(KbEsc);
    Root.Run();
    EXPECT_EQ(TheDesktop->WindowCount(), 0) << "Esc works through the close icon";

    TextWindow* window = OpenTextWindow(NumberedLines(3));
    ClickButton(*window, CmCancel);
    Root.Run();
    EXPECT_EQ(TheDesktop->WindowCount(), 0);

    // Run modally, the "Esc" button ends it with Cancel.
    auto* modal = new TextWindow(Rect(20, 20, 620, 400), "Modal", "Text.txt");
    // Queued before ExecView, which does not return until the window closes. The button is looked
    // up only when the step runs, when the window is in its place on the desktop.
    Root.Step([&] { ClickButton(*modal, CmCancel); });
    // ExecView returns the command that ended the window and leaves the window itself to the
    // caller, who deletes it.
    EXPECT_EQ(TheDesktop->ExecView(modal), CmCancel);
    delete modal;
}

// --- the help window ----------------------------------------------------------------------

TEST_F(TextWindowTest, TheHelpWindowFillsTheScreenButForA30PixelMargin)
{
    WriteText("help.hlp", NumberedLines(5));
    auto* help = new HelpWindow("help.hlp");
    EXPECT_EQ(help->Title, "Help");
    ASSERT_TRUE(TheDesktop->InsertWindow(Own(help)));
    // The screen runs from 0 to 639 and 0 to 479, so the margin of 30 gives 639 - 30 = 609 and 479
    // - 30 = 449.
    EXPECT_EQ(help->Bounds, Rect(30, 30, 609, 449));
    EXPECT_EQ(help->Viewer->LineCount(), 5);
    EXPECT_EQ(help->Viewer->Reserve, 18432u);
    EXPECT_TRUE(ShowsText(help->Viewer->Bounds.AX + 5, help->Viewer->Bounds.AY + 1, "Line 1", TextColour, Background));
    // The fifth row starts at 1 + 4 * 14 = 57. The count below starts at 1 + 5 * 14 = 71, the
    // first row without a line.
    EXPECT_TRUE(ShowsText(help->Viewer->Bounds.AX + 5, help->Viewer->Bounds.AY + 57, "Line 5", TextColour, Background));
    EXPECT_EQ(CountColour(help->Viewer->Bounds.AX + 2, help->Viewer->Bounds.AY + 71, help->Viewer->Bounds.BX - 2,
                          help->Viewer->Bounds.BY - 2, TextColour),
              0)
        << "the rest of the window is empty";
    Root.Key(KbEnd);
    Root.Run();
    EXPECT_EQ(help->Viewer->TopLine, 5);
    EXPECT_TRUE(ShowsText(help->Viewer->Bounds.AX + 5, help->Viewer->Bounds.AY + 1, "Line 5", TextColour, Background));
}

TEST_F(TextWindowTest, AHelpWindowOverADialogIs20PixelsShorterAtTopAndBottom)
{
    WriteText("help.hlp", NumberedLines(5));
    auto* help = new HelpWindow("help.hlp");
    help->GrowBy(0, -20); // as the help request does while a dialog runs
    Rect seen;
    // The bounds are read while the window runs modally. The step is queued before Esc, as after
    // Esc the window would be closing.
    Root.Step([&] { seen = help->Bounds; });
    Root.Key(KbEsc);
    EXPECT_EQ(TheDesktop->ExecView(help), CmCancel);
    // The top goes from 30 to 50 and the bottom from 449 to 429; the sides stay as they were.
    EXPECT_EQ(seen, Rect(30, 50, 609, 429));
    delete help;
}

TEST_F(TextWindowTest, AMissingHelpFileGivesTheMessageAndAnEmptyWindow)
{
    AnswerMessage();
    auto* help = new HelpWindow("gone.hlp");
    // The box comes up while the window is being built, before it is inserted, so the message is
    // already recorded here.
    EXPECT_EQ(Messages, std::vector<std::string>{Czech("Nelze otevřít soubor\r'gone.hlp'")});
    ASSERT_TRUE(TheDesktop->InsertWindow(Own(help)));
    EXPECT_EQ(help->Viewer->LineCount(), 0);
    EXPECT_EQ(CountColour(help->Viewer->Bounds.AX + 2, help->Viewer->Bounds.AY + 2, help->Viewer->Bounds.BX - 2,
                          help->Viewer->Bounds.BY - 2, TextColour),
              0);
    // A window without a document can still be closed with Esc like any other text window.
    Root.Key(KbEsc);
    Root.Run();
    EXPECT_EQ(TheDesktop->WindowCount(), 0);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
