// Windows: painting to the pixel, the saved background in memory and in a file,
// icons, size states, moving and resizing by mouse and keyboard.
#include "tests/kit/KitFixture.h"
#include "tests/support/Own.h"

#include "kit/Window.h"
#include "platform/Paths.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// A child that counts the events it sees.
class Counter : public View {
public:
    explicit Counter(const Rect& bounds) : View(bounds) {}
    // Counts without clearing the event, so an event delivered to this view by two routes counts
    // twice.
    void HandleEvent(Event& event) override
    {
        if (event.What != EvNothing)
            ++Seen;
    }
    int Seen = 0;
};

// Points TEMP at a directory of the test's own, so that TempFiles counts nothing but the swap
// files its windows make. The variable and the directory are put back and removed after each test.
class WindowTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        const char* old = std::getenv("TEMP");
        // The text is copied because the setenv below may invalidate the pointer from getenv.
        // HadTemp tells an unset variable from an empty one, which TearDown must restore
        // differently.
        OldTemp = old ? old : "";
        HadTemp = old != nullptr;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        TempPath = std::filesystem::current_path() / (std::string("kit-temp-") + info->name());
        // Clears what an interrupted earlier run may have left, which would upset the file counts.
        std::filesystem::remove_all(TempPath);
        std::filesystem::create_directories(TempPath);
        setenv("TEMP", TempPath.c_str(), 1);
    }
    void TearDown() override
    {
        if (HadTemp)
            setenv("TEMP", OldTemp.c_str(), 1);
        else
            unsetenv("TEMP");
        std::filesystem::remove_all(TempPath);
        KitTest::TearDown();
    }

    int TempFiles() const
    {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(TempPath)) {
            (void)entry;
            ++n;
        }
        return n;
    }

    // A window inserted into the root (the screen) and shown.
    Window* Open(const Rect& bounds, const std::string& title)
    {
        auto* w = new Window(bounds, title);
        Root.Insert(Own(w));
        w->Show();
        return w;
    }

    // A slot of ImageSizes is in use while its size is not zero, so this gives the number of
    // strips saved, and 0 once the background has been put back.
    static int StripCount(const Window& w)
    {
        int n = 0;
        for (uint16_t size : w.ImageSizes)
            n += size != 0;
        return n;
    }

    std::filesystem::path TempPath;
    std::string OldTemp;
    bool HadTemp = false;
};

// Loads the glyphs from the build directory, so that CellShows compares the screen with the font's
// bits and not with other drawing.
BitmapFont KitFont()
{
    std::ifstream in(VEL52_BINARY_DIR "/kitfont.bin", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BitmapFont font;
    font.Load(bytes);
    return font;
}

// True when the 8 x 14 cell at (x, y) shows glyph c in `colour` on `background`.
::testing::AssertionResult CellShows(int x, int y, uint8_t c, int colour, int background)
{
    // Static, so the font file is read at the first call only.
    static const BitmapFont font = KitFont();
    const auto glyph = font.Glyph(c);
    for (int row = 0; row < BitmapFont::Height; ++row)
        for (int col = 0; col < BitmapFont::Width; ++col) {
            // Bit 7 of a row is its leftmost pixel. Unset bits are compared as well, with the
            // background, so a remnant of an earlier glyph in the cell fails the check.
            const bool set = (glyph[row] >> (7 - col)) & 1;
            const int want = set ? colour : background;
            const int got = Gfx().Screen().At(x + col, y + row);
            if (got != want)
                return ::testing::AssertionFailure() << "pixel (" << x + col << ", " << y + row << ") is " << got
                                                     << ", not " << want << " of glyph " << int(c);
        }
    return ::testing::AssertionSuccess();
}

} // namespace

// ---------------------------------------------------------------------------------------
// Painting

TEST_F(WindowTest, FrameClientBevelAndGripArePaintedWhereTheGeometrySays)
{
    Window* w = Open(Rect(100, 80, 400, 300), "Frame");
    const ColourTable& c = WindowColours;
    // The outer bevel lies one pixel outside Bounds: columns 99 and 401, rows 79 and 301. The
    // saved background therefore has to be one pixel larger on each side than the window.
    EXPECT_EQ(Pixel(99, 150), c[9]) << "raised outer bevel, left";
    EXPECT_EQ(Pixel(200, 79), c[9]) << "raised outer bevel, top";
    EXPECT_EQ(Pixel(401, 150), c[10]) << "right";
    EXPECT_EQ(Pixel(200, 301), c[10]) << "bottom";
    EXPECT_EQ(Pixel(200, 90), c[1]) << "title bar background";
    EXPECT_EQ(Pixel(200, 96), c[10]) << "sunken client bevel, top at AY+16";
    EXPECT_EQ(Pixel(102, 200), c[10]) << "client bevel, left at AX+2";
    EXPECT_EQ(Pixel(398, 200), c[9]) << "client bevel, right at BX-2";
    EXPECT_EQ(Pixel(200, 298), c[9]) << "client bevel, bottom at BY-2";
    // The grip: 3-pixel strokes up from the corner and left along the bottom.
    for (Point p : {Point{399, 295}, Point{400, 295}, Point{398, 294}, Point{395, 298}, Point{393, 300}})
        EXPECT_EQ(Pixel(p.X, p.Y), c[2]) << p.X << "," << p.Y;
    EXPECT_TRUE(w->HasState(View::Shown));
}

