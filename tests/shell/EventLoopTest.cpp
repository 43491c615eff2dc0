// The event loop: the event source (pending slot, shift state, key hook), F10, the
// lone Alt key, Alt-0 and the window list, and the help requests with their window
// on the desktop or over a dialog.
#include "tests/shell/ShellFixture.h"
#include "tests/support/Own.h"

#include "kit/Dialog.h"
#include "kit/StaticText.h"
#include "kit/StatusLine.h"
#include "services/FileList.h"
#include "services/MessageBox.h"
#include "services/WindowListDialog.h"
#include "tests/support/MessageText.h"
#include "windows/HelpWindow.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

class EventLoopTest : public AppTest {
protected:
    // A plain window on the desktop.
    static void OpenWindow(const std::string& title, const Rect& bounds = Rect(10, 10, 300, 200))
    {
        // Windows inserted later lie on top of earlier ones, and the tests rely on that for their
        // order. A failing ASSERT returns from this helper only.
        ASSERT_TRUE(TheDesktop->InsertWindow(Own(new Window(bounds, title))));
    }
    // The texts of a dialog's static texts, in the order they were inserted.
    static std::vector<std::string> Texts(Group& group)
    {
        std::vector<std::string> texts;
        group.ForEach([&](View* view) {
            // ForEach visits the view inserted last first, so each text is put in front of those
            // already found.
            if (auto* text = dynamic_cast<StaticText*>(view))
                texts.insert(texts.begin(), text->Text);
        });
        return texts;
    }
    // Looked up at each call because the string comes from the resources, which are open only once
    // the application is built. The tests therefore call it from within steps.
    std::string HelpTitle() const { return GetString(HelpWindow::StrTitle); }
};

// --- the event source ---------------------------------------------------------------------

TEST_F(EventLoopTest, PendingSlotHoldsOneEventAndComesBeforeInput)
{
    App->Step([this] {
        // Injected before the two commands are posted, yet it is handled after the surviving one,
        // because the pending slot is emptied before the driver's input is looked at.
        Events().InjectKey('a');
        Event first = Event::ForCommand(1500);
        Event second = Event::ForCommand(1501);
        App->PutEvent(first);
        App->PutEventShift(second, ShiftAlt); // replaces the first
    });
    RunApp();
    ASSERT_GE(App->Handled.size(), 2u);
    EXPECT_TRUE(App->Handled[0].IsCommand(1501));
    // No Alt was pressed in the driver. The shift state seen by the handler can only have come
    // from PutEventShift.
    EXPECT_EQ(App->HandledShifts[0], ShiftAlt) << "the pending shift came with the event";
    EXPECT_TRUE(App->Handled[1].IsKey('a'));
    const std::vector<uint16_t> commands = HandledCommands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 1500), 0);
}

TEST_F(EventLoopTest, KeysPassTheKeyHookAndMiceDoNot)
{
    // A key, a click and another key: the hook list must show the two keys in order and no entry
    // for the click between them.
    App->Key('q');
    App->Click(300, 300);
    App->Key(KbLeft);
    RunApp();
    EXPECT_EQ(App->HookedKeys, (std::vector<uint16_t>{'q', KbLeft}));
}

TEST_F(EventLoopTest, F10OpensTheMenuBarAndEscClosesIt)
{
    App->Key(KbF10);
    // The menu runs a loop of its own, and its idle calls take the next steps of the same script.
    // That is how a step can look at the state while the menu is open.
    App->Step([] {
        EXPECT_TRUE(TheMenuBar->Active);
        EXPECT_EQ(TheDesktop->ModalDepth, 1) << "the menu loop counts as a modal run";
        EXPECT_EQ(TheApplication->Current, TheMenuBar);
    });
    App->Key(KbEsc);
    App->Step([] {
        EXPECT_FALSE(TheMenuBar->Active);
        EXPECT_EQ(TheDesktop->ModalDepth, 0);
        EXPECT_EQ(TheApplication->Current, TheDesktop);
    });
    // A run ended by the script's CmQuit returns 0, where one ended by Alt-X returns 1.
    EXPECT_EQ(RunApp(), 0);
    const std::vector<uint16_t> commands = HandledCommands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), CmMenu), commands.end());
}

