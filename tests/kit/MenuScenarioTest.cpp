// A short session on a screen laid out like the program's: the menu bar with a
// pull-down and a submenu opened by keys and mouse, the status line following the
// focus, and a window with a list and its scroll bar. Screenshots after each step
// (menus-scenario-*.png in the tests' directory) are for a human to look at; the
// checks pin what the session must keep.
#include "tests/kit/MenusFixture.h"
#include "tests/support/Own.h"

#include "kit/ListViewer.h"
#include "kit/ScrollBar.h"
#include "kit/StatusLine.h"
#include "kit/Window.h"

#include <map>
#include <memory>
#include <string>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

void MenuShot(const std::string& name)
{
    WritePng(Gfx().Screen(), "menus-" + name + ".png");
}

// A part of the screen enlarged, for looking at single pixels.
void ShotEnlarged(const std::string& name, const Rect& area, int scale)
{
    Framebuffer out;
    out.Resize(area.Width() * scale, area.Height() * scale);
    for (int y = 0; y < out.Height; ++y)
        for (int x = 0; x < out.Width; ++x)
            out.Pixels[static_cast<size_t>(y) * out.Width + x] =
                Gfx().Screen().At(area.AX + x / scale, area.AY + y / scale);
    WritePng(out, "menus-" + name + ".png");
}

class Hints : public StatusLine {
public:
    Hints() : StatusLine(Rect(3, 460, 636, 476)) {}
    std::string Hint(uint16_t context) override
    {
        static const std::map<uint16_t, std::string> table = {
            {10100, "Type of processor inserted in programmer."},
            {10002, "Read processor into buffer."},
        };
        const auto found = table.find(context);
        return "<F1-help> " + (found == table.end() ? std::string() : found->second);
    }
};

class MenuScenarioTest : public MenusTest {
protected:
    void SetUp() override
    {
        MenusTest::SetUp();
        // The application's picture: a frame and the background bar.
        Graphics& g = Gfx();
        g.ClearDevice();
        g.SetColor(15);
        g.Rectangle(1, 1, 638, 478);
        g.SetFillStyle(Bgi::SolidFill, GraphicsAppColours[1]);
        g.Bar(2, 2, 637, 477);
        Line = new Hints();
        Root.Insert(Own(Line));
        BuildAppMenus();
        Line->DrawParts(View::DmAll);
    }

    Hints* Line = nullptr; // owned by the root
};

} // namespace

TEST_F(MenuScenarioTest, MenusOverAWindowWithAListAndItsScrollBar)
{
    // A window with the processor types and a scroll bar beside them.
    auto* window = new Window(Rect(150, 120, 450, 330), "Processor type");
    window->HelpCtx = 10100;
    auto* list = new ListViewer(Rect(20, 30, 250, 30 + 16 * 9), 9);
    auto types = std::make_unique<TextCollection>();
    for (const char* name : {"AT89C1051", "AT89C2051", "AT89C51", "AT89C52", "AT89LV51", "AT89LV52"})
        types->Add(name);
    for (int i = 1; i <= 14; ++i)
        types->Add("Spare type " + std::to_string(i));
    list->SetList(std::move(types));
    auto* bar = new ScrollBar(Rect(253, 30, 261, 30 + 16 * 9), 1, 20);
    bar->SetValue(20);
    window->Insert(Own(list));
    window->Insert(Own(bar));
    window->SetCurrent(list, SelectMode::Normal);
    Root.Insert(Own(window));
    window->Show();
    Line->Update();
    EXPECT_EQ(Line->Text, "<F1-help> Type of processor inserted in programmer.");
    MenuShot("scenario-1-idle");
    ShotEnlarged("scenario-1-bar", Rect(0, 0, 140, 24), 8);

    // Keys move the list; the scroll bar follows as its owner would make it.
    for (uint16_t key : {KbDown, KbDown, KbDown, KbPgDn, KbDown})
        Root.Key(key);
    Root.Run();
    bar->SetValueAndShow(20 - list->TopItem);
    EXPECT_EQ(list->Focused, 9);
    EXPECT_EQ(list->TopItem, 1);
    MenuShot("scenario-2-list");
    ShotEnlarged("scenario-2-scroll-bar",
                 Rect(bar->Bounds.AX - 12, bar->Bounds.AY - 4, bar->Bounds.BX + 12, bar->Bounds.BY + 4), 6);
    ShotEnlarged("scenario-2-status-line", Rect(0, 454, 160, 480), 6);
    const auto scrolled = ScreenPixels();

    // F10, then Enter: the File pull-down; Enter again: Open beside it.
    Bar->DisableCommand(CmDosShell);
    Root.Post(Event::ForCommand(CmMenu));
    Root.Key(KbEnter);
    Root.Step([&] {
        MenuShot("scenario-3-file");
        ShotEnlarged("scenario-3-file-enlarged", Rect(0, 0, 130, 125), 6);
        EXPECT_EQ(Pixel(FileBox->Bounds.AX - 1, FileBox->Bounds.AY + 20), MenuColours[2]) << "the box frame";
        Rect lit;
        Bar->ItemRect(0, lit);
        EXPECT_EQ(Pixel(lit.AX + 2, lit.AY + 2), MenuColours[11]) << "the bar item stays lit";
        Line->Update();
        EXPECT_EQ(Line->Text, "<F1-help> ") << "menu entries carry no help context";
    });
    Root.Key(KbEnter);
    Root.Key(KbDown);
    Root.Step([&] {
        MenuShot("scenario-4-open");
        ShotEnlarged("scenario-4-open-enlarged", Rect(0, 15, 150, 95), 6);
        Rect item;
        OpenBox->ItemRect(1, item);
        EXPECT_EQ(Pixel(item.AX + 1, item.AY + 1), MenuColours[11]) << "Hexadecimal is highlighted";
    });
    // Over to the Buffer menu with the mouse, then away from every menu.
    Root.Click(70, 10);
    Root.Step([&] { MenuShot("scenario-5-buffer"); });
    Root.Click(600, 200);
    RunApp();
    EXPECT_FALSE(Bar->Active);
    Line->Update();
    EXPECT_EQ(Line->Text, "<F1-help> Type of processor inserted in programmer.");
    EXPECT_EQ(ScreenPixels(), scrolled) << "every pixel under the menus came back";

    window->Hide();
    MenuShot("scenario-6-closed");
}

} // namespace VEL52_UNIT
} // namespace
