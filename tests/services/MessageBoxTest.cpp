// The message box (title, buttons and their focus for every layout, the three lines,
// the pointer) and the input box (geometry, the validator), and the two helpers that
// build other dialogs.
#include "tests/support/ControlsFixture.h"

#include "kit/Button.h"
#include "kit/CheckBox.h"
#include "kit/InputLine.h"
#include "kit/StaticText.h"
#include "services/MessageBox.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// What a message box showed while it ran.
struct SeenBox {
    std::string Title;
    // As the dialog has it; the tests use its width and height and not its place on the screen.
    Rect Bounds;
    std::vector<std::string> Captions; // buttons left to right
    std::vector<Rect> ButtonRects;     // relative to the box
    // Stays empty when no button has the focus, as in a box without buttons.
    std::string Focused;               // caption of the focused button
    // Top to bottom, with lines that have no text included, so the index is the row.
    std::vector<std::string> Lines;
    std::vector<Rect> LineRects;
};

// Tests of boxes that run to their end. The script is queued before the box opens, and what the
// box looked like is copied into a SeenBox, since its views are gone afterwards.
class MessageBoxTest : public ControlsTest {
protected:
    // Runs MessageBox; the first step of the script looks at the box, then `keys` go in.
    uint16_t Show(const std::string& text, uint16_t flags, std::initializer_list<uint16_t> keys, SeenBox& seen)
    {
        // Must go in ahead of the keys, or the box could close unseen. `seen` is filled by
        // appending, so two runs with the same SeenBox leave both sets of buttons and lines in it.
        Root.Step([&] {
            auto* box = dynamic_cast<Dialog*>(::TopView);
            ASSERT_NE(box, nullptr);
            seen.Title = box->Title;
            seen.Bounds = box->Bounds;
            std::vector<Button*> buttons = ChildrenOf<Button>(*box);
            // Sorted by left edge so that the captions can be compared with what the user reads,
            // whatever order the child views are kept in.
            std::sort(buttons.begin(), buttons.end(), [](Button* a, Button* b) { return a->Bounds.AX < b->Bounds.AX; });
            for (Button* b : buttons) {
                seen.Captions.push_back(b->Caption);
                seen.ButtonRects.push_back(Relative(*b));
                // Compares with the box's current view, so at most one caption is taken.
                if (b == box->Current)
                    seen.Focused = b->Caption;
            }
            std::vector<StaticText*> texts = ChildrenOf<StaticText>(*box);
            std::reverse(texts.begin(), texts.end()); // in the order of insertion
            for (StaticText* t : texts) {
                seen.Lines.push_back(t->Text);
                seen.LineRects.push_back(Relative(*t));
            }
        });
        for (uint16_t key : keys)
            Root.Key(key);
        return MessageBox(text, flags);
    }
};

// Covers the size of the box, the place and focus of its two buttons, and its three answers. The
// buttons are 58 wide and start 70 apart: 65 to 123 and 135 to 193.
TEST_F(MessageBoxTest, ConfirmationHasYesAndNoWithTheFocusOnYes)
{
    SeenBox seen;
    EXPECT_EQ(Show("Are you sure to exit ?", MfConfirmYesNo, {KbEnter}, seen), CmYes);
    EXPECT_EQ(seen.Title, "Confirm");
    EXPECT_EQ(seen.Bounds.Width(), 260);
    EXPECT_EQ(seen.Bounds.Height(), 100);
    EXPECT_EQ(seen.Captions, (std::vector<std::string>{"<Yes>", "<No>"}));
    EXPECT_EQ(seen.ButtonRects, (std::vector<Rect>{Rect(65, 77, 123, 93), Rect(135, 77, 193, 93)}));
    EXPECT_EQ(seen.Focused, "<Yes>");
    EXPECT_EQ(TheDesktop->Count(), 0) << "the box is gone";

    // A second holder, so the first stays as it was checked. It collects two runs and is not
    // compared with anything.
    SeenBox again;
    // Esc gives CmCancel although the box has no such button, so a caller that takes every answer
    // but CmNo for a yes would go ahead on Esc.
    EXPECT_EQ(Show("Are you sure to exit ?", MfConfirmYesNo, {KbEsc}, again), CmCancel);
    EXPECT_EQ(Show("Are you sure to exit ?", MfConfirmYesNo, {'n'}, again), CmNo);
}