// --- the lone Alt key -------------------------------------------------------------------

TEST_F(EventLoopTest, AltPressedAndReleasedAloneOpensTheMenu)
{
    // Only the shift state changes here; no key event is involved. Holding Alt must not open the
    // menu, the release does.
    App->Shift(ShiftAlt);
    App->Pass(2);
    App->Shift(0);
    App->Pass(); // the empty event after the release posts CmMenu
    App->Step([] { EXPECT_TRUE(TheMenuBar->Active) << "the lone Alt opened the menu"; });
    App->Key(KbEsc);
    RunApp();
    const std::vector<uint16_t> commands = HandledCommands();
    // Exactly one: the empty events that follow the release must not post the command again.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), CmMenu), 1);
}

// The release wakes the loop's wait and nothing else comes: the menu must be open
// then, before any other input (which it would otherwise take for itself).
TEST_F(EventLoopTest, LoneAltOpensTheMenuAtTheReleaseThroughTheRealWait)
{
    // The change comes from another thread about 20 ms after the idle call, while the loop is
    // blocked in the driver's wait. With a plain Shift step the scheduled wake would end the wait
    // anyway, and a menu that opens late would go unnoticed.
    App->LaterShift(ShiftAlt);
    App->LaterShift(0);
    App->Step([] { EXPECT_TRUE(TheMenuBar->Active) << "the menu waited for more input"; });
    App->Later([] { Events().InjectKey(KbDown); });
    App->Step([] {
        ASSERT_TRUE(TheMenuBar->Active);
        // Down has to act inside the open menu. Had the menu waited for this key, the key would
        // have been used up in opening it and no pull-down would show.
        ASSERT_NE(TheMenuBar->OpenSubMenu(), nullptr) << "Down dropped the first pull-down";
        EXPECT_EQ(TheMenuBar->Current, 0);
    });
    RunApp();
    const std::vector<uint16_t> commands = HandledCommands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), CmMenu), 1);
}

TEST_F(EventLoopTest, AltWithALetterOrAClickDoesNotOpenTheMenu)
{
    const std::vector<std::pair<const char*, std::function<void(TestApp&)>>> chords = {
        {"Alt-Q nobody takes", [](TestApp& app) { app.Key(0x1000, ShiftAlt); }},
        {"a click", [](TestApp& app) { app.Click(320, 240); }},
    };
    for (const auto& [what, chord] : chords) {
        SCOPED_TRACE(what);
        NewApp();
        App->Shift(ShiftAlt);
        // Lets the loop see Alt held with nothing else before the chord arrives, so the chord
        // really has to cancel a lone Alt that is already under way.
        App->Pass();
        chord(*App);
        // The chord is over but Alt is still down. These empty events must not make it count as
        // alone again, nor may the release that follows.
        App->Pass(2); // Alt still held
        App->Shift(0);
        App->Pass(2);
        App->Step([] { EXPECT_FALSE(TheMenuBar->Active); });
        RunApp();
        const std::vector<uint16_t> commands = HandledCommands();
        EXPECT_EQ(std::count(commands.begin(), commands.end(), CmMenu), 0);
    }
}

TEST_F(EventLoopTest, LoneAltDoesNothingWhenTheOptionIsOff)
{
    // Done in StartUp, before the main loop fetches its first event. It clears the whole option
    // word, not just the one for Alt.
    App->OnStartUp = [this] { App->AppOptions = 0; };
    App->Shift(ShiftAlt);
    App->Pass();
    App->Shift(0);
    App->Pass(2);
    App->Step([] { EXPECT_FALSE(TheMenuBar->Active); });
    RunApp();
}

// --- the window list ----------------------------------------------------------------------