TEST_F(WindowTest, IconGlyphsShowTheSizeState)
{
    Window* w = Open(Rect(100, 80, 400, 300), "Icons");
    const int on = WindowColours[3]; // selected window
    Rect zoom;
    w->GetIconRect(Window::IconZoom, zoom);
    // The icon runs from BX - 16 to BX - 2 and from AY + 1 to AY + 14. The glyph checks below
    // count from this rectangle.
    EXPECT_EQ(zoom, Rect(384, 81, 398, 94));
    // Normal: one triangle pointing up, its tip at row ay+5.
    EXPECT_EQ(Pixel(zoom.AX + 7, zoom.AY + 5), on);
    // The tip is one pixel wide. Three rows further down the triangle reaches three columns to
    // each side, from AX + 4 to AX + 10.
    EXPECT_NE(Pixel(zoom.AX + 6, zoom.AY + 5), on);
    EXPECT_EQ(Pixel(zoom.AX + 4, zoom.AY + 8), on);
    EXPECT_EQ(Pixel(zoom.BX - 4, zoom.AY + 8), on);
    // Row 3 is empty in the normal glyph and holds the upper tip in the zoomed one, so it tells
    // the two apart.
    EXPECT_NE(Pixel(zoom.AX + 7, zoom.AY + 3), on);

    Event f5 = Event::ForKey(KbF5);
    w->HandleEvent(f5);
    ASSERT_EQ(w->SizeState, Group::SizeZoomed);
    // Zooming changed Bounds, so the old icon rectangle is no longer valid.
    w->GetIconRect(Window::IconZoom, zoom);
    // Zoomed: up over down.
    EXPECT_EQ(Pixel(zoom.AX + 7, zoom.AY + 3), on);
    EXPECT_EQ(Pixel(zoom.AX + 5, zoom.AY + 5), on);
    EXPECT_NE(Pixel(zoom.AX + 4, zoom.AY + 5), on);
    EXPECT_EQ(Pixel(zoom.AX + 5, zoom.AY + 8), on);
    EXPECT_EQ(Pixel(zoom.AX + 7, zoom.AY + 10), on);
    EXPECT_NE(Pixel(zoom.AX + 6, zoom.AY + 10), on);

    Rect close, minimise;
    w->GetIconRect(Window::IconClose, close);
    w->GetIconRect(Window::IconMinimise, minimise);
    EXPECT_EQ(Pixel(close.AX + 3, close.AY + 6), on);
    EXPECT_EQ(Pixel(close.BX - 3, close.AY + 7), on);
    EXPECT_EQ(Pixel(minimise.AX + 4, minimise.AY + 5), on);
    EXPECT_EQ(Pixel(minimise.AX + 7, minimise.AY + 8), on);
    EXPECT_NE(Pixel(minimise.AX + 6, minimise.AY + 8), on);
    // Any other part leaves the rectangle alone.
    Rect untouched(1, 2, 3, 4);
    // A part code that names no icon must leave the caller's rectangle as it was; the odd values 1
    // to 4 would show a write.
    w->GetIconRect(0x0010, untouched);
    EXPECT_EQ(untouched, Rect(1, 2, 3, 4));
}

TEST_F(WindowTest, MonochromeTitleOfTheSelectedWindowHasAngleQuotes)
{
    ColourScheme = SchemeMonochrome;
    Window* w = Open(Rect(100, 80, 400, 300), "Mono");
    // Six cells of 8 pixels are 48 wide, so the centred text starts at (300 - 48) / 2 + 100 = 226.
    // The closing mark is the sixth cell, at x + 40.
    const int x = (300 - 8 * 6) / 2 + 100; // "»Mono«"
    const int y = 81;
    EXPECT_TRUE(CellShows(x, y, 0xAF, w->GetColor(3), w->GetColor(1)));
    EXPECT_TRUE(CellShows(x + 8, y, 'M', w->GetColor(3), w->GetColor(1)));
    EXPECT_TRUE(CellShows(x + 40, y, 0xAE, w->GetColor(3), w->GetColor(1)));
    // Deselected: spaces in place of the markers, on the bar that erases them.
    w->State &= ~View::Selected;
    // State was changed directly, so the test asks for the title to be painted again itself.
    w->DrawParts(View::DmTitle);
    EXPECT_TRUE(CellShows(x, y, ' ', w->GetColor(2), w->GetColor(1)));
    EXPECT_TRUE(CellShows(x + 8, y, 'M', w->GetColor(2), w->GetColor(1)));
    EXPECT_TRUE(CellShows(x + 40, y, ' ', w->GetColor(2), w->GetColor(1)));
}

TEST_F(WindowTest, ColourTitleShowsSelectionByColourAlone)
{
    Window* w = Open(Rect(100, 80, 400, 300), "Colour");
    const int x = (300 - 8 * 8) / 2 + 100; // " Colour "
    EXPECT_TRUE(CellShows(x, 81, ' ', w->GetColor(3), w->GetColor(1)));
    EXPECT_TRUE(CellShows(x + 8, 81, 'C', w->GetColor(3), w->GetColor(1)));
    w->State &= ~View::Selected;
    w->DrawParts(View::DmTitle);
    EXPECT_TRUE(CellShows(x + 8, 81, 'C', w->GetColor(2), w->GetColor(1)));
}

TEST_F(WindowTest, TitleIsCutToTheRoomBetweenTheIcons)
{
    const std::string title(100, 'T');
    Window w(Rect(0, 0, 150, 60), title);
    // The window keeps at most 80 characters of the 100 given; how many of them are painted
    // depends on its width.
    EXPECT_EQ(w.Title.size(), 80u);
    w.Flags = Window::Movable | Window::HasClose; // no icons on the right to paint over the end
    Root.Insert(Own(&w));
    w.Show();
    // (150 - 56) div 8 = 11 letters, framed by two spaces: 13 cells from x = 23.
    EXPECT_TRUE(CellShows(23 + 8, 1, 'T', w.GetColor(3), w.GetColor(1)));
    EXPECT_TRUE(CellShows(23 + 8 * 11, 1, 'T', w.GetColor(3), w.GetColor(1)));
    EXPECT_TRUE(CellShows(23 + 8 * 12, 1, ' ', w.GetColor(3), w.GetColor(1)));
    // The window lives on the stack, so it has to be hidden and taken out of the root before it
    // goes out of scope.
    w.Hide();
    Root.Delete(&w);
}