TEST_F(MessageBoxTest, InformationHasOneOKButtonInTheMiddle)
{
    SeenBox seen;
    EXPECT_EQ(Show("Processor erased.", MfInformationOK, {KbEnter}, seen), CmOK);
    EXPECT_EQ(seen.Title, "Information");
    EXPECT_EQ(seen.Captions, std::vector<std::string>{"<OK>"});
    // The button is 58 wide in a box of 260, so 98 lies three pixels left of the exact middle,
    // 101.
    EXPECT_EQ(seen.ButtonRects, std::vector<Rect>{Rect(98, 77, 156, 93)});
    EXPECT_EQ(seen.Focused, "<OK>");
}

// The two lowest bits choose the title, and 0x0100, 0x0200, 0x0400 and 0x0800 add Yes, No, OK and
// Cancel from left to right. 0x0B02 is 0x0800 + 0x0200 + 0x0100 + 2: an "Information" box with
// Yes, No and Cancel.
TEST_F(MessageBoxTest, ButtonsAreLaidOutByTheirNumberInBitOrder)
{
    struct Case {
        uint16_t flags;
        const char* title;
        std::vector<std::string> captions;
        // Left edges, which depend only on how many buttons there are. Up to three stand 70 apart,
        // four only 62, so that the last one ends at 194 + 58 = 252.
        std::vector<int> xs;
    };
    const Case cases[] = {
        {0x0300, "Warning", {"<Yes>", "<No>"}, {65, 135}},
        {0x0301, "Error", {"<Yes>", "<No>"}, {65, 135}},
        {0x0400, "Warning", {"<OK>"}, {98}},
        {0x0401, "Error", {"<OK>"}, {98}},
        {0x0C00, "Warning", {"<OK>", "<Canc>"}, {65, 135}},
        {0x0B02, "Information", {"<Yes>", "<No>", "<Canc>"}, {30, 100, 170}},
        {0x0F03, "Confirm", {"<Yes>", "<No>", "<OK>", "<Canc>"}, {8, 70, 132, 194}},
        {0x70F3, "Confirm", {}, {}}, // other bits are ignored
    };
    for (const Case& c : cases) {
        SeenBox seen;
        // Esc closes each layout, the one without buttons too, so the loop cannot hang on it. The
        // answer does not matter here.
        Show("Text", c.flags, {KbEsc}, seen);
        EXPECT_EQ(seen.Title, c.title) << std::hex << c.flags;
        EXPECT_EQ(seen.Captions, c.captions) << std::hex << c.flags;
        std::vector<int> xs;
        for (const Rect& r : seen.ButtonRects) {
            xs.push_back(r.AX);
            EXPECT_EQ(r.AY, 77);
            EXPECT_LE(r.BX, 258) << "inside the box";
        }
        EXPECT_EQ(xs, c.xs) << std::hex << c.flags;
        // front() of an empty list is undefined, and a box without buttons has no focused caption
        // to compare.
        if (!c.captions.empty()) {
            EXPECT_EQ(seen.Focused, c.captions.front()) << std::hex << c.flags;
        }
    }
}

