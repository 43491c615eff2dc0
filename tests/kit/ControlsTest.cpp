// Buttons, check boxes, radio buttons and the dialog window: captions and hot letters
// to the pixel, firing and not firing, the enable mask, Esc with and without a close
// icon, Enter, and a non-modal dialog closed through the desktop.
#include "tests/kit/KitDesktopFixture.h"
#include "tests/support/Own.h"

#include "kit/Button.h"
#include "kit/CheckBox.h"
#include "kit/Label.h"
#include "kit/RadioButtons.h"
#include "kit/StaticText.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// A clock that lets a test look at the screen while the program waits.
class WatchedClock final : public Clock {
public:
    uint64_t NowMs() override { return now_; }
    // The wait is recorded first, then the callback runs with the time still unadvanced, and only
    // then does the clock move on. A callback therefore sees the screen exactly as it stands while
    // the program waits.
    void DelayMs(uint32_t ms) override
    {
        Delays.push_back(ms);
        // The callback is optional: calling an empty std::function would throw, so a clock without
        // one only counts time.
        if (DuringDelay)
            DuringDelay();
        now_ += ms;
    }
    bool IsVirtual() const override { return true; }

    // One entry per wait, in order, so a test can check both how many waits there were and how
    // long each one was.
    std::vector<uint32_t> Delays;
    std::function<void()> DuringDelay;

private:
    // The time starts at nine hours, 32,400,000 ms, and moves only through DelayMs, so results
    // don't depend on the speed of the machine.
    uint64_t now_ = 9ull * 3600 * 1000;
};

// NewDialog hands out a raw pointer, and each test settles who frees it. A dialog given to
// InsertWindow through Own passes to the desktop, while one run with ExecView stays with the test,
// which deletes it afterwards.
class DialogControlsTest : public KitDesktopTest {
protected:
    // A dialog of 300 x 120 that the tests fill and run.
    Dialog* NewDialog(const std::string& title = "Controls") { return new Dialog(Rect(0, 0, 300, 120), title); }
};

// --- buttons ----------------------------------------------------------------------------

TEST(ButtonCaption, TitleIsFramedInAngleBracketsWithTheHotLetterFollowing)
{
    struct Case {
        const char* title;
        const char* caption;
        int hot;
    };
    // The hot position counts from 1 in the finished caption, bracket included: in "O~K~" the K is
    // the second letter, and the "<" before it makes that 3. A title without tildes gives 0.
    // Blanks around the title stay outside the brackets, and an empty title gives two blanks with
    // no brackets.
    const Case cases[] = {
        {"O~K~", "<OK>", 3}, {"~Y~es", "<Yes>", 2}, {"Esc", "<Esc>", 0}, {"  Help ", "  <Help> ", 0}, {"", "  ", 0},
    };
    for (const Case& c : cases) {
        // MakeCaption returns the position through this variable, so the caption has to be made
        // before the position is checked.
        uint8_t hot = 0;
        EXPECT_EQ(Button::MakeCaption(c.title, hot), c.caption) << c.title;
        EXPECT_EQ(hot, c.hot) << c.title;
    }
}

TEST_F(DialogControlsTest, OkButtonShowsOkInBracketsWithTheKUnderlined)
{
    Dialog* dialog = NewDialog();
    Button* ok = AddOKButton(*dialog);
    ASSERT_TRUE(TheDesktop->InsertWindow(Own(dialog)));
    EXPECT_EQ(Relative(*ok), Rect(123, 97, 181, 113));
    // The only control gets the focus on insertion. The caption colour read below depends on it,
    // so the test stops here if it isn't so.
    ASSERT_TRUE(ok->HasState(View::Selected));

    const Rect& b = ok->Bounds;
    // The button is 58 wide (181 - 123) and "<OK>" takes 4 cells of 8 pixels, 32 in all, so the
    // caption starts (58 - 32) / 2 = 13 pixels in.
    const int x = b.AX + (58 - 32) / 2;
    // With a height of 16 this is (16 - 14) / 2 + 1 = 2, less 1, which leaves 1.
    const int y = b.AY + 1; // (height - 14) div 2 + 1, less the 1 of the text position
    const int face = ok->GetColor(1);
    const int text = ok->GetColor(3); // the focused button's caption colour
    // The same text drawn by itself on the same face: the caption is exactly "<OK>".
    Gfx().SetFillStyle(Bgi::SolidFill, face);
    // The bar leaves a margin of bare face round the 32 x 12 block that is compared, which runs
    // from (404, 402) to (435, 413).
    Gfx().Bar(400, 400, 440, 420);
    DrawText(404, 402, "<OK>", text);
    for (int dy = 0; dy < 12; ++dy)
        for (int dx = 0; dx < 32; ++dx)
            ASSERT_EQ(Pixel(x + dx, y + dy), Pixel(404 + dx, 402 + dy)) << "caption pixel " << dx << "," << dy;
    // The underline: under the third character only, 12 rows below the text position.
    for (int dx = 0; dx < 32; ++dx) {
        // The K is the third cell and begins at column 16. The line covers 7 of its 8 columns, so
        // column 23 must already show the face again.
        const bool underK = dx >= 16 && dx <= 22;
        EXPECT_EQ(Pixel(x + dx, y + 12), underK ? text : face) << "underline column " << dx;
    }
}

