// Start-up: the emulated adapters, their modes and BIOS video modes, a mode the
// adapter lacks, a display that cannot open, and the state a mode switch resets.
#include "tests/platform/display/GraphicsFixture.h"

#include <cstdlib>
#include <optional>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Sets VEL52_ADAPTER for one test and puts the old value back.
class AdapterEnv {
public:
    // A null value removes the variable for the test, which is a different case from "", where it
    // exists but is empty.
    explicit AdapterEnv(const char* value)
    {
        // The old value is copied into a string before the variable changes, because setenv and
        // unsetenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("VEL52_ADAPTER"))
            old_ = old;
        if (value)
            setenv("VEL52_ADAPTER", value, 1);
        else
            unsetenv("VEL52_ADAPTER");
    }
    ~AdapterEnv()
    {
        // No stored value means the variable did not exist before, so it is removed again rather
        // than set to an empty string.
        if (old_)
            setenv("VEL52_ADAPTER", old_->c_str(), 1);
        else
            unsetenv("VEL52_ADAPTER");
    }

private:
    std::optional<std::string> old_;
};

class ModeTest : public GraphicsTest {};

TEST_F(ModeTest, AdaptersModesAndBiosVideoModes)
{
    struct ModeCase {
        const char* adapter;
        int mode;
        int driver, activeMode, width, height;
        uint8_t bios;
        int maxMode;
    };
    const ModeCase cases[] = {
        {nullptr, -1, Bgi::Vga, 2, 640, 480, 0x12, 2}, {"", -1, Bgi::Vga, 2, 640, 480, 0x12, 2},
        {"VGA", 0, Bgi::Vga, 0, 640, 200, 0x0E, 2},    {"vga", 1, Bgi::Vga, 1, 640, 350, 0x10, 2},
        {"VGA", 2, Bgi::Vga, 2, 640, 480, 0x12, 2},    {"EGA", -1, Bgi::Ega, 1, 640, 350, 0x10, 1},
        {" ega ", 0, Bgi::Ega, 0, 640, 200, 0x0E, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.adapter ? c.adapter : "(unset)") << " mode " << c.mode);
        AdapterEnv env(c.adapter);
        Graphics gfx;
        EXPECT_EQ(gfx.BiosVideoMode(), 0x03); // text mode before the start
        ASSERT_EQ(gfx.InitGraph(c.mode), Bgi::GrOk);
        EXPECT_EQ(gfx.GraphResult(), Bgi::GrOk);
        EXPECT_TRUE(gfx.Active());
        EXPECT_EQ(gfx.Driver(), c.driver);
        EXPECT_EQ(gfx.GetGraphMode(), c.activeMode);
        EXPECT_EQ(gfx.GetMaxMode(), c.maxMode);
        EXPECT_EQ(gfx.GetMaxX(), c.width - 1);
        EXPECT_EQ(gfx.GetMaxY(), c.height - 1);
        EXPECT_EQ(gfx.Screen().Pixels.size(), static_cast<size_t>(c.width * c.height));
        EXPECT_EQ(gfx.BiosVideoMode(), c.bios);
        gfx.CloseGraph();
        EXPECT_FALSE(gfx.Active());
        EXPECT_EQ(gfx.BiosVideoMode(), 0x03);
    }
}

TEST_F(ModeTest, NoAdapterMeansGraphicsCannotStart)
{
    // Unlike the empty string, an adapter name that is not supported does not fall back to VGA; it
    // counts as no adapter at all.
    for (const char* value : {"none", "NONE", "CGA", "hercules"}) {
        AdapterEnv env(value);
        Graphics gfx;
        EXPECT_EQ(gfx.InitGraph(-1), Bgi::GrNotDetected) << value;
        EXPECT_FALSE(gfx.Active());
    }
}