TEST_F(EventLoopTest, AltZeroWithOneWindowDoesNothing)
{
    App->OnStartUp = [] { OpenWindow("Only"); };
    App->Key(KbAlt0, ShiftAlt);
    // TopView is the modal view in progress, so null means that no dialog is running.
    App->Step([] { EXPECT_EQ(::TopView, nullptr) << "no list was opened"; });
    RunApp();
    EXPECT_EQ(WindowTitles(), (std::vector<std::string>{"Only"}));
}

TEST_F(EventLoopTest, WindowListShowsTheTopWindowFirstAndEscKeepsTheOrder)
{
    App->OnStartUp = [] {
        OpenWindow("Bottom", Rect(10, 10, 300, 200));
        OpenWindow("Top", Rect(200, 100, 500, 300));
    };
    App->Key(KbAlt0, ShiftAlt);
    App->Step([] {
        auto* list = dynamic_cast<WindowListDialog*>(::TopView);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Title, GetString(WindowListDialog::StrTitle));
        ASSERT_NE(list->TitleList, nullptr);
        // The list runs from the top window down, the reverse of WindowTitles, which starts at the
        // bottom. The top window is also the one selected at first.
        const std::vector<FileEntry> entries = list->TitleList->Entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].Name, "Top");
        EXPECT_EQ(entries[1].Name, "Bottom");
        EXPECT_EQ(list->SelectedTitle(), "Top");
        // 349 x 169, centred on the desktop.
        EXPECT_EQ(list->Bounds.Width(), 349);
        EXPECT_EQ(list->Bounds.Height(), 169);
        Shot("window-list");
    });
    App->Key(KbEsc);
    RunApp();
    EXPECT_EQ(WindowTitles(), (std::vector<std::string>{"Bottom", "Top"}));
}

TEST_F(EventLoopTest, WindowListBringsTheChosenWindowToTheFront)
{
    App->OnStartUp = [] {
        OpenWindow("First", Rect(10, 10, 300, 200));
        OpenWindow("Second", Rect(40, 40, 330, 230));
        OpenWindow("Third", Rect(70, 70, 360, 260));
    };
    App->Key(KbAlt0, ShiftAlt);
    // The list reads Third, Second, First with Third selected, so two steps down reach First, the
    // bottom window.
    App->Key(KbDown);
    App->Key(KbDown);
    App->Step([] { EXPECT_EQ(dynamic_cast<WindowListDialog*>(::TopView)->SelectedTitle(), "First"); });
    App->Key(KbEnter);
    App->Step([] { EXPECT_EQ(::TopView, nullptr); });
    RunApp();
    // Only the chosen window moves; Second and Third keep their order beneath it.
    EXPECT_EQ(WindowTitles(), (std::vector<std::string>{"Second", "Third", "First"}));
}

// --- help -------------------------------------------------------------------------------

TEST_F(EventLoopTest, EveryKindOfHelpRequestOpensTheHelpWindowOnTheDesktop)
{
    const std::vector<std::pair<const char*, std::function<void(TestApp&)>>> requests = {
        {"F1", [](TestApp& app) { app.Key(KbF1); }},
        {"CmHelp",
         [](TestApp& app) {
             // A command has no key to inject, so a step posts it as a pending event, and the next
             // fetch delivers it.
             app.Step([&app] {
                 Event help = Event::ForCommand(CmHelp);
                 app.PutEvent(help);
             });
         }},
        {"a click on the status line", [](TestApp& app) { app.Click(300, 468); }},
    };
    for (const auto& [what, request] : requests) {
        SCOPED_TRACE(what);
        NewApp();
        request(*App);
        // Runs after the request was served. The main loop is free again, as this help window is
        // an ordinary one on the desktop and needs no closing before the script goes on.
        App->Step([this] {
            ASSERT_EQ(TheDesktop->WindowCount(), 1);
            Window* help = TheDesktop->TopWindow();
            EXPECT_NE(dynamic_cast<HelpWindow*>(help), nullptr);
            EXPECT_EQ(help->Title, HelpTitle());
            EXPECT_EQ(help->Bounds, Rect(30, 30, 609, 449));
            EXPECT_EQ(help->Colours, &WindowColours);
            EXPECT_EQ(::TopView, nullptr) << "on the desktop, not modal";
        });
        RunApp();
        // The request itself is never handled as an event.
        for (const Event& event : App->Handled) {
            // The request is taken out before the main loop hands events on. If it got through,
            // other views could act on it a second time. The status line is still there to ask,
            // because the application lives until the next NewApp.
            EXPECT_FALSE(event.IsKey(KbF1));
            EXPECT_FALSE(event.IsCommand(CmHelp));
            EXPECT_FALSE(event.What == EvMouseDown && TheStatusLine->Bounds.Contains(event.Where));
        }
    }
}