TEST_F(DialogControlsTest, HotLetterFiresAButtonWhileAnotherControlHasTheFocus)
{
    struct Case {
        uint16_t key;
        uint16_t result;
    };
    const Case cases[] = {
        {'y', CmYes},
        {'N', CmNo},
        {EventDriver::AltCode('N'), CmNo},
        {EventDriver::AltCode('Y'), CmYes},
    };
    // Each key needs a dialog of its own, since the key ends the modal run.
    for (const Case& c : cases) {
        Dialog* dialog = NewDialog();
        dialog->Insert(Own(new Button(Rect(20, 80, 78, 96), "~Y~es", CmYes)));
        dialog->Insert(Own(new Button(Rect(90, 80, 148, 96), "~N~o", CmNo)));
        auto* box = new CheckBox(Rect(20, 30, 140, 46), "~B~eep");
        dialog->Insert(Own(box));
        // The check box is inserted last and so has the focus. Without this the test could pass
        // merely because a focused button took the key.
        ASSERT_EQ(dialog->Current, box);
        const uint64_t before = Clock.NowMs();
        // The key is queued before ExecView, which returns only once something has ended the
        // dialog.
        Root.Key(c.key);
        EXPECT_EQ(TheDesktop->ExecView(dialog), c.result) << std::hex << c.key;
        EXPECT_GE(Clock.NowMs() - before, 100u) << "the button is shown pressed for 100 ms";
        // The letter must reach the button without changing the focused check box on its way.
        EXPECT_FALSE(box->Checked);
        delete dialog;
    }
}

TEST_F(DialogControlsTest, PressReleasedOutsideTheButtonDoesNothing)
{
    Dialog* dialog = NewDialog();
    auto* button = new Button(Rect(20, 80, 78, 96), "~Y~es", CmYes);
    dialog->Insert(Own(button));
    // This second control takes the focus, so the button is pressed without having it beforehand.
    dialog->Insert(Own(new CheckBox(Rect(20, 30, 140, 46), "~B~eep")));
    ASSERT_TRUE(TheDesktop->InsertWindow(Own(dialog)));
    const Rect b = button->Bounds;
    std::vector<bool> raised;
    std::vector<PointerShape> pointers;
    // Root.Step places this look between two inputs, so it records the state in the middle of the
    // press. Looking after Root.Run would show only the final state.
    auto look = [&] {
        raised.push_back(button->HasState(View::Raised));
        pointers.push_back(Events().CurrentPointerShape());
    };
    Root.Press(b.AX + 5, b.AY + 5);
    Root.Step(look);
    Root.MoveMouse(b.BX + 20, b.AY + 5);
    Root.Step(look);
    Root.MoveMouse(b.AX + 6, b.AY + 6);
    Root.Step(look);
    Root.MoveMouse(b.BX + 20, b.BY + 20);
    Root.Release(b.BX + 20, b.BY + 20);
    Root.Run();
    // The button goes down on the press, comes up when the mouse leaves and goes down again when
    // it returns. The last move takes the mouse out once more before the release, so nothing may
    // fire.
    EXPECT_EQ(raised, (std::vector<bool>{false, true, false}));
    // The hand stays for as long as the button tracks the mouse, even at the second look, where
    // the mouse is outside. The arrow returns only after the release.
    EXPECT_EQ(pointers, std::vector<PointerShape>(3, PointerShape::Hand));
    EXPECT_EQ(Events().CurrentPointerShape(), PointerShape::Arrow);
    EXPECT_TRUE(button->HasState(View::Raised));
    EXPECT_TRUE(PostedCommands().empty());

    // The same button fires on a plain click, which shows that the empty command list above came
    // from releasing outside and not from a dead button.
    Root.Click(b.AX + 5, b.AY + 5);
    Root.Run();
    EXPECT_EQ(PostedCommands().front(), CmYes);
}