// A narrow window with all three icons: the pixels a long title changes lie
// between the close icon and the minimise icon.
TEST_F(WindowTest, ACutTitleStopsBeforeTheIcons)
{
    for (int width : {150, 180, 230}) {
        SCOPED_TRACE(width);
        const Rect bounds(10, 10, 10 + width, 80);
        std::vector<uint8_t> bare;
        // The empty title must come first: its picture is the reference against which the long
        // title's pixels are compared.
        for (const std::string& title : {std::string(), std::string(80, 'W')}) {
            // Both rounds start from the same blank screen, so a differing pixel can come only
            // from the title.
            Gfx().ClearDevice();
            Window w(bounds, title);
            Root.Insert(Own(&w));
            w.State &= ~View::Selected;
            w.Show();
            if (title.empty()) {
                bare = ScreenPixels();
            } else {
                Rect close, minimise;
                w.GetIconRect(Window::IconClose, close);
                w.GetIconRect(Window::IconMinimise, minimise);
                int changed = 0, outside = 0;
                for (int y = bounds.AY; y <= bounds.AY + Window::TitleBarHeight; ++y)
                    for (int x = bounds.AX; x <= bounds.BX; ++x)
                        if (Pixel(x, y) != bare[static_cast<size_t>(y) * 640 + x]) {
                            ++changed;
                            // Columns up to the close icon's right edge and from the minimise
                            // icon's left edge on belong to the icons.
                            outside += x <= close.BX || x >= minimise.AX;
                        }
                // Without this a title that is not painted at all would pass the check below.
                EXPECT_GT(changed, 0) << "no title shown";
                EXPECT_EQ(outside, 0) << "the title runs into an icon";
            }
            w.Hide();
            Root.Delete(&w);
        }
    }
}

// ---------------------------------------------------------------------------------------
// The saved background

TEST_F(WindowTest, StripRowsFollowTheWidth)
{
    // The width is clipped to the screen's 640 columns, and 32756 div 640 - 10 = 41 rows go into a
    // strip. Rows 99 to 201 are 103, which makes strips of 41, 41 and 21.
    Window wide(Rect(0, 100, 640, 200), "Wide");
    wide.Show();
    EXPECT_EQ(wide.ImageOrigins[0], (Point{0, 99}));
    EXPECT_EQ(wide.ImageOrigins[1].Y - wide.ImageOrigins[0].Y, 41);
    EXPECT_EQ(StripCount(wide), 3); // 103 rows
    wide.Hide();

    Window full(ScreenRect, "Full");
    full.Show();
    // 480 rows at 41 each need 12 strips. The last begins at row 11 * 41 = 451 and has only 29
    // rows, so its size differs from the others.
    EXPECT_EQ(StripCount(full), 12);
    EXPECT_EQ(full.ImageOrigins[11], (Point{0, 451}));
    EXPECT_EQ(full.ImageSizes[11], Graphics::ImageSize(0, 451, 639, 479));
    full.Hide();
    EXPECT_EQ(StripCount(full), 0);

    Window narrow(Rect(10, 10, 110, 60), "Narrow");
    narrow.Show();
    EXPECT_EQ(StripCount(narrow), 1); // 32756 div 103 - 10 = 308 rows per strip
    // The bevel's extra pixel on each side makes the saved area 103 columns by 53 rows, well
    // within one strip.
    EXPECT_EQ(narrow.ImageSizes[0], Graphics::ImageSize(9, 9, 111, 61));
    narrow.Hide();
}

TEST_F(WindowTest, AWindowAtTheScreenEdgeSavesOnlyWhatIsOnScreen)
{
    Window w(Rect(0, 0, 200, 100), "Edge");
    w.Show();
    EXPECT_EQ(w.ImageOrigins[0], (Point{0, 0}));
    // The pixel for the bevel would start at -1 and is cut to 0 on the left and top, while right
    // and bottom still get theirs, 201 and 101.
    EXPECT_EQ(w.ImageSizes[0], Graphics::ImageSize(0, 0, 201, 101));
    w.Hide();
    Window corner(Rect(500, 400, 639, 479), "Corner");
    corner.Show();
    EXPECT_EQ(corner.ImageSizes[0], Graphics::ImageSize(499, 399, 639, 479));
    corner.Hide();
}

TEST_F(WindowTest, HideRestoresExactlyThePixelsUnderTheWindow)
{
    PaintPattern();
    const std::vector<uint8_t> before = ScreenPixels();
    // One window inside the screen, one covering it, and one hanging over the left and bottom
    // edges, where only the part on the screen can be saved.
    for (const Rect& bounds : {Rect(50, 40, 350, 260), Rect(0, 0, 639, 479), Rect(-20, 300, 100, 500)}) {
        Window w(bounds, "Restore");
        w.Show();
        // Makes sure that Show painted something; otherwise the comparison after Hide would prove
        // nothing.
        EXPECT_NE(ScreenPixels(), before);
        EXPECT_EQ(w.BackgroundMode, Window::BackgroundInMemory);
        w.Hide();
        EXPECT_EQ(ScreenPixels(), before) << bounds.AX << "," << bounds.AY;
    }
}

TEST_F(WindowTest, LowMemoryMovesTheBackgroundToATemporaryFileThatHideDeletes)
{
    PaintPattern();
    const std::vector<uint8_t> before = ScreenPixels();
    Window w(Rect(50, 40, 350, 260), "Swap");
    // The limit has to be in force before Show, which chooses between memory and file when it
    // saves the background.
    Memory::SetLimit(150000); // the strips (about 34 KB) would leave less than 128 KiB
    w.Show();
    EXPECT_EQ(w.BackgroundMode, Window::BackgroundInFile);
    ASSERT_FALSE(w.SwapFileName.empty());
    EXPECT_EQ(std::filesystem::path(w.SwapFileName).parent_path(), TempPath);
    struct stat info {};
    ASSERT_EQ(stat(w.SwapFileName.c_str(), &info), 0);
    // The file holds a picture of the screen, so only its owner may read or write it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Memory::MemAvail(), 150000u) << "no strip stays in memory";
    EXPECT_EQ(w.Images[0], nullptr);
    // Hide empties SwapFileName, so the name is kept here to check afterwards that the file is
    // gone.
    const std::string name = w.SwapFileName;

    w.Hide();
    EXPECT_EQ(ScreenPixels(), before);
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_TRUE(w.SwapFileName.empty());
    EXPECT_EQ(TempFiles(), 0);
    EXPECT_EQ(Memory::MemAvail(), 150000u);

    // The file mode stays for the window's life, even with memory to spare.
    Memory::SetLimit(-1);
    w.Show();
    // The background mode is not chosen afresh at each Show: once a window has gone over to a
    // file, it stays with files.
    EXPECT_EQ(w.BackgroundMode, Window::BackgroundInFile);
    EXPECT_EQ(TempFiles(), 1);
    w.Hide();
    EXPECT_EQ(TempFiles(), 0);
    EXPECT_EQ(ScreenPixels(), before);
}

