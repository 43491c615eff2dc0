// A headless run through the controls as a user meets them: a dialog with every
// control, a question over it, a progress window and a wait notice, with toolbar
// buttons above. Screenshots go to controls-scenario-*.png for a human to look at;
// the assertions pin what the pictures must show.
#include "tests/support/ControlsFixture.h"
#include "tests/support/Own.h"

#include "kit/Button.h"
#include "kit/CheckBox.h"
#include "kit/InputLine.h"
#include "kit/Label.h"
#include "kit/RadioButtons.h"
#include "kit/ScaledText.h"
#include "kit/StaticText.h"
#include "services/IconButton.h"
#include "services/MessageBox.h"
#include "services/WaitWindow.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

class ScenarioTest : public ControlsTest {
protected:
    void PaintScreen()
    {
        // The application's background and a toolbar row.
        Gfx().SetFillStyle(Bgi::SolidFill, GraphicsAppColours[1]);
        Gfx().Bar(0, 0, 639, 479);
        const char* names[] = {"OPEN_BIN", "SAVE_BIN", "SHOW_BUF", "EDIT_BUF", "FILL_BUF", "7400_OP", "COM"};
        int x = 4;
        for (const char* name : names) {
            auto* button = new IconButton(Rect(x, 23, x + 31, 54), name, 1001);
            Root.Insert(Own(button));
            button->Show();
            button->DrawParts(View::DmAll);
            Toolbar.push_back(button);
            x += 34;
        }
        Toolbar[4]->SetState(View::Disabled, true);
    }

    // A settings-like dialog holding one of each control.
    Dialog* BuildDialog()
    {
        auto* dialog = new Dialog(Rect(0, 0, 400, 250), "Every control");
        dialog->Insert(Own(new ScaledText(Rect(20, 22, 200, 50), "VEL 52", 2, 2)));
        auto* name = new InputLine(Rect(120, 56, 260, 72), 20);
        name->SetData("BUFFER.BIN");
        auto* address = new InputLine(Rect(290, 56, 370, 72), 4);
        address->SetData("1FFF");
        address->SetState(View::Disabled, true);
        auto* radio = new RadioButtons(Rect(20, 100, 160, 164));
        for (const char* item : {"~1~. bit", "1. a ~2~. bit", "~A~ll bits", "~N~one"})
            radio->AddItem(item);
        radio->EnableMask = 0b1011;
        radio->Sel = 1;
        auto* faster = new CheckBox(Rect(190, 100, 370, 116), "Mouse ~f~aster");
        faster->Checked = true;
        auto* keep = new CheckBox(Rect(190, 124, 370, 140), "~K~eep masks");
        auto* off = new CheckBox(Rect(190, 148, 370, 164), "~D~isabled one");
        off->SetState(View::Disabled, true);
        auto* cancel = new Button(Rect(240, 215, 298, 231), "~C~ancel", CmCancel);
        auto* help = new Button(Rect(310, 215, 368, 231), "~H~elp", CmHelp);
        help->SetState(View::Disabled, true);
        dialog->Insert(Own(new Label(Rect(20, 56, 110, 72), "~F~ile name", name)));
        dialog->Insert(Own(new StaticText(Rect(20, 80, 300, 96), "A plain static text, no hot letter.")));
        for (View* view : std::initializer_list<View*>{address, radio, faster, keep, off, cancel, help})
            dialog->Insert(Own(view));
        AddOKButton(*dialog);
        dialog->Insert(Own(name)); // last: it has the focus
        Name = name;
        Radio = radio;
        return dialog;
    }

    std::vector<IconButton*> Toolbar;
    InputLine* Name = nullptr;
    RadioButtons* Radio = nullptr;
};