// A help file that is missing or fails to read (/proc/self/mem opens, and its
// first read fails) gets the message, and no empty window opens.
TEST_F(EventLoopTest, AHelpFileThatCannotBeReadIsReportedAndOpensNoWindow)
{
    for (const std::string file : {"no-such-help.HLP", "/proc/self/mem"}) {
        SCOPED_TRACE(file);
        NewApp();
        // Set after NewApp, which puts the build's help file back for each new application.
        App->Help = file;
        App->Key(KbF1);
        App->Step([file] {
            auto* box = dynamic_cast<Group*>(::TopView);
            ASSERT_NE(box, nullptr) << "no message";
            EXPECT_EQ(MessageText(*box), "Nelze otev\xA9\xA1t soubor\r'" + file + "'");
        });
        App->Key(KbEnter);
        App->Step([] {
            EXPECT_EQ(::TopView, nullptr);
            EXPECT_EQ(TheDesktop->WindowCount(), 0) << "an empty help window opened";
        });
        RunApp();
    }
}

TEST_F(EventLoopTest, SecondHelpRequestRaisesTheOpenHelpWindow)
{
    App->Key(KbF1);
    // Puts another window in front, so that the second F1 has something to bring the help above.
    App->Step([] { OpenWindow("Other", Rect(100, 100, 400, 300)); });
    App->Step([] { EXPECT_EQ(TheDesktop->TopWindow()->Title, "Other"); });
    App->Key(KbF1);
    App->Step([this] {
        EXPECT_EQ(TheDesktop->WindowCount(), 2) << "no second help window";
        EXPECT_EQ(TheDesktop->TopWindow()->Title, HelpTitle());
        Shot("help-raised");
    });
    RunApp();
    // Raising the open window is an accepted request, unlike the one made while modal help is
    // running, which beeps.
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(EventLoopTest, HelpOverADialogIsModalAnd20PixelsShorterAtTopAndBottom)
{
    App->Step([] {
        auto dialog = std::make_unique<Dialog>(Rect(0, 0, 300, 120), "Dialog");
        dialog->Options |= View::Centred;
        // Does not return until the dialog is closed by the last Esc. The steps below run
        // meanwhile, from the idle calls of the nested loops, and the check after this call comes
        // last of all.
        RunModal(std::move(dialog));
        EXPECT_EQ(TheDesktop->WindowCount(), 0) << "the modal help is not left on the desktop";
    });
    App->Key(KbF1);
    App->Step([] {
        auto* help = dynamic_cast<HelpWindow*>(::TopView);
        ASSERT_NE(help, nullptr);
        // The desktop help spans y from 30 to 449; here it is 50 to 429, 20 pixels less at each
        // end and the same width.
        EXPECT_EQ(help->Bounds, Rect(30, 50, 609, 429));
        EXPECT_TRUE(help->HasState(View::Modal));
        EXPECT_EQ(help->Colours, &DialogColours);
        EXPECT_EQ(TheDesktop->WindowCount(), 0);
        Shot("help-over-dialog");
    });
    // A request while help is being served is refused with a beep.
    App->Key(KbF1);
    // The help is still the modal view after the refused F1, and the single beep counted at the
    // end belongs to that request.
    App->Step([] { EXPECT_NE(dynamic_cast<HelpWindow*>(::TopView), nullptr); });
    App->Key(KbEsc);
    // One Esc closes the help alone and gives control back to the dialog that was running beneath
    // it.
    App->Step([] {
        auto* dialog = dynamic_cast<Dialog*>(::TopView);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Title, "Dialog");
    });
    App->Key(KbEsc);
    RunApp();
    EXPECT_EQ(Beeps(), 1);
}