// A button that writes down how it is painted: pressed (true) or released (false).
class PaintLogButton : public Button {
public:
    using Button::Button;
    void DrawState(bool pressed) override
    {
        // The paint is noted and then passed on to Button, so the button still looks and behaves
        // like a real one.
        Paints.push_back(pressed);
        Button::DrawState(pressed);
    }
    std::vector<bool> Paints;
};

TEST_F(DialogControlsTest, PressTrackedOffTheButtonIsPaintedUpOnceAndNotAgainByTheOwner)
{
    Dialog* dialog = NewDialog();
    // A command of the program's: the non-modal dialog stays open when it fires.
    constexpr uint16_t CmInformation = 1001;
    auto* button = new PaintLogButton(Rect(20, 80, 78, 96), "~I~nfo", CmInformation);
    dialog->Insert(Own(button)); // the only control: it has the focus already
    ASSERT_TRUE(TheDesktop->InsertWindow(Own(dialog)));
    const Rect b = button->Bounds;
    // The expected paints are the whole sequence. A second false would mean that the button was
    // painted again after it had already come up.
    struct Case {
        const char* name;
        std::function<void()> input;
        std::vector<bool> paints;
        std::vector<uint16_t> posted;
    };
    const Case cases[] = {
        {"released outside after leaving",
         [&] {
             Root.Press(b.AX + 5, b.AY + 5);
             Root.MoveMouse(b.BX + 20, b.AY + 5);
             Root.Release(b.BX + 20, b.AY + 5);
         },
         {true, false},
         {}},
        {"released outside with no move before",
         [&] {
             Root.Press(b.AX + 5, b.AY + 5);
             Root.Release(b.BX + 20, b.BY + 20);
         },
         {true, false},
         {}},
        {"released inside", [&] { Root.Click(b.AX + 5, b.AY + 5); }, {true, false}, {CmInformation}},
    };
    for (const Case& c : cases) {
        // All cases share one open dialog, so the paints and commands left by its insertion or by
        // an earlier case have to go before the next input.
        button->Paints.clear();
        Root.Posted.clear();
        c.input();
        Root.Run();
        EXPECT_EQ(button->Paints, c.paints) << c.name;
        EXPECT_EQ(PostedCommands(), c.posted) << c.name;
        EXPECT_TRUE(button->HasState(View::Raised)) << c.name;
    }
}

TEST_F(DialogControlsTest, EnterFiresTheFocusedButtonAndDisabledButtonsIgnoreEverything)
{
    Dialog* dialog = NewDialog();
    auto* no = new Button(Rect(90, 80, 148, 96), "~N~o", CmNo);
    dialog->Insert(Own(no));
    auto* yes = new Button(Rect(20, 80, 78, 96), "~Y~es", CmYes);
    dialog->Insert(Own(yes));
    // Both buttons are in place and the later one, Yes, holds the focus. The hot letter and the
    // click go to the disabled No first and Enter comes last: had No reacted to either, ExecView
    // would have returned CmNo instead of CmYes.
    no->SetState(View::Disabled, true);
    Root.Key('n');
    Root.Click(no->Bounds.AX + 5, no->Bounds.AY + 5);
    Root.Key(KbEnter);
    EXPECT_EQ(TheDesktop->ExecView(dialog), CmYes);
    delete dialog;
}

// --- check boxes ------------------------------------------------------------------------