TEST_F(MessageBoxTest, TextShowsAtMostThreeLinesOfAtMost31Characters)
{
    const std::string forty = "0123456789012345678901234567890123456789";
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // Lines end at \r. The fourth and fifth are dropped, two \r in a row keep an empty line
    // between them, and a line of 40 characters is cut to 31 rather than wrapped.
    const Case cases[] = {
        {"One line", {"One line", "", ""}},
        {"First\rSecond", {"First", "Second", ""}},
        {"1\r2\r3\r4\r5", {"1", "2", "3"}},
        {forty + "\r\r" + forty, {forty.substr(0, 31), "", forty.substr(0, 31)}},
    };
    for (const Case& c : cases) {
        SeenBox seen;
        Show(c.text, MfWarningOK, {KbEnter}, seen);
        EXPECT_EQ(seen.Lines, c.lines);
        // An ASSERT because the loop indexes the list. Rows without text must be there as views of
        // their own.
        ASSERT_EQ(seen.LineRects.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            // Eight pixels a character: "One line" is 64 wide, Rect(10, 21, 74, 37), and the next
            // row starts 15 lower. A full line of 31 ends at 10 + 248 = 258, still inside the box
            // of 260; an empty one has no width.
            const int width = 8 * static_cast<int>(c.lines[k].size());
            EXPECT_EQ(seen.LineRects[k], Rect(10, 21 + 15 * k, 10 + width, 37 + 15 * k));
        }
    }
}

TEST_F(MessageBoxTest, PointerIsTheArrowInTheBoxAndComesBackAfterwards)
{
    SetMousePointer(PointerShape::Hourglass);
    // Starts as a shape that is neither of the two expected, so a step that did not run cannot
    // pass.
    PointerShape during = PointerShape::FourWay;
    Root.Step([&] { during = Events().CurrentPointerShape(); });
    Root.Key(KbEnter);
    MessageBox("Insufficient RAM.", MfWarningOK);
    EXPECT_EQ(during, PointerShape::Arrow);
    EXPECT_EQ(Events().CurrentPointerShape(), PointerShape::Hourglass);
}

TEST_F(MessageBoxTest, BoxPutsTheScreenBackWhenItCloses)
{
    PaintPattern();
    const std::vector<uint8_t> before = ScreenPixels();
    std::vector<uint8_t> during;
    Root.Step([&] { during = ScreenPixels(); });
    Root.Key(KbEnter);
    MessageBox("Lock bits set.", MfInformationOK);
    // Without this check the comparison below would also hold if the box had painted nothing.
    EXPECT_NE(during, before);
    EXPECT_EQ(ScreenPixels(), before);
}

// --- the input box ----------------------------------------------------------------------

TEST_F(MessageBoxTest, InputBoxForFourCharactersPlacesFieldUnitAndOK)
{
    // The prompt is split at \r: the first part becomes the label above the field, the second the
    // unit to its right. The dialog is not on the desktop yet, so the layout can be checked before
    // it runs.
    auto* dialog = new InputDialog(4, "Value :\r (hex)");
    EXPECT_EQ(dialog->Title, "Input :");
    EXPECT_EQ(dialog->Bounds.Width(), 260);
    EXPECT_EQ(dialog->Bounds.Height(), 100);
    EXPECT_EQ(Relative(*dialog->Line), Rect(10, 50, 71, 66));
    EXPECT_EQ(dialog->Line->MaxLen, 4);
    EXPECT_EQ(dialog->Current, dialog->Line) << "the field has the focus";
    std::vector<StaticText*> texts = ChildrenOf<StaticText>(*dialog);
    // The views come last inserted first, so the unit is at 0 and the label at 1. Their widths
    // follow the text at eight pixels a character: 48 for " (hex)" and 56 for "Value :".
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->Text, " (hex)");
    EXPECT_EQ(Relative(*texts[0]), Rect(71, 50, 71 + 12 + 48, 66));
    EXPECT_EQ(texts[1]->Text, "Value :");
    EXPECT_EQ(Relative(*texts[1]), Rect(10, 27, 12 + 56, 43));
    std::vector<Button*> buttons = ChildrenOf<Button>(*dialog);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(Relative(*buttons[0]), Rect(103, 77, 161, 93));
    EXPECT_EQ(buttons[0]->Command, CmOK);

    // The first key typed replaces the whole default text: after 'a' and 'b' the field holds "ab"
    // and not "1FFFab".
    dialog->Line->SetData("1FFF");
    dialog->Line->AllowOnly("0123456789ABCDEFabcdef");
    Root.Key('a');
    Root.Key('b');
    Root.Key(KbEnter);
    EXPECT_EQ(TheDesktop->ExecView(dialog), CmOK);
    std::string text;
    // ExecView has returned but the dialog still exists, so its field can be read. The test
    // deletes it afterwards.
    dialog->Line->GetData(text);
    EXPECT_EQ(text, "ab");
    delete dialog;
}