TEST_F(WindowTest, HidingPutsBackEveryStripWhetherInMemoryOrInAFile)
{
    struct Case {
        Rect bounds;
        int64_t memory; // -1: plenty
        uint8_t mode;
        int strips;
    };
    // Strip counts follow from the clipped area. The third window keeps rows 149 to 479, which is
    // 331 rows and so 9 strips of at most 41. In the last case 140000 bytes is only 8928 above 128
    // KiB, and its single strip takes more than that.
    const Case cases[] = {
        {Rect(0, 0, 639, 479), -1, Window::BackgroundInMemory, 12},
        {Rect(0, 0, 639, 479), 200000, Window::BackgroundInFile, 12},    // 161 KB of strips
        {Rect(-30, 150, 670, 530), 200000, Window::BackgroundInFile, 9}, // over three edges
        {Rect(100, 100, 300, 200), 140000, Window::BackgroundInFile, 1},
    };
    PaintPattern();
    const std::vector<uint8_t> before = ScreenPixels();
    for (const Case& c : cases) {
        Memory::SetLimit(c.memory);
        // Read after the limit is set, because with plenty of memory the test has no fixed number
        // to compare with.
        const uint32_t free = Memory::MemAvail();
        Window w(c.bounds, "Strips");
        w.Show();
        ASSERT_TRUE(w.HasState(View::Shown));
        EXPECT_EQ(w.BackgroundMode, c.mode) << c.bounds.AX << "," << c.bounds.AY;
        EXPECT_EQ(StripCount(w), c.strips) << c.bounds.AX << "," << c.bounds.AY;
        EXPECT_EQ(TempFiles(), c.mode == Window::BackgroundInFile ? 1 : 0);
        w.Hide();
        EXPECT_EQ(ScreenPixels(), before) << c.bounds.AX << "," << c.bounds.AY;
        EXPECT_EQ(TempFiles(), 0) << "the file goes with the hide";
        EXPECT_EQ(Memory::MemAvail(), free) << "no strip is kept";
    }
}

TEST_F(WindowTest, KeepBackgroundInMemoryOptionNeverUsesAFile)
{
    Window w(Rect(50, 40, 350, 260), "Keep");
    // Under the same limit a window without this option goes to a file. With it, the strips are
    // taken from memory even though less than 128 KiB then remains.
    w.WindowOptions |= Window::KeepBackgroundInMemory;
    Memory::SetLimit(150000);
    w.Show();
    EXPECT_EQ(w.BackgroundMode, Window::BackgroundInMemory);
    EXPECT_TRUE(w.SwapFileName.empty());
    EXPECT_EQ(TempFiles(), 0);
    uint32_t total = 0;
    for (uint16_t size : w.ImageSizes)
        total += size;
    // The strips must account for exactly what is missing, so the loop above adds up their sizes;
    // Hide then has to give all of it back.
    EXPECT_EQ(Memory::MemAvail(), 150000u - total);
    w.Hide();
    EXPECT_EQ(Memory::MemAvail(), 150000u);
}

TEST_F(WindowTest, ABackgroundThatCannotBeSavedLeavesTheWindowHidden)
{
    PaintPattern();
    const std::vector<uint8_t> before = ScreenPixels();
    {
        // No memory for even one strip.
        Window w(Rect(50, 40, 350, 260), "NoMemory");
        // The option rules out the file and the limit rules out memory, so there is no place left
        // for the background.
        w.WindowOptions |= Window::KeepBackgroundInMemory;
        Memory::SetLimit(1000);
        w.Show();
        EXPECT_FALSE(w.HasState(View::Shown));
        EXPECT_FALSE(w.HoldsBackground());
        EXPECT_EQ(Memory::MemAvail(), 1000u) << "what was saved is released";
        // Running it would take keys blind: it ends at once.
        EXPECT_EQ(w.Execute(), CmCancel);
    }
    Memory::SetLimit(-1);
    // Puts the pattern back directly, so that the second half starts from the same picture
    // whatever the first one did.
    Gfx().Screen().Pixels = before;
    {
        // A temporary directory where no file can be created.
        setenv("TEMP", "/proc", 1);
        // The case needs TempDir to accept /proc. Where it falls back to another directory, the
        // file could be created and the test would check nothing, so it is skipped.
        if (TempDir() != "/proc/")
            GTEST_SKIP() << "/proc is not usable as a test directory here";
        Window w(Rect(50, 40, 350, 260), "NoFile");
        // Already below 128 KiB before any strip is taken, so the background can go only to a
        // file, and there none can be created.
        Memory::SetLimit(100000);
        w.Show();
        EXPECT_FALSE(w.HasState(View::Shown));
        EXPECT_FALSE(w.HoldsBackground());
        EXPECT_TRUE(w.SwapFileName.empty());
        EXPECT_EQ(ScreenPixels(), before) << "nothing was painted over the unsaved background";
        EXPECT_EQ(Memory::MemAvail(), 100000u);
    }
}

// Files of this process may not grow beyond `bytes` while the guard lives: a write
// past that fails (EFBIG) as on a full disk, instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        // SIGXFSZ ends the process by default. It is ignored before the limit is lowered, so no
        // write in between can meet the new limit with the old action.
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        // Only the soft limit is lowered. The hard limit stays as it was, which lets the
        // destructor raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit goes back first and the signal action second, the reverse of the constructor,
        // so the signal stays ignored while the low limit is in force.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    bool Ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
    bool ok_ = false;
};