TEST_F(DialogControlsTest, CheckBoxTogglesBySpaceHotLetterAndClickAndDrawsItsCross)
{
    Dialog* dialog = NewDialog();
    auto* beep = new CheckBox(Rect(20, 30, 140, 46), "~B~eep");
    dialog->Insert(Own(beep));
    auto* other = new CheckBox(Rect(20, 50, 140, 66), "~F~ast");
    dialog->Insert(Own(other));
    ASSERT_TRUE(TheDesktop->InsertWindow(Own(dialog)));
    const Rect r = beep->Bounds.Grown(-1, -1);
    // Together with the shrinking by 1 above, the centre lies 16 pixels right of and 8 below the
    // corner of the control's bounds. The two strokes of the cross meet there, so a single pixel
    // tells checked from unchecked.
    const int cx = r.AX + 8 + 7, cy = r.AY + 7; // the centre of the box
    std::vector<bool> checked;
    std::vector<int> centre;
    auto look = [&] {
        checked.push_back(beep->Checked);
        centre.push_back(Pixel(cx, cy));
    };
    Root.Key('b'); // hot letter, the other box has the focus
    Root.Step(look);
    Root.Key(' '); // space toggles only the focused box
    Root.Step(look);
    Root.Click(cx, cy);
    Root.Step(look);
    Root.Key(' '); // now the focus is here
    Root.Step(look);
    Root.Run();
    // The hot letter checks Beep. The first space goes to Fast, which still has the focus, so Beep
    // stays checked. The click unchecks Beep and gives it the focus, and the last space checks it
    // again.
    EXPECT_EQ(checked, (std::vector<bool>{true, true, false, true}));
    const int mark = beep->GetColor(2), face = beep->GetColor(1);
    EXPECT_EQ(centre, (std::vector<int>{mark, mark, face, mark}));
    // Fast was toggled exactly once, by the first space.
    EXPECT_TRUE(other->Checked);
    EXPECT_EQ(dialog->Current, beep);
}

// --- radio buttons ----------------------------------------------------------------------

class RadioTest : public DialogControlsTest {
protected:
    // Four items at (20, 20) from the dialog's corner; the third cannot be chosen.
    RadioButtons* OpenRadio(uint32_t mask)
    {
        Box = NewDialog("Radio");
        Radio = new RadioButtons(Rect(20, 20, 140, 84));
        for (const char* item : {"~O~ne", "~T~wo", "T~h~ree", "~F~our"})
            Radio->AddItem(item);
        // Bit i enables item i, counted from 0: 0b1011 allows items 0, 1 and 3 and bars item 2.
        // The mask is set before the insertion so that the first drawing already greys the barred
        // items.
        Radio->EnableMask = mask;
        Box->Insert(Own(Radio));
        // An EXPECT is used because gtest's ASSERT macros return without a value and can't stand
        // in a function that returns one.
        EXPECT_TRUE(TheDesktop->InsertWindow(Own(Box)));
        return Radio;
    }

    // Queues each key followed by a look at the selection, then plays the whole script. The result
    // has one entry per key, including keys that changed nothing. The looks write to a local
    // vector by reference, so the script must have run before the function returns.
    std::vector<int> SelAfterKeys(std::initializer_list<uint16_t> keys)
    {
        std::vector<int> seen;
        for (uint16_t key : keys) {
            Root.Key(key);
            Root.Step([&] { seen.push_back(Radio->Sel); });
        }
        Root.Run();
        return seen;
    }

    // Both pointers only refer: the desktop owns the dialog and the dialog owns the radio buttons.
    Dialog* Box = nullptr;
    RadioButtons* Radio = nullptr;
};

TEST_F(RadioTest, UpAndDownSkipItemsThatCannotBeChosenAndStopAtTheEnds)
{
    OpenRadio(0b1011);
    // From item 0, Down goes to 1, then over the barred 2 to 3, and stays at 3. Up goes back over
    // 2 to 1, then to 0, and stays there without wrapping round.
    EXPECT_EQ(SelAfterKeys({KbDown, KbDown, KbDown, KbUp, KbUp, KbUp}), (std::vector<int>{1, 3, 3, 1, 0, 0}));
}

TEST_F(RadioTest, DownOnTheLastEnabledItemKeepsTheSelection)
{
    // Items 2 and 3 are barred, so Down from item 1 finds nothing further on and must neither wrap
    // to 0 nor land on a barred item.
    OpenRadio(0b0011);
    EXPECT_EQ(SelAfterKeys({KbDown, KbDown}), (std::vector<int>{1, 1}));
}

