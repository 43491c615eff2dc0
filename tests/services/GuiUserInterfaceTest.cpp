// The program's user interface for the chip operations and the file loaders: the
// lock-bit dialog of the lock command and of Auto, Esc between blocks, the stop
// the program's end asks for, and the numbered texts, message box and busy
// windows reached through it.
#include "tests/support/ControlsFixture.h"

#include "kit/Button.h"
#include "kit/RadioButtons.h"
#include "services/GuiUserInterface.h"
#include "services/WaitWindow.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

using LockDialog = UserInterface::LockDialog;

// Each test gets a new `ui` and drives it by queueing input first: the interface calls wait until
// their dialog or box is closed, so keys, clicks and steps queued after such a call would come too
// late.
class GuiUserInterfaceTest : public ControlsTest {
protected:
    GuiUserInterface ui;
};

// What the lock dialog looked like while it ran. The values are copied out because the dialog is
// off the desktop once ChooseLockBits returns. The defaults match no expected value, so a step
// that did not run or gave up early makes the test fail.
struct SeenLockDialog {
    std::string Title;
    int Width = 0;
    int Height = 0;
    bool Centred = false;
    Rect Choices;
    std::vector<std::string> Items;
    int Sel = -1;
    bool ChoicesFocused = false;
    Rect OK;
};

// For each kind of dialog a step takes the measurements and the Enter queued behind it closes the
// dialog, so the checks run on copies after the call has returned.
TEST_F(GuiUserInterfaceTest, LockDialogsHaveTheChoicesOfTheirProcessorGroup)
{
    struct Case {
        LockDialog kind;
        int height;
        // Relative to the dialog, 16 pixels for each choice: three choices from 22 end at 22 + 48
        // = 70, two from 30 end at 30 + 32 = 62.
        Rect choices;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {LockDialog::Lock51, 109, Rect(24, 22, 144, 70), {"1. bit", "1. a 2. bit", "All bits"}},
        {LockDialog::Lock2051, 109, Rect(24, 30, 144, 62), {"1. bit", "Both"}},
        {LockDialog::Auto51, 119, Rect(24, 22, 144, 86), {"1. bit", "1. a 2. bit", "All bits", "None"}},
        {LockDialog::Auto2051, 119, Rect(24, 30, 144, 78), {"1. bit", "All bits", "None"}},
    };
    for (const Case& c : cases) {
        SeenLockDialog seen;
        Root.Step([&] {
            auto* dialog = dynamic_cast<Dialog*>(::TopView);
            // A failed ASSERT leaves the step but not the test; the defaults in `seen` then fail
            // the checks after the call.
            ASSERT_NE(dialog, nullptr);
            seen.Title = dialog->Title;
            seen.Width = dialog->Bounds.Width();
            seen.Height = dialog->Bounds.Height();
            const Rect& d = dialog->Bounds;
            // Compares the left margin with half the free width, in whole pixels; the vertical
            // position is not checked.
            seen.Centred = d.AX - TheDesktop->Bounds.AX == (TheDesktop->Bounds.Width() - d.Width()) / 2;
            RadioButtons* radio = ChildrenOf<RadioButtons>(*dialog).at(0);
            seen.Choices = Relative(*radio);
            for (const RadioButtons::Item& item : radio->Items)
                seen.Items.push_back(item.Text);
            seen.Sel = radio->Sel;
            seen.ChoicesFocused = dialog->Current == radio;
            seen.OK = Relative(*ChildrenOf<Button>(*dialog).at(0));
        });
        // Must follow the step in the queue, otherwise the dialog would close before it was looked
        // at. Enter with nothing moved confirms choice 0.
        Root.Key(KbEnter);
        EXPECT_EQ(ui.ChooseLockBits(c.kind), 0);
        EXPECT_EQ(seen.Title, "Lock bits");
        EXPECT_EQ(seen.Width, 169);
        EXPECT_EQ(seen.Height, c.height);
        EXPECT_TRUE(seen.Centred);
        EXPECT_EQ(seen.Choices, c.choices);
        EXPECT_EQ(seen.Items, c.items);
        EXPECT_EQ(seen.Sel, 0) << "the first choice is selected";
        EXPECT_TRUE(seen.ChoicesFocused);
        // Gives 57, so for a height of 109 the button is Rect(57, 86, 115, 102). The button is 58
        // wide although 54 is subtracted, which puts it two pixels right of the exact middle, 55.
        const int a = (169 - 54) / 2;
        EXPECT_EQ(seen.OK, Rect(a, c.height - 23, a + 58, c.height - 7));
    }
}