TEST_F(ScenarioTest, DialogMessageBoxProgressAndNotice)
{
    PaintScreen();
    const std::vector<uint8_t> desktopOnly = ScreenPixels();
    Dialog* dialog = BuildDialog();
    ASSERT_TRUE(TheDesktop->InsertWindow(Own(dialog)));
    ShotAs("scenario-1-dialog");
    ZoomShot("scenario-1-zoom-top",
             dialog->Bounds.Grown(1, 1).Moved(0, 0) =
                 Rect(dialog->Bounds.AX - 1, dialog->Bounds.AY - 1, dialog->Bounds.AX + 260, dialog->Bounds.AY + 100));
    ZoomShot("scenario-1-zoom-bottom",
             Rect(dialog->Bounds.AX + 10, dialog->Bounds.AY + 95, dialog->Bounds.BX + 2, dialog->Bounds.BY + 2));
    // The focused field shows its marked text in the selected colour and its brackets.
    EXPECT_EQ(Pixel(Name->Bounds.AX + 2, Name->Bounds.AY + 8), Name->GetColor(2));

    // The user tabs away and picks "None" ("All bits" cannot be chosen).
    Root.Key(KbTab);
    Root.Step([&] { ShotAs("scenario-2-tabbed"); });
    Root.Key(EventDriver::AltCode('A'));
    Root.Key(EventDriver::AltCode('N'));
    Root.Run();
    EXPECT_EQ(Radio->Sel, 3);

    // A question over the dialog.
    std::vector<uint8_t> withBox;
    Root.Step([&] {
        ShotAs("scenario-3-message");
        ZoomShot("scenario-3-zoom", ::TopView->Bounds.Grown(2, 2));
        withBox = ScreenPixels();
    });
    Root.Key(KbEnter);
    const std::vector<uint8_t> beforeBox = ScreenPixels();
    EXPECT_EQ(MessageBox("File exists.\rOverwrite ? ", MfWarningYesNo), CmYes);
    EXPECT_NE(withBox, beforeBox);
    EXPECT_EQ(ScreenPixels(), beforeBox);

    // A long operation.
    OpenProgress("Programming (Esc)");
    SetProgress(35);
    SetProgress(60);
    ShotAs("scenario-4-progress");
    ZoomShot("scenario-4-zoom", CurrentProgress()->Bounds.Grown(2, 2));
    CloseProgress();
    OpenWaitNotice("Checking Intel HEX file\rformat.");
    ShotAs("scenario-5-notice");
    CloseWaitNotice();
    EXPECT_EQ(ScreenPixels(), beforeBox);

    TheDesktop->CloseTop();
    EXPECT_EQ(ScreenPixels(), desktopOnly);
    for (IconButton* button : Toolbar)
        delete button;
}

// The class tables of a colour scheme, as the application fills them at start.
void ApplyScheme(uint8_t scheme)
{
    ColourScheme = scheme;
    for (int row = FirstPaletteRow; row <= LastPaletteRow; ++row) {
        if (ColourTable* table = ClassColours(row))
            *table = LoadColourTable(row, scheme);
    }
}

TEST_F(ScenarioTest, EveryControlInTheMonochromeAndGreySchemes)
{
    for (uint8_t scheme : {SchemeMonochrome, SchemeGrey}) {
        ApplyScheme(scheme);
        PaintScreen();
        Dialog* dialog = BuildDialog();
        Root.Step([&] { ShotAs(std::string("scenario-scheme-") + char('0' + scheme)); });
        Root.Key(KbEsc);
        EXPECT_EQ(TheDesktop->ExecView(dialog), CmCancel);
        delete dialog;
        for (IconButton* button : Toolbar)
            delete button;
        Toolbar.clear();
    }
    ResetClassColours();
}

TEST_F(ScenarioTest, InputBox)
{
    PaintScreen();
    auto* input = new InputDialog(4, "Value :\r (hex)");
    input->Line->SetData("FF");
    input->Line->AllowOnly("0123456789ABCDEFabcdef");
    input->Line->LineOptions |= InputLine::UpperCaseLetters;
    Root.Key(KbEnd);
    Root.Key('c');
    Root.Step([&] { ShotAs("scenario-6-input"); });
    Root.Key(KbEnter);
    EXPECT_EQ(TheDesktop->ExecView(input), CmOK);
    EXPECT_EQ(input->Line->Data, "FFC");
    delete input;
    for (IconButton* button : Toolbar)
        delete button;
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