TEST_F(RadioTest, HotLettersChooseOnlyEnabledItemsAndDisabledItemsAreGreyed)
{
    OpenRadio(0b1011);
    // F chooses item 3. H belongs to the barred item 2, so the selection stays at 3. Alt-T chooses
    // item 1, since the hot letter of "Three" is its h and not its T.
    EXPECT_EQ(SelAfterKeys({'f', 'h', EventDriver::AltCode('T')}), (std::vector<int>{3, 3, 1}));
    // Rows are 16 pixels high, and the ring's centre lies 14 pixels right of the control's edge
    // and 7 below the top of its row. Adding 5 to x reaches the ring itself.
    const int ax = Radio->Bounds.AX, ay = Radio->Bounds.AY;
    // The ring's rightmost pixel: greyed for the item that cannot be chosen.
    EXPECT_EQ(Pixel(ax + 14 + 5, ay + 16 * 2 + 7), Radio->GetColor(11));
    EXPECT_EQ(Pixel(ax + 14 + 5, ay + 16 * 0 + 7), Radio->GetColor(2));
    // The dot of the chosen item only.
    EXPECT_EQ(Pixel(ax + 14, ay + 16 * 1 + 7), Radio->GetColor(2));
    // Item 3 was chosen for a while before item 1, so its centre must have been cleared back to
    // the face colour.
    EXPECT_EQ(Pixel(ax + 14, ay + 16 * 3 + 7), Radio->GetColor(1));
}

TEST_F(RadioTest, ArrowsNeedTheFocusUnlessTheOptionIsCleared)
{
    OpenRadio(0xF);
    auto* box = new CheckBox(Rect(150, 20, 270, 36), "~B~eep");
    // Inserting the check box takes the focus from the radio buttons, so the first Down leaves the
    // selection at 0.
    Box->Insert(Own(box));
    EXPECT_EQ(SelAfterKeys({KbDown}), (std::vector<int>{0}));
    // With the options cleared the same key, with the focus still elsewhere, moves the selection
    // from 0 to 1.
    Radio->RadioOptions = 0;
    EXPECT_EQ(SelAfterKeys({KbDown}), (std::vector<int>{1}));
}

TEST_F(RadioTest, ReleaseOnAnItemThatCannotBeChosenSettlesOnTheNearestOneBefore)
{
    // Only items 0 and 3 can be chosen.
    OpenRadio(0b1001);
    const int x = Radio->Bounds.AX + 30;
    // The middle of the third row: 16 * 2 + 8 = 40 pixels below the top.
    const int row2 = Radio->Bounds.AY + 16 * 2 + 8;
    Root.Press(x, Radio->Bounds.AY + 8);
    Root.MoveMouse(x, row2);
    Root.Step([&] { EXPECT_EQ(Radio->Sel, 2) << "followed while held"; });
    Root.Release(x, row2);
    Root.Run();
    // The search goes back from item 2, passes the barred item 1 and stops at 0. Item 3 is nearer,
    // but items before the released one come first.
    EXPECT_EQ(Radio->Sel, 0);
    // Nothing enabled before it: the nearest one after it.
    Radio->EnableMask = 0b1000;
    // The click is on item 1. Item 0 is barred now too, so nothing before it will do, and the
    // search goes forward past item 2 to 3.
    Root.Click(x, Radio->Bounds.AY + 16 + 8);
    Root.Run();
    EXPECT_EQ(Radio->Sel, 3);
}

// --- labels -----------------------------------------------------------------------------

TEST_F(DialogControlsTest, LabelHotLetterFocusesItsControl)
{
    Dialog* dialog = NewDialog();
    auto* first = new CheckBox(Rect(120, 30, 240, 46), "One");
    dialog->Insert(Own(first));
    // The label keeps a pointer to the control that its hot letter focuses; the dialog owns both.
    dialog->Insert(Own(new Label(Rect(20, 30, 100, 46), "~F~irst", first)));
    auto* second = new CheckBox(Rect(120, 50, 240, 66), "Two");
    dialog->Insert(Own(second));
    ASSERT_TRUE(TheDesktop->InsertWindow(Own(dialog)));
    // The focus must start on the other check box, or the final check would hold without the key
    // doing anything.
    ASSERT_EQ(dialog->Current, second);
    Root.Key(EventDriver::AltCode('F'));
    Root.Run();
    EXPECT_EQ(dialog->Current, first);
}

// --- the dialog window ------------------------------------------------------------------

