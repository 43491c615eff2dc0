// Icon buttons (the picture of the colour scheme, the plain face when disabled,
// pressing, and windows covering them) and the animated icon's frames on idle events.
#include "tests/support/ControlsFixture.h"
#include "tests/support/Own.h"

#include "services/AnimatedIcon.h"
#include "services/IconButton.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

constexpr uint16_t CmReadWrite = 1012;

class IconTest : public ControlsTest {
protected:
    // A toolbar button of the application (here the root) at the first toolbar place.
    IconButton* AddButton(const std::string& name, uint16_t command, int x = 4)
    {
        auto* button = new IconButton(Rect(x, 23, x + 31, 54), name, command);
        Root.Insert(Own(button));
        button->Show();
        button->DrawParts(View::DmAll);
        return button;
    }

    // The 32 x 32 block at (x, y) as it is on the screen (or its top-left part).
    static std::vector<uint8_t> Block(int x, int y, int side = 32)
    {
        std::vector<uint8_t> block;
        for (int dy = 0; dy < side; ++dy)
            for (int dx = 0; dx < side; ++dx)
                block.push_back(Pixel(x + dx, y + dy));
        return block;
    }

    // What an icon of the resource file looks like in a colour scheme.
    static std::vector<uint8_t> Picture(const std::string& name, int scheme, int side = 32)
    {
        auto icon = GetResourceAs<IconImages>("ic" + name);
        EXPECT_NE(icon, nullptr) << name;
        if (!icon)
            return {};
        Gfx().PutImage(600, 440, icon->Image(scheme), Bgi::CopyPut);
        return Block(600, 440, side);
    }
};

TEST_F(IconTest, ButtonDrawsThePictureOfTheColourSchemeInARaisedBevel)
{
    for (uint8_t scheme : {SchemeGrey, SchemeColour}) {
        ColourScheme = scheme;
        IconButton* button = AddButton("7400_OP", CmReadWrite);
        ASSERT_NE(button->Icon, nullptr);
        const std::vector<uint8_t> shown = Block(4, 23);
        EXPECT_EQ(shown, Picture("7400_OP", scheme));
        if (scheme == SchemeGrey) {
            EXPECT_EQ(ColoursIn(4, 23, 35, 54), (std::set<int>{0, 7, 8, 15}));
        }
        // The bevel one pixel outside the bounds: light top and left, dark bottom and right.
        EXPECT_EQ(Pixel(10, 22), button->GetColor(9));
        EXPECT_EQ(Pixel(3, 30), button->GetColor(9));
        EXPECT_EQ(Pixel(10, 55), button->GetColor(10));
        EXPECT_EQ(Pixel(36, 30), button->GetColor(10));
        delete button;
    }
    EXPECT_NE(Picture("7400_OP", SchemeGrey), Picture("7400_OP", SchemeColour));
}

TEST_F(IconTest, DisabledButtonShowsAPlainFaceAndIgnoresClicks)
{
    IconButton* button = AddButton("COM", 1020);
    button->SetState(View::Disabled, true);
    EXPECT_EQ(ColoursIn(4, 23, 35, 54), std::set<int>{button->GetColor(1)});
    EXPECT_EQ(Pixel(10, 22), button->GetColor(9));
    Root.Click(10, 30);
    Root.Run();
    EXPECT_TRUE(PostedCommands().empty());
    button->SetState(View::Disabled, false);
    EXPECT_EQ(Block(4, 23), Picture("COM", ColourScheme));
}

TEST_F(IconTest, ClickPostsTheCommandAndThePressedPictureIsSunkenAndShifted)
{
    AddButton("7400_OP", CmReadWrite);
    const std::vector<uint8_t> picture = Picture("7400_OP", ColourScheme);
    // The bevel one pixel outside the bounds covers the moved picture's last column
    // and row.
    const std::vector<uint8_t> pictureBut1 = Picture("7400_OP", ColourScheme, 31);
    std::vector<uint8_t> pressed;
    int topEdge = -1;
    Root.Press(10, 30);
    Root.Step([&] {
        pressed = Block(5, 24, 31);
        topEdge = Pixel(10, 22);
    });
    Root.Release(10, 30);
    Root.Run();
    EXPECT_EQ(pressed, pictureBut1) << "drawn one pixel right and down";
    EXPECT_EQ(topEdge, IconButtonColours[10]);
    EXPECT_EQ(PostedCommands(), std::vector<uint16_t>{CmReadWrite});
    EXPECT_EQ(Block(4, 23), picture) << "up again after the release";
}