TEST_F(EventLoopTest, HelpInAnOpenMenuIsModalToo)
{
    App->Key(KbF10);
    App->Key(KbF1);
    App->Step([] {
        auto* help = dynamic_cast<HelpWindow*>(::TopView);
        ASSERT_NE(help, nullptr);
        // The menu loop counts as a modal run, so the help takes the shorter modal form although
        // no dialog is open.
        EXPECT_EQ(help->Bounds, Rect(30, 50, 609, 429));
    });
    App->Key(KbEsc);
    App->Step([] { EXPECT_TRUE(TheMenuBar->Active) << "the menu is still open after the help"; });
    App->Key(KbEsc);
    RunApp();
    EXPECT_EQ(TheDesktop->WindowCount(), 0);
}

TEST_F(EventLoopTest, MissingHelpFileIsReportedInAnErrorBox)
{
    // With no name at all there is no file to try, and the message differs from the one for a
    // named file that cannot be opened.
    App->Help.clear();
    App->Key(KbF1);
    App->Step([] {
        auto* box = dynamic_cast<MessageDialog*>(::TopView);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Title, GetString(StrWarning + MfError));
        const std::vector<std::string> texts = Texts(*box);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0], "Help file not found.");
    });
    App->Key(KbEnter);
    RunApp();
    EXPECT_EQ(TheDesktop->WindowCount(), 0);
}

// --- the command shell --------------------------------------------------------------------

TEST_F(EventLoopTest, CommandShellWithoutATerminalSaysSoAndKeepsTheScreen)
{
    // With a terminal as standard input the message expected below has no cause to appear, so the
    // test is skipped.
    if (isatty(STDIN_FILENO))
        GTEST_SKIP() << "the tests run with a terminal as standard input";
    App->Step([this] {
        Event shell = Event::ForCommand(CmDosShell);
        App->PutEvent(shell);
    });
    App->Step([] {
        auto* box = dynamic_cast<MessageDialog*>(::TopView);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Title, GetString(StrWarning + MfError));
        // The message is broken into lines, each a static text of its own, and the last of them is
        // empty.
        EXPECT_EQ(Texts(*box), (std::vector<std::string>{"No terminal to run the", "command shell in.", ""}));
        EXPECT_TRUE(Gfx().Active()) << "graphics were never stopped";
    });
    App->Key(KbEnter);
    EXPECT_EQ(RunApp(), 0);
}

TEST_F(EventLoopTest, RunModalRunsAHandedOverViewOnTheDesktopAndDisposesOfIt)
{
    // Its destruction shows in the flag the test keeps.
    class Counted : public Dialog {
    public:
        // Keeps a reference to the test's own flag, which can still be read after the dialog is
        // gone. The flag has to outlive the dialog, as the destructor writes to it.
        Counted(bool& gone) : Dialog(Rect(100, 100, 300, 200), "Run"), gone_(gone) {}
        ~Counted() override { gone_ = true; }

    private:
        bool& gone_;
    };
    uint16_t result = 0;
    bool gone = false;
    // Blocks until Enter ends the dialog, so result still holds 0 while the next step looks at the
    // running view.
    App->Step([&] { result = RunModal(std::make_unique<Counted>(gone)); });
    App->Step([&] {
        auto* dialog = dynamic_cast<Dialog*>(::TopView);
        ASSERT_NE(dialog, nullptr);
        // RunModal was given an unowned view; while it runs, the desktop is its owner.
        EXPECT_EQ(dialog->Owner, TheDesktop);
        EXPECT_FALSE(gone);
    });
    App->Key(KbEnter);
    RunApp();
    EXPECT_EQ(result, CmOK);
    EXPECT_TRUE(gone);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