TEST_F(DialogControlsTest, EscInAModalDialogPressesTheCloseIconFor100msAndCancels)
{
    WatchedClock clock;
    SetClock(&clock);
    Dialog* dialog = NewDialog();
    dialog->Insert(Own(new CheckBox(Rect(20, 30, 140, 46), "~B~eep")));
    // No pixel has the value -1, so the check also fails if the wait never happened.
    int topEdgeDuring = -1;
    // The icon is sunken only during the wait, and ExecView returns after it, so the pixel has to
    // be read from inside the delay.
    clock.DuringDelay = [&] {
        Rect icon;
        dialog->GetIconRect(Window::IconClose, icon);
        topEdgeDuring = Pixel(icon.AX + 6, icon.AY);
    };
    Root.Key(KbEsc);
    EXPECT_EQ(TheDesktop->ExecView(dialog), CmCancel);
    // Exactly one wait: the icon is pressed once, for 100 ms.
    EXPECT_EQ(clock.Delays, std::vector<uint32_t>{100});
    EXPECT_EQ(topEdgeDuring, dialog->GetColor(10)) << "the icon is sunken while Esc is held";
    delete dialog;
}

TEST_F(DialogControlsTest, EscDoesNothingInADialogWithoutCloseIcon)
{
    Dialog* dialog = NewDialog();
    // Assigning the flags leaves only Movable and so takes the close icon away.
    dialog->Flags = Window::Movable;
    dialog->Insert(Own(new CheckBox(Rect(20, 30, 140, 46), "~B~eep")));
    const uint64_t before = Clock.NowMs();
    Root.Key(KbEsc);
    // Something else has to end the dialog, or ExecView would go on waiting. CmNo is chosen
    // because Esc would give CmCancel, so the result shows which of the two ended it.
    Root.Post(Event::ForCommand(CmNo));
    EXPECT_EQ(TheDesktop->ExecView(dialog), CmNo) << "Esc did not end it";
    // No time has passed, so there was no 100 ms icon press either.
    EXPECT_EQ(Clock.NowMs(), before);
    delete dialog;
}

TEST_F(DialogControlsTest, EnterThatNoControlTakesEndsAModalDialogWithOK)
{
    Dialog* dialog = NewDialog();
    // A check box doesn't act on Enter, so the key is left to the dialog itself. A focused button
    // would have fired its own command instead.
    dialog->Insert(Own(new CheckBox(Rect(20, 30, 140, 46), "~B~eep")));
    Root.Key(KbEnter);
    EXPECT_EQ(TheDesktop->ExecView(dialog), CmOK);
    delete dialog;
}

// A dialog that remembers what the desktop handed to StoreData and its destruction.
class RecordingDialog : public Dialog {
public:
    // The dialog writes into its creator's variables and not into itself, because the test looks
    // at them after the dialog is gone. They have to outlive it.
    RecordingDialog(std::vector<int>& stored, bool& destroyed)
        : Dialog(Rect(0, 0, 300, 120), "Recording"), stored_(stored), destroyed_(destroyed)
    {
    }
    ~RecordingDialog() override { destroyed_ = true; }
    void StoreData(uint16_t command) override { stored_.push_back(command); }

private:
    std::vector<int>& stored_;
    bool& destroyed_;
};

TEST_F(DialogControlsTest, NonModalDialogEndsThroughTheDesktopWithItsEndState)
{
    struct Case {
        std::function<void(TestRoot&)> input;
        int endState;
    };
    // The end state is the command that ended the dialog. Enter again counts as CmOK, but Esc
    // closes the window without setting an end state, so StoreData gets 0 here and not the
    // CmCancel of a modal run.
    const Case cases[] = {
        {[](TestRoot& root) { root.Post(Event::ForCommand(CmOK)); }, CmOK},
        {[](TestRoot& root) { root.Key(KbEnter); }, CmOK},
        {[](TestRoot& root) { root.Post(Event::ForCommand(CmYes)); }, CmYes},
        {[](TestRoot& root) { root.Key(KbEsc); }, 0}, // closed by the close command
    };
    for (const Case& c : cases) {
        std::vector<int> stored;
        bool destroyed = false;
        auto* dialog = new RecordingDialog(stored, destroyed);
        dialog->Insert(Own(new CheckBox(Rect(20, 30, 140, 46), "~B~eep")));
        // From here the desktop owns the dialog and destroys it during Root.Run, so the pointer
        // must not be used after that.
        ASSERT_TRUE(TheDesktop->InsertWindow(Own(dialog)));
        c.input(Root);
        Root.Run();
        // StoreData is called exactly once, before the destruction; a second call would add an
        // entry.
        EXPECT_EQ(stored, std::vector<int>{c.endState});
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(TheDesktop->WindowCount(), 0);
    }
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