TEST_F(WindowTest, AFileThatCannotBeWrittenLeavesTheWindowHiddenAndNoFileBehind)
{
    PaintPattern();
    const std::vector<uint8_t> before = ScreenPixels();
    // Declared outside the block below because the same window must show again once the limit has
    // been lifted.
    Window w(ScreenRect, "Full disk"); // 12 strips of 13 KB
    Memory::SetLimit(200000);
    {
        // The limit holds for every file the process writes, including a test report, so the guard
        // covers the call to Show alone.
        FileSizeLimit limit(40000); // room for the first strips only
        ASSERT_TRUE(limit.Ok());
        w.Show();
    }
    EXPECT_FALSE(w.HasState(View::Shown));
    EXPECT_FALSE(w.HoldsBackground());
    EXPECT_TRUE(w.SwapFileName.empty());
    // The failure comes after some strips have been written, so Show must undo a half-finished
    // file as well as release the memory.
    EXPECT_EQ(TempFiles(), 0) << "the part written is deleted";
    EXPECT_EQ(Memory::MemAvail(), 200000u) << "what was saved is released";
    EXPECT_EQ(ScreenPixels(), before) << "nothing was painted over the unsaved background";
    // With room on the disk again the same window shows and hides as ever.
    w.Show();
    EXPECT_TRUE(w.HasState(View::Shown));
    // The memory limit of 200000 is still in force, so the second attempt takes the file route
    // again and this time completes it.
    EXPECT_EQ(w.BackgroundMode, Window::BackgroundInFile);
    w.Hide();
    EXPECT_EQ(ScreenPixels(), before);
    EXPECT_EQ(TempFiles(), 0);
}

TEST_F(WindowTest, SwapOutMovesHeldStripsToAFile)
{
    PaintPattern();
    const std::vector<uint8_t> before = ScreenPixels();
    Window w(Rect(50, 40, 350, 260), "SwapOut");
    w.Show();
    ASSERT_EQ(w.BackgroundMode, Window::BackgroundInMemory);
    // Changes the mode while the window stays on the screen: the strips move to a file, their
    // memory pointers are cleared, and the later Hide reads the background from there.
    w.SwapOut();
    EXPECT_EQ(w.BackgroundMode, Window::BackgroundInFile);
    EXPECT_EQ(TempFiles(), 1);
    EXPECT_EQ(w.Images[0], nullptr);
    w.Hide();
    EXPECT_EQ(ScreenPixels(), before);
    EXPECT_EQ(TempFiles(), 0);
}

TEST_F(WindowTest, DestroyingAShownWindowDeletesItsFile)
{
    Memory::SetLimit(150000);
    {
        Window w(Rect(50, 40, 350, 260), "Gone");
        w.Show();
        // The window goes out of scope without a Hide, so its destructor alone has to delete the
        // file.
        EXPECT_EQ(TempFiles(), 1);
    }
    EXPECT_EQ(TempFiles(), 0);
}

// ---------------------------------------------------------------------------------------
// Icons

TEST_F(WindowTest, APressOnAnIconReleasedOutsideDoesNothing)
{
    Window* w = Open(Rect(100, 80, 400, 300), "Icons");
    const Rect bounds = w->Bounds;
    Rect zoom, close;
    w->GetIconRect(Window::IconZoom, zoom);
    w->GetIconRect(Window::IconClose, close);

    // The events are queued here and handled in Root.Run. A press alone must not act; where the
    // button is released decides.
    Root.Press(zoom.AX + 5, zoom.AY + 5);
    Root.MoveMouse(zoom.AX - 30, zoom.AY + 40);
    Root.Release(zoom.AX - 30, zoom.AY + 40);
    Root.Press(close.AX + 5, close.AY + 5);
    Root.MoveMouse(close.AX + 5, close.AY + 30);
    Root.MoveMouse(close.AX + 6, close.AY + 6); // back in: shown pressed again
    Root.MoveMouse(close.AX + 5, close.AY + 30);
    Root.Release(close.AX + 5, close.AY + 30);
    Root.Run();
    EXPECT_EQ(w->SizeState, Group::SizeNormal);
    EXPECT_EQ(w->Bounds, bounds);
    EXPECT_TRUE(Root.Posted.empty());
    // EndState would be set by an accepted press on the close icon, as the next test shows, so 0
    // means that the press was dropped.
    EXPECT_EQ(w->EndState, 0);
    EXPECT_EQ(Events().CurrentPointerShape(), PointerShape::Arrow);
    // Released on the icon, the same press acts.
    Root.Press(zoom.AX + 5, zoom.AY + 5);
    Root.Release(zoom.AX + 6, zoom.AY + 6);
    Root.Run();
    EXPECT_EQ(w->SizeState, Group::SizeZoomed);
}

TEST_F(WindowTest, CloseIconPostsCloseForAWindowAndEndsAModalOne)
{
    Window* w = Open(Rect(100, 80, 400, 300), "Close");
    Rect close;
    w->GetIconRect(Window::IconClose, close);
    Root.Click(close.AX + 5, close.AY + 5);
    Root.Run();
    ASSERT_EQ(Root.Posted.size(), 1u);
    EXPECT_TRUE(Root.Posted[0].IsCommand(CmClose));
    // A window that is not modal gets both: CmClose is posted for its owner, and EndState is set
    // as for a modal one.
    EXPECT_EQ(w->EndState, CmCancel);
    w->Hide();
    delete w; // unlinks it from the root, which forgets it as Current

    PaintPattern();
    const std::vector<uint8_t> before = ScreenPixels();
    Window modal(Rect(100, 80, 400, 300), "Modal");
    Root.Posted.clear();
    // Queued before ExecView, because that call does not return until the window ends. The close
    // icon starts at AX + 2, AY + 1, and the click lands 5 pixels inside it.
    Root.Click(100 + 2 + 5, 80 + 1 + 5);
    EXPECT_EQ(Root.ExecView(&modal), CmCancel);
    // A modal window ends through its result, so a posted CmClose would reach whoever runs next
    // and close the wrong thing.
    EXPECT_TRUE(Root.Posted.empty());
    EXPECT_EQ(ScreenPixels(), before) << "Execute hides the window again";
}