// As BGI's start followed by a switch to a mode the adapter lacks: the start works
// in the default mode and the failed switch is left in GraphResult.
TEST_F(ModeTest, UnknownModeKeepsTheDefaultMode)
{
    // EGA has modes 0 and 1, so 3 and 9 are too high. -5 shows that only -1 is the request for the
    // default, not negative numbers in general.
    for (int mode : {3, 9, -5}) {
        AdapterEnv env("EGA");
        Graphics gfx;
        EXPECT_EQ(gfx.InitGraph(mode), Bgi::GrOk);
        // Reading GraphResult also clears it, so the error is seen once and the next read gives
        // GrOk. InitGraph itself has already reported success.
        EXPECT_EQ(gfx.GraphResult(), Bgi::GrInvalidMode);
        EXPECT_EQ(gfx.GraphResult(), Bgi::GrOk);
        EXPECT_EQ(gfx.GetGraphMode(), 1);
        EXPECT_EQ(gfx.GetMaxY(), 349);
    }
}

TEST_F(ModeTest, ModeHookSeesEachSizeAndCanRefuse)
{
    AdapterEnv env("VGA");
    Graphics gfx;
    std::vector<std::pair<int, int>> sizes;
    bool accept = true;
    // The hook captures accept and sizes by reference, so each call sees the current answer and
    // its size lands in the list checked below.
    gfx.SetModeHook([&](int w, int h) {
        sizes.emplace_back(w, h);
        return accept;
    });
    ASSERT_EQ(gfx.InitGraph(-1), Bgi::GrOk);
    gfx.SetGraphMode(1);
    EXPECT_EQ(gfx.GraphResult(), Bgi::GrOk);
    // Mode 7 is above VGA's highest mode, 2. The hook is not asked, so sizes stays at two entries
    // and mode 1 with its BIOS mode 0x10 remains active.
    gfx.SetGraphMode(7); // refused before anything changes
    EXPECT_EQ(gfx.GraphResult(), Bgi::GrInvalidMode);
    // The extra parentheses keep the preprocessor from splitting the macro arguments at the commas
    // inside the template and the braces.
    EXPECT_EQ((sizes), (std::vector<std::pair<int, int>>{{640, 480}, {640, 350}}));
    EXPECT_EQ(gfx.BiosVideoMode(), 0x10);

    accept = false; // a window that cannot be opened
    // A hook that refuses during the start makes InitGraph fail with GrNotDetected, the same
    // result as having no adapter.
    Graphics other;
    other.SetModeHook([&](int, int) { return accept; });
    EXPECT_EQ(other.InitGraph(-1), Bgi::GrNotDetected);
    EXPECT_FALSE(other.Active());
}

TEST_F(ModeTest, ModeSwitchClearsTheScreenAndResetsTheDrawingState)
{
    AdapterEnv env(nullptr);
    ASSERT_EQ(g.InitGraph(-1), Bgi::GrOk);
    // Each setting is moved away from the value expected after the switch, so a setting that is
    // not reset shows up below.
    g.SetColor(3);
    g.SetFillStyle(Bgi::SolidFill, 4);
    g.SetLineStyle(Bgi::UserBitLn, 0xAAAA, Bgi::ThickWidth);
    g.SetWriteMode(Bgi::XorPut);
    g.MoveTo(10, 10);
    g.Bar(0, 0, 100, 100);
    // Taken after the last drawing call, so any increase comes from the mode switch itself.
    const uint64_t version = g.Screen().Version;
    g.SetGraphMode(0);
    EXPECT_GT(g.Screen().Version, version);
    EXPECT_EQ(PixelsNot(0).size(), 0u);
    EXPECT_EQ(g.GetColor(), 15);
    EXPECT_EQ(g.GetX(), 0);
    // The line is drawn twice because a second exclusive-or pass would erase the first. A leftover
    // pattern would leave gaps and a thick line would add rows, so exactly four pixels proves all
    // three resets.
    g.Line(0, 5, 3, 5); // solid, thin, copy
    g.Line(0, 5, 3, 5);
    EXPECT_EQ(PixelsOf(15), (PixelSet{{0, 5}, {1, 5}, {2, 5}, {3, 5}}));
    // A bar with equal corners covers one pixel. Colour 15 instead of 4 shows that the fill style
    // was reset too.
    g.Bar(10, 10, 10, 10);
    EXPECT_EQ(g.GetPixel(10, 10), 15);
}

TEST_F(ModeTest, ProgramHasOneGraphicsContext)
{
    EXPECT_EQ(&Gfx(), &Gfx());
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