// Runs the same dialog twice. First "1" is refused on Enter and Esc leaves the box, then a second
// digit makes the text acceptable.
TEST_F(MessageBoxTest, InputBoxStaysOpenWhileTheValidatorRefusesAndCancelAlwaysCloses)
{
    auto* dialog = new InputDialog(4, "At address :\r (hex)");
    int asked = 0;
    dialog->Line->Validator = std::make_unique<FunctionValidator>([&](const std::string& text) {
        // Counts the calls, which is how the test knows that Esc did not ask. The counter is
        // captured by reference and outlives the dialog.
        ++asked;
        return text.size() == 2;
    });
    Root.Key('1');
    Root.Key(KbEnter); // refused: the box stays
    // Stands between the refused Enter and Esc in the queue, so it sees the box at the moment it
    // should still be open.
    Root.Step([&] { EXPECT_EQ(::TopView, dialog); });
    Root.Key(KbEsc);
    EXPECT_EQ(TheDesktop->ExecView(dialog), CmCancel);
    EXPECT_EQ(asked, 1) << "Cancel is not validated";

    // The "1" of the first run is still in the field. End moves behind it so that '2' is added,
    // giving "12", instead of replacing it.
    Root.Key(KbEnd);
    Root.Key('2');
    Root.Key(KbEnter);
    EXPECT_EQ(TheDesktop->ExecView(dialog), CmOK);
    EXPECT_EQ(asked, 2);
    delete dialog;
}

TEST_F(MessageBoxTest, InputBoxForALongTextKeepsItsFieldInsideTheBox)
{
    auto* dialog = new InputDialog(80, "Name :");
    // The box is 260 wide, so a right edge of 250 leaves the same margin of 10 as on the left,
    // however long the text may be.
    EXPECT_EQ(Relative(*dialog->Line).BX, 250);
    EXPECT_EQ(dialog->Line->MaxLen, 80) << "the field scrolls instead of cutting the length";
    delete dialog;
}

// --- helpers for other dialogs ------------------------------------------------------------

TEST_F(MessageBoxTest, StaticTextAndCheckBoxHelpersSizeTheViewsByTheirText)
{
    // Lives on the stack and is never run; the helpers put their views into it directly.
    Dialog dialog(Rect(0, 0, 300, 150), "Preferences");
    StaticText* text = AddStaticText(dialog, 20, 30, "Port :");
    CheckBox* box = AddCheckBox(dialog, 20, 50, "Mouse ~f~aster");
    // Eight pixels a character plus a fixed extra: 6 * 8 + 8 for the text, 12 * 8 + 40 for the
    // check box. The ~ marks are not counted.
    EXPECT_EQ(Relative(*text), Rect(20, 30, 20 + 48 + 8, 46));
    EXPECT_EQ(Relative(*box), Rect(20, 50, 20 + 96 + 40, 66));
    EXPECT_EQ(box->Caption, "Mouse faster");
    // The hot letter's place counts from 1: 'f' is the seventh character of "Mouse faster".
    EXPECT_EQ(box->Hot, 7);
    // The static text was added first but does not take the focus.
    EXPECT_EQ(dialog.Current, box);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