TEST_F(WindowTest, MinimiseAndZoomIconsChangeTheSizeState)
{
    // An owner smaller than the screen, so that zooming to the owner's bounds can be told from
    // zooming to the whole screen.
    auto* desk = new Group(Rect(1, 21, 638, 458));
    Root.Insert(Own(desk));
    auto* w = new Window(Rect(100, 80, 400, 300), "Sizes");
    desk->Insert(Own(w));
    auto* child = new Counter(Rect(10, 30, 50, 50));
    w->Insert(Own(child));
    w->ResetRects();
    w->Show();
    const Rect normal = w->Bounds;

    Rect minimise;
    w->GetIconRect(Window::IconMinimise, minimise);
    Root.Click(minimise.AX + 3, minimise.AY + 3);
    Event press;
    // The test fetches the event and hands it to the window itself, so the size change can be
    // checked after each single click.
    w->GetEvent(press);
    w->HandleEvent(press);
    EXPECT_EQ(w->SizeState, Group::SizeIconic);
    // An iconic window keeps its top left corner and shrinks to 150 by 15, little more than its
    // title bar.
    EXPECT_EQ(w->Bounds, Rect(normal.AX, normal.AY, normal.AX + 150, normal.AY + 15));
    // Iconic windows keep their events from the children.
    child->Seen = 0;
    Event key = Event::ForKey('a');
    w->HandleEvent(key);
    EXPECT_EQ(child->Seen, 0);

    Rect zoom;
    // The iconic window is narrower, so its zoom icon has moved. From the iconic state this icon
    // leads back to the normal size, not to the zoomed one.
    w->GetIconRect(Window::IconZoom, zoom);
    Root.Click(zoom.AX + 3, zoom.AY + 3);
    w->GetEvent(press);
    w->HandleEvent(press);
    EXPECT_EQ(w->SizeState, Group::SizeNormal);
    EXPECT_EQ(w->Bounds, normal);
    // Inserting adds the owner's corner each time: the window comes to (100 + 1, 80 + 21) = (101,
    // 101), and the child's (10, 30) to (111, 131).
    EXPECT_EQ(child->Bounds, Rect(111, 131, 151, 151)) << "children come back with the window";

    Event zoomCommand = Event::ForCommand(CmZoom);
    w->HandleEvent(zoomCommand);
    EXPECT_EQ(zoomCommand.What, EvNothing);
    EXPECT_EQ(w->Bounds, Rect(2, 22, 637, 457)) << "the owner's bounds shrunk by 1";
    child->Seen = 0;
    key = Event::ForKey('a');
    w->HandleEvent(key);
    // Counter does not clear the key, so it is delivered once to the current child and once more
    // in the round over the children.
    EXPECT_EQ(child->Seen, 2) << "as Current and as a child";
    w->Hide();
}

TEST_F(WindowTest, AltF3PostsCloseWhenTheWindowHasACloseIcon)
{
    Window* w = Open(Rect(100, 80, 400, 300), "AltF3");
    Root.Key(KbAltF3);
    Root.Run();
    ASSERT_EQ(Root.Posted.size(), 1u);
    EXPECT_TRUE(Root.Posted[0].IsCommand(CmClose));
    // The same key must depend on the flag: without a close icon there is no closing by keyboard
    // either.
    w->Flags &= ~Window::HasClose;
    Root.Posted.clear();
    Root.Key(KbAltF3);
    Root.Run();
    EXPECT_TRUE(Root.Posted.empty());
}

TEST_F(WindowTest, TextOnABarIsNotWrittenIntoAnIconicWindow)
{
    Window* w = Open(Rect(100, 80, 400, 300), "Text");
    DrawTextAtOnBar(*w, 10, 30, "Hello", 15);
    EXPECT_EQ(Pixel(110, 110), w->GetColor(1)) << "the bar in the window's background colour";
    w->SetSizeState(Group::SizeIconic);
    // Taken after the change to iconic, so the comparison below shows only what the second text
    // call would draw.
    const std::vector<uint8_t> iconic = ScreenPixels();
    DrawTextAtOnBar(*w, 10, 30, "Hello", 15);
    EXPECT_EQ(ScreenPixels(), iconic);
}

// ---------------------------------------------------------------------------------------
// Moving and resizing

TEST_F(WindowTest, DraggingTheTitleStopsShortOfTheOwnersEdges)
{
    PaintPattern();
    const std::vector<uint8_t> pattern = ScreenPixels();
    Window* w = Open(Rect(100, 100, 300, 250), "Drag");
    // Left: the left edge may not reach the owner's left edge (0).
    Root.Press(150, 105);
    // The title was gripped 50 pixels right of AX, so AX follows as the pointer's x minus 50.
    Root.MoveMouse(50, 105); // AX would be 0: refused
    Root.MoveMouse(51, 105); // AX 1
    Root.MoveMouse(20, 105); // refused
    Root.Release(20, 105);
    Root.Run();
    // A refused move leaves the last accepted position in place, here AX 1, and the width of 200
    // is kept.
    EXPECT_EQ(w->Bounds, Rect(1, 100, 201, 250));
    EXPECT_EQ(Events().CurrentPointerShape(), PointerShape::Arrow);

    // Right and down: BX stays below 639, BY + 1 below 479.
    Root.Press(50, 105);
    Root.MoveMouse(50 + 437, 105);       // BX 638
    Root.MoveMouse(50 + 438, 105);       // BX 639: refused
    Root.MoveMouse(50 + 437, 105 + 227); // BY 477
    Root.MoveMouse(50 + 437, 105 + 228); // BY + 1 = 479: refused
    Root.Release(50 + 437, 105 + 228);
    Root.Run();
    // The grip is again 50 pixels in. BX 201 plus 437 gives 638 and BY 250 plus 227 gives 477, the
    // last places accepted on those sides.
    EXPECT_EQ(w->Bounds, Rect(438, 327, 638, 477));

    // The old place shows the pattern again; only the new window area differs.
    const Rect painted = w->Bounds.Grown(1, 1);
    // Counts wrong pixels outside the window and its one-pixel bevel, so a trail left anywhere by
    // the drag shows up.
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (!(x >= painted.AX && x <= painted.BX && y >= painted.AY && y <= painted.BY))
                wrong += Pixel(x, y) != pattern[static_cast<size_t>(y) * 640 + x];
    EXPECT_EQ(wrong, 0);
    w->Hide();
    EXPECT_EQ(ScreenPixels(), pattern);
}