// The result is the zero-based index of the selected choice, or -1 when Esc closes the dialog,
// even after the selection has moved.
TEST_F(GuiUserInterfaceTest, LockDialogGivesTheIndexOfTheChoiceOnlyWithOK)
{
    struct Case {
        LockDialog kind;
        std::vector<uint16_t> keys;
        int choice;
    };
    // Down stops at the last choice: three presses in Lock51 still give 2. A letter or digit
    // selects its choice directly, so 'a' goes to "All bits" and not to "1. a 2. bit", and '2'
    // gives 1. Alt-K presses the OK button. Tab leaves the selection as it was, so Down, Tab,
    // Enter gives 1.
    const Case cases[] = {
        {LockDialog::Lock51, {KbDown, KbDown, KbEnter}, 2},
        {LockDialog::Lock51, {KbDown, KbDown, KbDown, KbEnter}, 2},
        {LockDialog::Lock51, {'a', KbEnter}, 2},
        {LockDialog::Lock51, {KbDown, KbEsc}, -1},
        {LockDialog::Lock51, {'2', EventDriver::AltCode('K')}, 1},
        {LockDialog::Lock2051, {'b', KbEnter}, 1},
        {LockDialog::Auto51, {'n', KbEnter}, 3},
        {LockDialog::Auto2051, {KbDown, KbDown, KbEnter}, 2},
        {LockDialog::Auto2051, {KbDown, KbTab, KbEnter}, 1}, // Enter on the OK button
    };
    for (const Case& c : cases) {
        for (uint16_t key : c.keys)
            Root.Key(key);
        EXPECT_EQ(ui.ChooseLockBits(c.kind), c.choice) << static_cast<int>(c.kind);
        // Checked after OK and after Esc alike; a dialog left behind would also take the keys of
        // the next case.
        EXPECT_EQ(TheDesktop->Count(), 0);
    }
}

TEST_F(GuiUserInterfaceTest, ClickOnOKConfirmsTheChoice)
{
    // The clicks are queued from inside the step because the positions of the controls are known
    // only once the dialog is open.
    Root.Step([&] {
        auto* dialog = dynamic_cast<Dialog*>(::TopView);
        ASSERT_NE(dialog, nullptr);
        RadioButtons* radio = ChildrenOf<RadioButtons>(*dialog).at(0);
        Button* ok = ChildrenOf<Button>(*dialog).at(0);
        // The rows are 16 pixels high, so 16 + 8 is the middle of the second row: choice 1,
        // "Both".
        Root.Click(radio->Bounds.AX + 30, radio->Bounds.AY + 16 + 8);
        Root.Click(ok->Bounds.AX + 10, ok->Bounds.AY + 8);
    });
    EXPECT_EQ(ui.ChooseLockBits(LockDialog::Lock2051), 1);
}

// Between blocks an operation asks for Esc without waiting. The call has to look past keys typed
// earlier, and must not swallow them, since they belong to whoever reads the queue next.
TEST_F(GuiUserInterfaceTest, EscPressedTakesOnlyTheEscAndLeavesOtherKeysInOrder)
{
    EXPECT_FALSE(ui.EscPressed());
    Events().InjectKey('a');
    EXPECT_FALSE(ui.EscPressed());
    Events().InjectKey(KbEsc);
    Events().InjectKey(KbAltX);
    // 'a' still lies ahead of Esc here, so looking at the front key alone would miss the press.
    EXPECT_TRUE(ui.EscPressed());
    EXPECT_FALSE(ui.EscPressed()) << "once per press";
    std::vector<uint16_t> left;
    uint16_t code = 0;
    uint8_t shift = 0;
    // GetKey removes what it returns, so the loop empties the queue and shows both what is left
    // and its order.
    while (Events().GetKey(code, shift))
        left.push_back(code);
    EXPECT_EQ(left, (std::vector<uint16_t>{'a', KbAltX}));
}

