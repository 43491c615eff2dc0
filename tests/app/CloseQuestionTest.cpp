// The window's close button is the user's Alt-X: it asks "Are you sure to exit ?"
// wherever the program is, No leaves everything as it was (the buffer's edits
// too), Yes ends with exit code 1. Closing again while the question is open, or a
// signal, ends the program without waiting for an answer.
#include "tests/app/ProgrammerAppFixture.h"

#include "kit/Dialog.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

constexpr const char* ExitQuestion = "Are you sure to exit ?";

class CloseQuestion : public ProgrammerAppTest {
protected:
    void CloseWindow()
    {
        Step([] { Events().RequestQuit(QuitReason::WindowClosed); });
    }
    // Records the message box on top and sends a close (or a signal) to it
    // instead of an answer.
    void InterruptTheQuestion(QuitReason reason)
    {
        Step([this, reason] {
            Messages.push_back(TopMessage());
            Events().RequestQuit(reason);
        });
    }
    void ExpectTheEnd()
    {
        Step([] { ADD_FAILURE() << "the program should have ended"; });
        EXPECT_EQ(Run(), 1);
        App->Script.clear();
    }
};

TEST_F(CloseQuestion, NoKeepsTheProgramAndItsBufferAndAsksOnlyOnce)
{
    Step([] { TheBuffer()[0x10] = 0x5A; }); // an edit that was not saved
    CloseWindow();
    Answer('n');
    Step([] {
        EXPECT_EQ(::TopView, nullptr) << "the program runs on";
        EXPECT_EQ(Events().QuitRequested(), QuitReason::None) << "the close is answered";
        EXPECT_FALSE(ProgrammerApp::Stopping()) << "operations may run again";
        EXPECT_EQ(TheBuffer()[0x10], 0x5A);
    });
    EXPECT_EQ(Run(), 0) << "ended by the script's File > Exit";
    EXPECT_EQ(Messages, std::vector<std::string>{ExitQuestion}) << "the close's own Alt-X asked no second time";
}

TEST_F(CloseQuestion, YesEndsWithExitCodeOne)
{
    CloseWindow();
    Answer('y');
    ExpectTheEnd();
    EXPECT_EQ(Messages, std::vector<std::string>{ExitQuestion});
}

// The user who closes the window over a dialog means the program, not the dialog
// (Alt-X there is the dialog's business): the question comes over it, and No goes
// back to it.
TEST_F(CloseQuestion, AsksOverADialogAndNoGoesBackToIt)
{
    Command(CmInformation);
    CloseWindow();
    Answer('n');
    AtTop<Dialog>([](Dialog& box) { EXPECT_EQ(box.Title, "Information"); });
    Key(KbEnter);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Messages, std::vector<std::string>{ExitQuestion});
}

TEST_F(CloseQuestion, AsksOverAnOpenMenu)
{
    Command(CmMenu);
    Key(KbDown); // the File pull-down opens
    CloseWindow();
    Answer('y');
    ExpectTheEnd();
    EXPECT_EQ(Messages, std::vector<std::string>{ExitQuestion});
}

// Whoever closes a window that asks and closes it again, or signals the program,
// is not going to answer: the program ends, also while a dialog is open below.
TEST_F(CloseQuestion, ASecondCloseOrASignalWhileItAsksEndsTheProgram)
{
    const QuitReason reasons[] = {QuitReason::WindowClosed, QuitReason::Signal};
    for (QuitReason reason : reasons) {
        SCOPED_TRACE(reason == QuitReason::Signal ? "signal" : "second close");
        Command(CmInformation);
        CloseWindow();
        InterruptTheQuestion(reason);
        ExpectTheEnd();
        EXPECT_EQ(Messages, std::vector<std::string>{ExitQuestion});
        delete App;
        App = nullptr;
        Messages.clear();
        Events().Reset();
    }
}

TEST_F(CloseQuestion, ClosingTheWindowWhileAltXAsksAnswersYes)
{
    Key(KbAltX);
    InterruptTheQuestion(QuitReason::WindowClosed);
    ExpectTheEnd();
    EXPECT_EQ(Messages, std::vector<std::string>{ExitQuestion}) << "one question, Alt-X's";
}

TEST_F(CloseQuestion, AfterNoTheNextCloseAsksAgain)
{
    CloseWindow();
    Answer('n');
    CloseWindow();
    Answer('y');
    ExpectTheEnd();
    EXPECT_EQ(Messages, (std::vector<std::string>{ExitQuestion, ExitQuestion}));
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