// A fast drag (one move far past an edge) and a slow one both end at the edge.
TEST_F(WindowTest, ADragThatWouldCrossAnEdgeStopsAtTheEdge)
{
    Window* w = Open(Rect(100, 100, 300, 250), "Edge");
    // The moves build on each other: each starts from the place where the one before it stopped,
    // so their order matters. The top limit is AY 2 and the left one AX 1.
    const std::vector<std::pair<Point, Rect>> moves = {
        {Point{-400, 0}, Rect(1, 100, 201, 250)},  // left: AX 1
        {Point{900, 0}, Rect(438, 100, 638, 250)}, // right: BX 638
        {Point{0, -400}, Rect(438, 2, 638, 152)},  // up: AY 2
        {Point{0, 900}, Rect(438, 327, 638, 477)}, // down: BY 477
    };
    for (const auto& [by, expected] : moves) {
        // Taken from the current bounds, since the window has moved since the previous round.
        const Point grip{w->Bounds.AX + 50, w->Bounds.AY + 5};
        Root.Press(grip.X, grip.Y);
        Root.MoveMouse(grip.X + by.X, grip.Y + by.Y);
        Root.Release(grip.X + by.X, grip.Y + by.Y);
        Root.Run();
        EXPECT_EQ(w->Bounds, expected) << by.X << "," << by.Y;
    }
    // The keyboard's 3-pixel step with 1 pixel left: the window reaches the edge.
    w->MoveTo(3, 100);
    Root.Key(KbCtrlF5);
    Root.Key(KbLeft);
    Root.Key(KbLeft);
    Root.Key(KbEnter);
    Root.Run();
    // From AX 3 a full step would give 0, which is not allowed. The window ends at 1, and the two
    // presses of the key cannot take it further.
    EXPECT_EQ(w->Bounds.AX, 1);
    // A resize past the minimum width stops at it.
    Root.Press(w->Bounds.BX - 4, w->Bounds.BY - 4);
    // 300 pixels to the left is more than the window's whole width of 200, so the drag has to be
    // held at the minimum.
    Root.MoveMouse(w->Bounds.BX - 304, w->Bounds.BY - 4);
    Root.Release(w->Bounds.BX - 304, w->Bounds.BY - 4);
    Root.Run();
    EXPECT_EQ(w->Bounds.Width(), w->MinWidth);
}

TEST_F(WindowTest, ResizingRefusesLessThanTheMinimumWhileMovingIgnoresIt)
{
    Window* w = Open(Rect(300, 200, 600, 350), "Resize"); // 300 x 150
    auto* child = new Counter(Rect(250, 100, 290, 140));
    child->GrowMode = View::GrowAll;
    w->Insert(Own(child));    // at (550, 300)
    Root.Press(595, 345);     // in the grip
    Root.MoveMouse(395, 345); // width 100 < 150: refused
    Root.MoveMouse(445, 345); // width 150: accepted
    Root.MoveMouse(445, 240); // height 45
    Root.MoveMouse(445, 226); // height 31: accepted
    Root.MoveMouse(445, 225); // height 30 < 31: refused
    Root.Release(445, 225);
    Root.Run();
    // The grip lies 5 pixels inside the corner, so the width is x + 5 - 300 and the height y + 5 -
    // 200. The last accepted positions, 445 and 226, give 150 and 31.
    EXPECT_EQ(w->Bounds, Rect(300, 200, 450, 231));
    // GrowAll moves both corners with the window's lower right one, which went 150 left and 119
    // up: (550, 300) becomes (400, 181), and the size stays 40 by 40.
    EXPECT_EQ(child->Bounds, Rect(400, 181, 440, 221)) << "children follow their grow modes";
    w->Hide();
    delete w; // unlinks it from the root, which forgets it as Current

    Window* small = Open(Rect(100, 100, 200, 120), "Small"); // 100 x 20: below both minimums
    Root.Press(120, 105);
    Root.MoveMouse(170, 125);
    Root.Release(170, 125);
    Root.Run();
    // The minimum applies to resizing only. This window is below it and still moves by the full
    // (50, 20), keeping its 100 by 20.
    EXPECT_EQ(small->Bounds, Rect(150, 120, 250, 140));
}

TEST_F(WindowTest, KeyboardDragMovesByThreePixelsUntilEnter)
{
    Window* w = Open(Rect(100, 100, 300, 250), "Keys");
    Root.Key(KbCtrlF5);
    Root.Key(KbRight);
    Root.Key(KbRight);
    Root.MoveMouse(400, 400); // the mouse does not take part
    Root.Key(KbDown);
    Root.Key(KbEsc);             // does not cancel
    Root.Key(KbLeft, ShiftLeft); // Shift resizes
    Root.Key(KbUp, ShiftRight);
    Root.Key(KbEnter);
    Root.Key(KbRight); // after Enter: an ordinary key again
    Root.Run();
    // Two steps right and one down move the window to (106, 103). With Shift only the lower right
    // corner moves: left takes BX from 306 to 303, up takes BY from 253 to 250. The last key comes
    // after Enter and changes nothing.
    EXPECT_EQ(w->Bounds, Rect(106, 103, 303, 250));

    // A window that cannot be resized moves with Shift too.
    w->Flags &= ~Window::Resizable;
    Root.Key(KbCtrlF5);
    Root.Key(KbLeft, ShiftLeft);
    Root.Key(KbEnter);
    Root.Run();
    // Without the Resizable flag both edges go 3 to the left and the width of 197 is kept.
    EXPECT_EQ(w->Bounds, Rect(103, 103, 300, 250));
}