TEST_F(GuiUserInterfaceTest, TextsBoxesAndBusyWindowsAreTheKits)
{
    EXPECT_EQ(ui.Text(13050), "Lock bits");
    // An unknown number gives an empty text, not a fault.
    EXPECT_EQ(ui.Text(99999), "");
    // Queued before the call, which does not return until the box is answered.
    Root.Key('y');
    EXPECT_EQ(ui.MessageBox("Are you sure to erase ?", MfConfirmYesNo), CmYes);
    ui.OpenProgress("Reading (Esc)");
    // An ASSERT because the next checks go through the pointer.
    ASSERT_NE(CurrentProgress(), nullptr);
    ui.SetProgress(40);
    EXPECT_EQ(CurrentProgress()->Progress, 40);
    ui.CloseProgress();
    EXPECT_EQ(CurrentProgress(), nullptr);
    ui.OpenWorking();
    // The "Working ..." window is held in the same place as the progress window, which is why
    // CloseProgress closes it as well. The wait notice below has a place and a close call of its
    // own.
    EXPECT_EQ(CurrentProgress()->Title, "Working ...");
    ui.CloseProgress();
    ui.OpenWaitNotice("Setting lock bits.");
    EXPECT_NE(CurrentWaitNotice(), nullptr);
    ui.CloseWaitNotice();
    EXPECT_EQ(CurrentWaitNotice(), nullptr);
    EXPECT_EQ(TheDesktop->WindowCount(), 0);
}

// Once the program is asked to end (the window closed, a signal), the operations
// are told to stop, and no question waits for an answer nobody will give: each
// gets the answer that takes none of its offers, at once.
TEST_F(GuiUserInterfaceTest, WhileTheProgramEndsNoBoxOrDialogWaits)
{
    EXPECT_FALSE(ui.StopRequested());
    Events().RequestQuit(QuitReason::WindowClosed);
    // The request stays in force: asking again with another reason does not clear it.
    EXPECT_TRUE(ui.StopRequested());
    Events().RequestQuit(QuitReason::Signal);
    EXPECT_TRUE(ui.StopRequested());
    bool inputAsked = false;
    // Steps run when something waits for input. If a box or the dialog below waited, this one
    // would set the flag.
    Root.Step([&] { inputAsked = true; }); // only a box or dialog asks for input
    struct Case {
        uint16_t flags;
        uint16_t answer;
    };
    // Where a box offers No or Cancel that is the answer, Cancel going before No when it has both.
    // A box with OK alone offers nothing to decline and gives OK.
    const Case cases[] = {
        {MfErrorYesNo, CmNo}, // "No communication.\rTry again ?"
        {MfConfirmYesNo, CmNo}, {MfConfirmation | MfYesNoCancel, CmCancel}, {MfConfirmation | MfOKCancel, CmCancel},
        {MfWarningOK, CmOK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui.MessageBox("Question", c.flags), c.answer) << std::hex << c.flags;
    // The same result as Esc, so a caller needs no separate case for the program's end.
    EXPECT_EQ(ui.ChooseLockBits(LockDialog::Auto51), -1);
    EXPECT_FALSE(inputAsked);
    uint16_t code = 0;
    uint8_t shift = 0;
    // Peeks instead of reading, so the key stays in the queue. It also shows that none of the
    // calls above took it.
    ASSERT_TRUE(Events().PeekKey(code, shift));
    EXPECT_EQ(code, KbAltX) << "the end's Alt-X stays for the application's loop";
    EXPECT_EQ(TheDesktop->Count(), 0);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
