// The about box: its texts, and the waving flags that only VGA shows.
#include "tests/app/AppCommandFixture.h"

#include "app/AboutBox.h"
#include "kit/ScaledText.h"
#include "services/AnimatedIcon.h"

#include <memory>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

class AboutBox : public AppCommandTest {
protected:
    std::vector<std::string> Texts(Dialog& box)
    {
        std::vector<StaticText*> texts = ChildrenOf<StaticText>(box);
        std::reverse(texts.begin(), texts.end());
        std::vector<std::string> result;
        for (StaticText* t : texts)
            result.push_back(t->Text);
        return result;
    }
};

TEST_F(AboutBox, ShowsTheProductVersionAndMakerLines)
{
    std::unique_ptr<Dialog> box(BuildAboutBox());
    EXPECT_EQ(box->Title, "Information");
    EXPECT_EQ(box->Bounds.Width(), 399);
    EXPECT_EQ(box->Bounds.Height(), 194);
    const std::vector<std::string> texts = Texts(*box);
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[0], "VEL 52");
    EXPECT_EQ(texts[1], "ver.  3.50 (r)");
    for (size_t i = 2; i < texts.size(); ++i)
        EXPECT_FALSE(texts[i].empty()) << "maker line " << i - 2;
    auto scaled = ChildrenOf<ScaledText>(*box);
    ASSERT_EQ(scaled.size(), 1u);
    EXPECT_EQ(Relative(*scaled[0]).AY, 25);
    EXPECT_GE(Relative(*scaled[0]).AX, 125);
}

TEST_F(AboutBox, WavesTwoFlagsAgainstEachOtherOnVga)
{
    std::unique_ptr<Dialog> box(BuildAboutBox());
    std::vector<AnimatedIcon*> flags = ChildrenOf<AnimatedIcon>(*box);
    std::reverse(flags.begin(), flags.end());
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(Relative(*flags[0]), Rect(40, 25, 71, 56));
    EXPECT_EQ(Relative(*flags[1]), Rect(320, 25, 351, 56));
    for (AnimatedIcon* flag : flags)
        for (const auto& frame : flag->Frames)
            EXPECT_NE(frame, nullptr) << "the flag pictures are in the resource file";
}

TEST_F(AboutBox, HasNoFlagsOnOtherAdapters)
{
    const int driver = GraphicsDriver;
    // The adapter is looked at while the box is being built, so the global is switched just for
    // that call and put back before the checks, where a failure could no longer leak it.
    GraphicsDriver = Bgi::Ega;
    std::unique_ptr<Dialog> box(BuildAboutBox());
    GraphicsDriver = driver;
    EXPECT_TRUE(ChildrenOf<AnimatedIcon>(*box).empty());
    EXPECT_EQ(Texts(*box).size(), 7u);
}

TEST_F(AboutBox, TheCommandRunsItUntilOK)
{
    AtTop<Dialog>([this](Dialog& box) {
        EXPECT_EQ(box.Title, "Information");
        Snapshot("about-box");
    });
    Root.Key(KbEnter);
    AboutBoxCommand();
    EXPECT_EQ(TheDesktop->WindowCount(), 0);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