TEST_F(WindowTest, ZoomedWindowsDoNotMoveAndModalOnesZoomOverTheMenuBar)
{
    auto* desk = new Group(Rect(1, 21, 638, 458));
    Root.Insert(Own(desk));
    auto* w = new Window(Rect(100, 80, 400, 300), "Zoom");
    desk->Insert(Own(w));
    w->Show();
    w->SetSizeState(Group::SizeZoomed);
    const Rect zoomed = w->Bounds;
    Root.Press(300, 30);
    Root.MoveMouse(350, 60);
    Root.Release(350, 60);
    Root.Key(KbCtrlF5);
    Root.Key(KbRight);
    Root.Key(KbEnter);
    Root.Run();
    // Neither the drag by the title at row 30 nor the keyboard drag may move a zoomed window.
    EXPECT_EQ(w->Bounds, zoomed);
    // Goes through the normal size first, so that the next zoom computes its bounds anew with the
    // Modal bit set.
    w->SetSizeState(Group::SizeNormal);
    w->State |= View::Modal;
    w->SetSizeState(Group::SizeZoomed);
    // Only the top edge differs from the ordinary zoom: 1 instead of 22. Left, right and bottom
    // still follow the owner's bounds.
    EXPECT_EQ(w->Bounds, Rect(2, 1, 637, 457));
    // The bit was set by hand to reach the modal rule without running the window, so it is taken
    // away by hand before the hide.
    w->State &= ~View::Modal;
    w->Hide();
}

// ---------------------------------------------------------------------------------------
// The drawing helpers

TEST_F(WindowTest, FocusBracketsAreThickStrokesWithInwardTicks)
{
    View v(Rect(100, 100, 200, 130));
    v.State |= View::Selected;
    // DrawFocus is called directly and not through DrawParts, so the test sets the mask itself.
    v.DrawMask = View::DmFocus;
    v.DrawFocus();
    const int on = ViewColours[2];
    // The points cover the three columns of the left stroke, its counterpart on the right, and the
    // ticks that reach inward to columns 106 and 194.
    for (Point p :
         {Point{101, 115}, Point{102, 102}, Point{103, 128}, Point{198, 115}, Point{106, 102}, Point{194, 128}})
        EXPECT_EQ(Pixel(p.X, p.Y), on) << p.X << "," << p.Y;
    EXPECT_NE(Pixel(108, 115), on);
    v.State &= ~View::Selected;
    v.DrawFocus();
    EXPECT_EQ(Pixel(102, 115), ViewColours[1]) << "deselected brackets are erased";
}

TEST_F(WindowTest, HotLetterUnderlineSitsLowerUnderDescenders)
{
    DrawTextHot(100, 100, "Yes", 15, 1);
    for (int x = 100; x <= 106; ++x)
        EXPECT_EQ(Pixel(x, 112), 15) << x;
    EXPECT_NE(Pixel(107, 112), 15);
    // The hot letter is counted from 1, so the fourth one stands at 100 + 3 * 8 = 124. Its line is
    // at y + 14 instead of y + 12, clear of the tail of the y.
    DrawTextHot(100, 200, "Copy", 15, 4);
    for (int x = 124; x <= 130; ++x)
        EXPECT_EQ(Pixel(x, 214), 15) << x;
    DrawTextOnBar(300, 300, "ab", 15, 4);
    EXPECT_EQ(Pixel(300, 300), 4);
    // The bar is one pixel wider and higher than two cells of 8 by 14: columns 300 to 316 and rows
    // 300 to 314. The next column and row stay black.
    EXPECT_EQ(Pixel(316, 314), 4);
    EXPECT_EQ(Pixel(317, 314), 0);
    EXPECT_EQ(Pixel(316, 315), 0);
}

TEST_F(WindowTest, ScaledTextThickensAndGoesBackToOneToOne)
{
    DrawScaledText(100, 100, 2, 2, "I", 15);
    int lit = 0;
    for (int y = 90; y < 140; ++y)
        for (int x = 95; x < 125; ++x)
            lit += Pixel(x, y) == 15;
    DrawText(300, 100, "I", 15);
    int plain = 0;
    for (int y = 90; y < 140; ++y)
        for (int x = 295; x < 325; ++x)
            plain += Pixel(x, y) == 15;
    EXPECT_GT(plain, 0);
    // Doubling both directions alone gives four times the pixels, so only more than that shows
    // that the strokes were widened too.
    EXPECT_GT(lit, 4 * plain) << "twice the size in both directions, strokes widened";
    EXPECT_EQ(Gfx().TextWidth("AB"), 16) << "the size is back to 1:1";
}

TEST_F(WindowTest, BevelIsRaisedOrSunkenOnTheEdgesExactly)
{
    // A copy, so the shared table keeps its colours for other tests. Entries counts from 0 while
    // colour numbers count from 1, hence the - 1.
    ColourTable colours = ViewColours;
    colours.Entries[9 - 1] = 14; // light
    colours.Entries[10 - 1] = 5; // dark
    View v(Rect(0, 0, 1, 1));
    v.Colours = &colours;
    DrawBevel(v, Rect(10, 10, 30, 20), true);
    EXPECT_EQ(Pixel(10, 15), 14);
    EXPECT_EQ(Pixel(20, 10), 14);
    EXPECT_EQ(Pixel(30, 15), 5);
    EXPECT_EQ(Pixel(20, 20), 5);
    // The inside and the column beyond the right edge stay black: the bevel draws the four edges
    // and fills nothing.
    EXPECT_EQ(Pixel(20, 15), 0);
    EXPECT_EQ(Pixel(31, 15), 0);
    DrawBevel(v, Rect(10, 10, 30, 20), false);
    EXPECT_EQ(Pixel(10, 15), 5);
    EXPECT_EQ(Pixel(30, 15), 14);
}

TEST_F(WindowTest, MouseSetUpCentresThePointerWithinTheScreensRange)
{
    SetupMouse();
    EXPECT_EQ(Events().MouseX(), 319);
    EXPECT_EQ(Events().MouseY(), 239);
    EXPECT_EQ(Events().CurrentPointerShape(), PointerShape::Arrow);
    Events().SetPointerPosition(1000, 1000);
    // A position far outside is held at 633 and 471, short of the last column 639 and the last row
    // 479.
    EXPECT_EQ(Events().MouseX(), 633);
    EXPECT_EQ(Events().MouseY(), 471);
}

} // namespace VEL52_UNIT
} // namespace