TEST_F(IconTest, ButtonCoveredByAWindowNeitherPaintsNorTakesClicks)
{
    IconButton* covered = AddButton("7400_OP", CmReadWrite);
    IconButton* free = AddButton("HELP", 1001, 4 + 34 * 5);
    // A window dragged over the first button only.
    auto* window = new Window(Rect(20, 40, 150, 200), "Over the toolbar");
    window->Options &= static_cast<uint16_t>(~View::Centred);
    ASSERT_TRUE(TheDesktop->InsertWindow(Own(window)));
    EXPECT_TRUE(covered->IsCovered());
    EXPECT_FALSE(free->IsCovered());

    Gfx().SetFillStyle(Bgi::SolidFill, 5);
    Gfx().Bar(4, 23, 35, 54);
    covered->DrawParts(View::DmAll);
    EXPECT_EQ(ColoursIn(4, 23, 35, 54), std::set<int>{5}) << "a covered button does not paint";
    covered->SetState(View::Disabled, true);
    EXPECT_TRUE(covered->HasState(View::Disabled)) << "the state changes all the same";
    covered->SetState(View::Disabled, false);

    Root.Click(10, 30);
    Root.Click(free->Bounds.AX + 5, 30);
    Root.Run();
    EXPECT_EQ(PostedCommands(), std::vector<uint16_t>{1001});
}

TEST_F(IconTest, ButtonWithoutItsIconShowsAPlainFace)
{
    IconButton* button = AddButton("NO_SUCH_ICON", 1001);
    EXPECT_EQ(button->Icon, nullptr);
    EXPECT_EQ(ColoursIn(4, 23, 35, 54), std::set<int>{button->GetColor(1)});
}

// --- the animated icon --------------------------------------------------------------------

class AnimatedIconTest : public IconTest {
protected:
    // The icon in a dialog on the desktop; events are given to the dialog, which routes
    // them and repaints the icon when it marks an event handled.
    void Open(const std::string& a, const std::string& b, const std::string& c)
    {
        Box = new Dialog(Rect(0, 0, 200, 100), "About");
        Icon = new AnimatedIcon(Rect(20, 30, 51, 61), a, b, c);
        Box->Insert(Own(Icon));
        ASSERT_TRUE(TheDesktop->InsertWindow(Own(Box)));
        Names = {a, b, c};
    }

    // The frame on the screen, by name.
    std::string Shown()
    {
        const std::vector<uint8_t> block = Block(Icon->Bounds.AX, Icon->Bounds.AY);
        for (const std::string& name : Names)
            if (block == Picture(name, ColourScheme))
                return name;
        return "?";
    }

    void Idle()
    {
        Event event;
        Box->HandleEvent(event);
    }

    Dialog* Box = nullptr;
    AnimatedIcon* Icon = nullptr;
    std::vector<std::string> Names;
};

TEST_F(AnimatedIconTest, FramesFollowTheSequenceFirstSecondFirstThird)
{
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> shown;
    };
    // The first frame is shown from the start and is also the first of the sequence.
    const Case cases[] = {
        {{"FLAG1", "FLAG2", "FLAG3"}, {"FLAG1", "FLAG2", "FLAG1", "FLAG3", "FLAG1", "FLAG2"}},
        {{"FLAG1", "FLAG3", "FLAG2"}, {"FLAG1", "FLAG3", "FLAG1", "FLAG2", "FLAG1", "FLAG3"}},
    };
    for (const Case& c : cases) {
        Open(c.names[0], c.names[1], c.names[2]);
        EXPECT_EQ(Shown(), c.names[0]);
        std::vector<std::string> shown;
        for (int i = 0; i < 6; ++i) {
            Clock.Advance(MsFromTicks(3));
            Idle();
            shown.push_back(Shown());
        }
        EXPECT_EQ(shown, c.shown);
        TheDesktop->CloseTop();
    }
}

TEST_F(AnimatedIconTest, OnlyIdleEventsAdvanceItAndAtMostOnceIn3Ticks)
{
    Open("FLAG1", "FLAG2", "FLAG3");
    Clock.Advance(MsFromTicks(2));
    Idle();
    EXPECT_EQ(Shown(), "FLAG1") << "2 ticks are not enough";
    for (int i = 0; i < 5; ++i) {
        Clock.Advance(MsFromTicks(3));
        Event move = Event::ForMouse(EvMouseMove, 0, 300 + i, 300);
        Box->HandleEvent(move);
        Event key = Event::ForKey('x');
        Box->HandleEvent(key);
    }
    EXPECT_EQ(Icon->Step, 0) << "events kept arriving";
    Idle();
    EXPECT_EQ(Icon->Step, 1);
    Clock.Advance(MsFromTicks(3));
    Idle();
    EXPECT_EQ(Shown(), "FLAG2");
}

TEST_F(AnimatedIconTest, IdleProgramIsWokenForTheNextFrame)
{
    Open("FLAG1", "FLAG2", "FLAG3");
    for (int frame = 0; frame < 2; ++frame) {
        Idle();
        const uint64_t before = Clock.NowMs();
        Events().ScheduleWake(10000);
        Events().Wait();
        EXPECT_GT(Clock.NowMs() - before, 0u);
        EXPECT_LE(Clock.NowMs() - before, MsFromTicks(3));
    }
    Idle();
    EXPECT_EQ(Icon->Step, 2);
    EXPECT_EQ(Shown(), "FLAG2");
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
