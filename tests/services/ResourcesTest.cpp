// The program's resources as it uses them: the search for the resource file, the
// built VEL52.RES with its texts, colour tables, icons, adapter table and font,
// the fault on a damaged file, and the companion paths.
#include "services/Resources.h"
#include "platform/Kamenicky.h"
#include "platform/display/Graphics.h"
#include "resfile/ResourceFile.h"
#include "tests/resfile/ResourceTestSupport.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace fs = std::filesystem;
using ResourceTest::ReadBytes;
using ResourceTest::ScratchCurrentDirectory;
using ResourceTest::UniqueName;
using ResourceTest::WriteBytes;

namespace {

// Builds the bytes of a resource file from its items. If composing fails, the test is marked
// failed with the reason and gets an empty container, so the caller carries on without a check of
// its own.
std::vector<uint8_t> Container(std::vector<ResourceItem> items)
{
    std::string error;
    auto bytes = ResourceFile::Compose(std::move(items), error);
    EXPECT_TRUE(bytes) << error;
    return bytes.value_or(std::vector<uint8_t>{});
}

// A container whose string 2102 is `text`.
std::vector<uint8_t> MarkedContainer(const std::string& text)
{
    // The size of the text block, low byte first, then the text behind its length byte: "x" gives
    // 2, 0, 1, 'x'. The size's high byte is fixed at 0, so `text` may have at most 254 characters.
    std::vector<uint8_t> list = {static_cast<uint8_t>(text.size() + 1), 0, static_cast<uint8_t>(text.size())};
    list.insert(list.end(), text.begin(), text.end());
    list.insert(list.end(), {1, 0, 0x36, 0x08, 1, 0, 0, 0}); // 2102, one, offset 0
    return Container({{"Strings", ObjectType::StringList, list}});
}

// Sets or clears an environment variable for a test's lifetime.
class EnvironmentVariable {
public:
    // Remembers the old value and then sets the new one; a null `value` removes the variable
    // instead.
    EnvironmentVariable(const char* name, const char* value) : name_(name)
    {
        // Copied into a string at once, because the pointer from getenv may not survive the change
        // that follows.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back the value found on entry. Two objects for the same variable must therefore end in
    // reverse order, as scopes do by themselves.
    ~EnvironmentVariable()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Kept as a pointer and used again in the destructor, so the name must outlive the object; the
    // tests pass literals.
    const char* name_;
    // Without a value if the variable was not set, which differs from one set to an empty text:
    // the first is removed again, the second restored.
    std::optional<std::string> old_;
};

// The built resource file, opened as the stand-alone file of a name of its own.
class BuiltResources : public ::testing::Test {
protected:
    // Works on a copy under a unique name, so the search finds this file and no other. A failed
    // ASSERT here keeps the test body from running at all.
    void SetUp() override
    {
        const auto bytes = ReadBytes(ResourceTest::BuiltResources());
        ASSERT_FALSE(bytes.empty()) << "VEL52.RES has not been built";
        WriteBytes(name_ + ".RES", bytes);
        ASSERT_TRUE(TryOpenResources(name_));
    }
    // The open resource file is shared by the whole program, not held by the fixture. Closing it
    // here, before scratch_ is destroyed, keeps it from being used by the next test.
    void TearDown() override { CloseResources(); }

    ScratchCurrentDirectory scratch_;
    std::string name_ = UniqueName("built");
};

// Decodes pixel (x, y) of a 32 x 32 planar image.
int PixelOf(std::span<const uint8_t> image, int x, int y)
{
    // After 4 bytes of header each row has 16 bytes, 4 for each plane. Pixel (10, 2) reads bytes
    // 37, 41, 45 and 49 and takes bit 5 of each. x and y must be 0 to 31.
    int colour = 0;
    for (int plane = 0; plane < 4; ++plane) {
        const uint8_t byte = image[4 + y * 16 + plane * 4 + x / 8];
        // The first plane ends up as the highest bit of the colour, and the leftmost pixel of a
        // byte is its top bit.
        colour = colour << 1 | (byte >> (7 - x % 8) & 1);
    }
    return colour;
}

// Turns a text as the table writes it into the program's own form: the two characters \r become
// one carriage return, then UTF-8 becomes the Kamenicky code. A text that cannot be converted
// marks the test as failed.
std::string QuotedText(std::string text)
{
    // The search goes on from the carriage return just put in, which cannot match again, so the
    // loop ends.
    for (size_t at = 0; (at = text.find("\\r", at)) != std::string::npos;)
        text.replace(at, 2, "\r");
    std::string converted;
    EXPECT_TRUE(Utf8ToKamenicky(text, converted)) << text;
    return converted;
}

} // namespace

// --- texts ----------------------------------------------------------------------------------

TEST_F(BuiltResources, StringsGiveTheirTextsAndGapsGiveNothing)
{
    EXPECT_EQ(GetString(2102), "O~K~");
    EXPECT_EQ(GetString(2001), "");
    // The literal is split because the C after \xE6 would otherwise be read as another hex digit.
    EXPECT_EQ(GetString(13009), "ADDRESS : BUFFER :   \xE6"
                                "C :");
    EXPECT_EQ(GetString(20500), "\r\x19 \x18 \x1B \x1A \xB3 (Ctrl+) Home, End \xB3 Enter, Esc - abandon editing");
    // The trailing blanks belong to the text and must survive.
    EXPECT_EQ(GetString(10010), "~O~pen      ");
    EXPECT_EQ(GetString(13108), "") << "programmer codes from 08 on have no text";
    EXPECT_EQ(GetString(0), "");
    EXPECT_EQ(GetString(65535), "");
    // Beyond the 16-bit numbers a string list holds, and still just an empty answer.
    EXPECT_EQ(GetString(100000), "");
}

// Compares the built texts with a table of number, tab and text. Empty lines and those starting
// with # are passed over.
TEST_F(BuiltResources, EveryQuotedTextMatchesExactly)
{
    std::ifstream quoted(VEL52_SOURCE_DIR "/tests/services/strings-quoted.tsv");
    ASSERT_TRUE(quoted);
    std::string line;
    int checked = 0;
    while (std::getline(quoted, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first tab separates the number; anything behind it is text.
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const int number = std::stoi(line.substr(0, tab));
        EXPECT_EQ(GetString(number), QuotedText(line.substr(tab + 1))) << number;
        ++checked;
    }
    // Guards against a table that is cut short or read as empty, which the loop alone would pass.
    // The count has to change whenever a text is added to or taken from the table.
    EXPECT_EQ(checked, 145);
}

TEST_F(BuiltResources, StringListHoldsAllTheProgramsTexts)
{
    const auto list = GetResourceAs<StringList>("Strings");
    ASSERT_TRUE(list);
    const auto numbers = list->Numbers();
    // Changes with the program's texts, as does the count in the test above.
    EXPECT_EQ(numbers.size(), 169u);
    for (uint16_t number : numbers) {
        EXPECT_FALSE(GetString(number).empty()) << number;
        // A text is stored behind a single length byte, so 255 characters is the most it can have.
        EXPECT_LE(GetString(number).size(), 255u);
    }
    // Records ascend and runs do not overlap.
    const auto& records = list->Records();
    // A run of 3 from 2100 covers 2100 to 2102, so the next may start at 2103 but not before.
    // Starting at 1 gives each record a predecessor.
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_GE(records[i].First, records[i - 1].First + records[i - 1].Count);
}

TEST(ResourceStrings, NothingIsFoundWhenClosed)
{
    // Tests share the open file, so this one closes whatever may be open before asking for
    // anything.
    CloseResources();
    EXPECT_EQ(GetString(2102), "");
    EXPECT_FALSE(GetResource("Strings"));
}

// --- objects --------------------------------------------------------------------------------

TEST_F(BuiltResources, ColourTablesAreTheRowsOfEachScheme)
{
    const auto tables = GetResourceAs<ColourTables>("Palettes");
    ASSERT_TRUE(tables);
    // The arguments are the table's number and the colour scheme. The row's first byte is its
    // length, and the colours follow from index 1.
    EXPECT_EQ(tables->Entry(1008, 1), (ColourTableBytes{15, 8, 7, 0xF, 0, 0, 0, 0, 0, 0xF, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(tables->Entry(1005, 2), (ColourTableBytes{15, 2, 0, 0xF, 2, 0xE, 0, 0, 0, 0xF, 0, 7, 8, 8, 0, 0}));
    EXPECT_EQ(tables->Entry(1014, 0),
              (ColourTableBytes{15, 0, 0xF, 0xF, 0, 0xF, 0xF, 0, 0, 0xF, 0xF, 0xF, 0, 0, 0, 0}));
    // An empty table, a number on either side of the range and a scheme past the last one all give
    // sixteen zeros, so a caller cannot tell them apart.
    EXPECT_EQ(tables->Entry(1018, 2), ColourTableBytes{});
    EXPECT_EQ(tables->Entry(999, 0), ColourTableBytes{});
    EXPECT_EQ(tables->Entry(1025, 0), ColourTableBytes{});
    EXPECT_EQ(tables->Entry(1000, 3), ColourTableBytes{});

    // LoadColourTable takes the length from the row, and the indices stay those of the row: colour
    // 1 is at index 1.
    const ColourTable menu = LoadColourTable(1010, 2);
    EXPECT_EQ(menu.Length, 15);
    EXPECT_EQ(menu[1], 7);
    EXPECT_EQ(menu[5], 4);
    EXPECT_EQ(menu[14], 7);
    // A table without colours is reported by its length of 0.
    EXPECT_EQ(LoadColourTable(1013, 1).Length, 0);
}

TEST_F(BuiltResources, IconsHoldOnePictureForEachScheme)
{
    const char* keys[] = {"ic3D_7400", "ic7400_OP", "icCOM",  "icCONFIG",   "icEDIT_BUF", "icFILL_BUF", "icFLAG1",
                          "icFLAG2",   "icFLAG3",   "icHELP", "icOPEN_BIN", "icSAVE_BIN", "icSHOW_BUF"};
    for (const char* key : keys) {
        const auto icon = GetResourceAs<IconImages>(key);
        ASSERT_TRUE(icon) << key;
        // The pixels take 32 rows of 16 bytes, 512, and with the 4 bytes of header PixelOf stays
        // below 516, inside the 518.
        for (int scheme = 0; scheme < 3; ++scheme)
            EXPECT_EQ(icon->Image(scheme).size(), 518u) << key;
        // The monochrome picture uses black and white only, the grey one the greys.
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const int mono = PixelOf(icon->Image(0), x, y);
                const int grey = PixelOf(icon->Image(1), x, y);
                // ASSERT rather than EXPECT, so a wrong picture gives one message and not up to
                // 1024.
                ASSERT_TRUE(mono == 0 || mono == 15) << key << " " << x << "," << y;
                ASSERT_TRUE(grey == 0 || grey == 7 || grey == 8 || grey == 15) << key;
            }
        }
    }
    EXPECT_FALSE(GetResource("icNONE"));
}

TEST_F(BuiltResources, DriversOfTheDetectedAdapterAreRegistered)
{
    {
        // Removes the variable, so the adapter is the default one whatever the tester's
        // environment says. Each block restores it before the next begins.
        EnvironmentVariable adapter("VEL52_ADAPTER", nullptr);
        EXPECT_EQ(DetectAdapter(), Bgi::Vga);
        ASSERT_TRUE(RegisterDrivers());
        // Width and height are the third and fourth values. The modes are listed in rising
        // resolution and numbered from 0.
        EXPECT_EQ(RegisteredDriver(),
                  (std::vector<AdapterMode>{{9, 0, 640, 200, 0x0E}, {9, 1, 640, 350, 0x10}, {9, 2, 640, 480, 0x12}}));
        ReleaseDrivers();
        EXPECT_TRUE(RegisteredDriver().empty());
    }
    {
        // Blanks around the name and small letters are accepted.
        EnvironmentVariable adapter("VEL52_ADAPTER", " ega ");
        ASSERT_TRUE(RegisterDrivers());
        EXPECT_EQ(RegisteredDriver().size(), 2u);
        EXPECT_EQ(RegisteredDriver()[1], (AdapterMode{3, 1, 640, 350, 0x10}));
    }
    {
        EnvironmentVariable adapter("VEL52_ADAPTER", "none");
        EXPECT_EQ(DetectAdapter(), 0);
        EXPECT_FALSE(RegisterDrivers());
        // The EGA modes of the block above were not released, so an empty list shows that a failed
        // registration drops the earlier drivers too.
        EXPECT_TRUE(RegisteredDriver().empty());
    }
    ReleaseDrivers();
}

#ifdef VEL52_HAVE_KITFONT
TEST_F(BuiltResources, KitFontIsInstalledAsTheUserFontEqui)
{
    // The number is chosen at registration, so the test relies only on it not being negative. -1
    // stands for a font that is not registered.
    const int number = RegisterFont(FontSelector::Equidistant);
    EXPECT_GE(number, 0);
    EXPECT_EQ(RegisteredFont(FontSelector::Equidistant), number);
    ReleaseFont(FontSelector::Equidistant);
    EXPECT_EQ(RegisteredFont(FontSelector::Equidistant), -1);
}
#endif

// One file with a usable font and several items that cannot be used. It must open all the same: a
// bad item is noticed when it is asked for and gives -1, false or nothing, without ending the
// program.
TEST(ResourceObjects, FontsDriversAndUnknownTypesOfAFile)
{
    ScratchCurrentDirectory scratch;
    const std::string name = UniqueName("objects");
    // The size goes first, low byte first: 0x0E00 is 3584. The font's data must follow in exactly
    // that length, hence the resize to 2 + 3584.
    std::vector<uint8_t> font = {0x00, 0x0E}; // 3584 bytes
    font.resize(2 + 3584, 0x18);
    // The same form with a size of 10, which agrees with its data. It is refused as a font all the
    // same.
    std::vector<uint8_t> shortFont = {10, 0};
    shortFont.resize(12, 1);
    // Modes that are not those of the VGA the graphics layer drives.
    const std::vector<uint8_t> wrongDrivers = {1, 0, 9, 0, 0, 0, 0x80, 2, 0xE0, 1, 0x12, 0};
    WriteBytes(name + ".res", Container({
                                  {"EquidistantFont", ObjectType::Font, font},
                                  {"ScriptFont", 994, shortFont},
                                  {"BGIdrivers", ObjectType::DriverSet, wrongDrivers},
                                  {"Odd", 4711, {1, 2, 3}},
                                  {"Palettes", ObjectType::ColourTables, {1, 2, 3}},
                              }));
    ASSERT_TRUE(TryOpenResources(name));
    EXPECT_EQ(GetString(2102), "") << "no string list: every text is empty";

    const int number = RegisterFont(FontSelector::Equidistant);
    EXPECT_GE(number, 0);
    EXPECT_EQ(RegisteredFont(FontSelector::Equidistant), number);
    EXPECT_EQ(RegisterFont(FontSelector::Script), -1) << "not a bitmap font";
    EXPECT_EQ(RegisterFont(FontSelector::SansSerif), -1) << "missing";
    EXPECT_EQ(RegisterFont(77), -1) << "no such selector";
    ReleaseFont(FontSelector::Equidistant);

    {
        EnvironmentVariable adapter("VEL52_ADAPTER", "VGA");
        // The adapter is known and the item is there; its modes alone make this fail.
        EXPECT_FALSE(RegisterDrivers());
    }
    EXPECT_FALSE(GetResource("Odd")) << "no loader for the type";
    EXPECT_FALSE(GetResource("Palettes")) << "damaged colour tables";
    // The damaged tables end as an empty table, so code that draws needs no check of its own for
    // them.
    EXPECT_EQ(LoadColourTable(1000, 0).Length, 0);

    // A loader registered for a type builds its objects.
    RegisterLoader(4711, [](uint16_t type, std::span<const uint8_t> data) {
        // A loader refuses data by returning nothing. The "Odd" item has three bytes, so it is
        // accepted.
        return data.size() == 3 ? std::make_unique<ResourceObject>(type) : nullptr;
    });
    // The same call failed above with the same file open, so the failure was not remembered and a
    // loader may be registered late.
    const auto odd = GetResource("Odd");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->Type(), 4711);
    CloseResources();
}

// --- finding and opening the file -------------------------------------------------------------

TEST(ResourceSearch, CurrentDirectoryThenProgramDirectoryThenTheExecutable)
{
    // Puts a differently marked copy in each of the three places and removes the winner each time,
    // so string 2102 tells which place the next search reached.
    ScratchCurrentDirectory scratch;
    const std::string name = UniqueName("search");
    const fs::path inProgramDir = ProgramDir() + name + ".res";
    const fs::path executable = ProgramDir() + name;
    WriteBytes(inProgramDir, MarkedContainer("program dir"));
    // The endings .Res and .res are written differently on purpose: the search must not depend on
    // their case.
    WriteBytes(name + ".Res", MarkedContainer("current dir"));
    std::vector<uint8_t> program(4096, 0x90);
    const auto appended = MarkedContainer("appended");
    // The trailer holds where the container starts and how long it is. The start must equal the
    // length of the program bytes, 4096, and the trailer must be the last thing in the file.
    const auto trailer = ResourceFile::Trailer(4096, static_cast<uint32_t>(appended.size()));
    program.insert(program.end(), appended.begin(), appended.end());
    program.insert(program.end(), trailer.begin(), trailer.end());
    WriteBytes(executable, program);

    ASSERT_TRUE(TryOpenResources(name));
    EXPECT_EQ(GetString(2102), "current dir");
    fs::remove(name + ".Res");
    // Opens again without closing first; the new file replaces the old one.
    ASSERT_TRUE(TryOpenResources(name));
    EXPECT_EQ(GetString(2102), "program dir");
    fs::remove(inProgramDir);
    // With both separate files gone, the path is that of the executable itself, without an ending.
    EXPECT_EQ(ResourcePath(name), executable.string());
    ASSERT_TRUE(TryOpenResources(name));
    EXPECT_EQ(GetString(2102), "appended");
    fs::remove(executable);
    EXPECT_FALSE(TryOpenResources(name)) << "nothing to open is a fault";
    CloseResources();
}

TEST(ResourceSearch, OwnNameFallsBackToTheResourcesAppendedToTheProgram)
{
    ScratchCurrentDirectory scratch;
    // Such a file would be found before the appended copy, and the test would then say nothing
    // about the copy. The empty scratch directory rules out the other place.
    if (!FindCompanion(ProgramName(), ".RES").empty())
        GTEST_SKIP() << "a resource file of the test program's name lies beside it";
    EXPECT_EQ(ResourcePath(ProgramName()), ProgramPath());
    // The build appends VEL52.RES to this test program as to the real one.
    ASSERT_TRUE(TryOpenResources(ProgramName()));
    EXPECT_EQ(GetString(2102), "O~K~");
    EXPECT_TRUE(GetResourceAs<ColourTables>("Palettes"));
    CloseResources();
}

TEST(ResourceSearch, HelpFileIsFoundBesideTheResources)
{
    ScratchCurrentDirectory scratch;
    const std::string beside = ProgramDir() + ProgramName() + ".HLP";
    // A help file there would make the check for an empty path fail, so the test is skipped, not
    // failed.
    if (fs::exists(beside))
        GTEST_SKIP() << "a help file of the test program's name lies beside it";
    // An empty path is the answer when there is no help file.
    EXPECT_EQ(HelpFilePath(), "");
    WriteBytes(ProgramName() + ".hlp", {'h', 'i'});
    // Compares the file name alone, which leaves open whether the path is given as relative or
    // absolute.
    EXPECT_EQ(fs::path(HelpFilePath()).filename(), ProgramName() + ".hlp");
}

TEST(ResourceFault, DamagedFileEndsTheProgramWithTheFaultText)
{
    ScratchCurrentDirectory scratch;
    // A fixed name: the death test's child runs this test again in a process of
    // its own, and must find the same name in its own scratch directory.
    const std::string name = "faulty";
    // Starts from a container that would open, so that the missing end is the only thing wrong
    // with it.
    auto bytes = MarkedContainer("x");
    bytes.resize(bytes.size() - 3); // the index is cut short
    WriteBytes(name + ".RES", bytes);
    // TryOpenResources reports the fault and returns, whereas OpenResources below prints the text
    // and ends the program with code 1.
    EXPECT_FALSE(TryOpenResources(name));
    EXPECT_EQ(ResourceFaultText(name), "\nResource fault ! \n(File " + name + ".RES corrupted.)\n\n");

    // In this style the child starts the test program anew instead of going on from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Standard output goes to the death test's standard error, where it is matched.
    // The child ends inside OpenResources, past every destructor: it removes its own
    // scratch directory at exit.
    static std::filesystem::path childScratch;
    // The pattern is a regular expression, hence the escaped brackets and dot. The $ requires that
    // nothing follows the fault text. Output still buffered is flushed before dup2, so it does not
    // land in the text that is matched.
    EXPECT_EXIT(
        {
            childScratch = scratch.Path();
            std::atexit([] {
                // Takes the error instead of throwing: an exception that left an exit handler
                // would terminate the child and spoil its exit code.
                std::error_code ignored;
                std::filesystem::remove_all(childScratch, ignored);
            });
            std::fflush(stdout);
            dup2(2, 1);
            OpenResources(name);
        },
        ::testing::ExitedWithCode(1), "\nResource fault ! \n\\(File faulty\\.RES corrupted\\.\\)\n\n$");
}

TEST(ResourceFault, FileWithoutSignatureOpensWithEveryItemMissing)
{
    ScratchCurrentDirectory scratch;
    const std::string name = UniqueName("nosig");
    WriteBytes(name + ".RES", {'N', 'O', 'T', ' ', 'R', 'E', 'S'});
    // Unlike the cut file above, a file that does not start with the signature is no fault: it
    // opens as one that has no items, and each lookup comes back empty.
    ASSERT_TRUE(TryOpenResources(name));
    EXPECT_EQ(GetString(2102), "");
    EXPECT_FALSE(GetResource("Strings"));
    CloseResources();
}

// --- the executable's copy ---------------------------------------------------------------------

TEST(ResourceAttach, RescompAppendsOnceAndTheProgramFindsIt)
{
    // Runs the real rescomp on a made-up program: attach, attach again, then try a damaged file.
    // The program's own bytes must come through unchanged each time.
    ScratchCurrentDirectory scratch;
    std::vector<uint8_t> program(3000);
    // The values repeat only after 256 bytes, so bytes lost or shifted by less than that show up
    // in the comparison.
    for (size_t i = 0; i < program.size(); ++i)
        program[i] = static_cast<uint8_t>(i * 7);
    WriteBytes("prog", program);
    // Set before attaching, so the check further down shows that the execute permission outlives
    // the rewriting.
    fs::permissions("prog", fs::perms::owner_all);
    const std::vector<std::string> attach = {RESCOMP_PATH, "attach", "prog", ResourceTest::BuiltResources().string()};
    ASSERT_EQ(testsupport::RunToEnd(attach), 0);
    const auto once = ReadBytes("prog");
    ASSERT_EQ(testsupport::RunToEnd(attach), 0) << "attaching again replaces the copy";
    // Identical to the byte: the old copy was taken off before the new one went on, otherwise the
    // file would grow with each build.
    EXPECT_EQ(ReadBytes("prog"), once);
    EXPECT_TRUE((fs::status("prog").permissions() & fs::perms::owner_exec) != fs::perms::none);

    const auto container = ReadBytes(ResourceTest::BuiltResources());
    // Checked before the comparison with the program, which needs `once` to be at least as long.
    // The three parts follow each other without padding.
    ASSERT_EQ(once.size(), program.size() + container.size() + ResourceFile::TrailerSize);
    EXPECT_TRUE(std::equal(program.begin(), program.end(), once.begin()));
    ResourceFile file;
    ASSERT_EQ(file.OpenAppended("prog"), ResourceFile::Status::Ok);
    ResourceFile reference;
    ASSERT_EQ(reference.OpenStandalone(ResourceTest::BuiltResources()), ResourceFile::Status::Ok);
    // Compares the appended copy with the separate file by the number of items; the string below
    // then proves that the data is reached from the shifted start.
    EXPECT_EQ(file.Index().size(), reference.Index().size());
    const auto strings = file.Read("Strings");
    ASSERT_TRUE(strings);
    EXPECT_EQ(StringList::Load(strings->Data)->Get(2102), "O~K~");

    // A damaged resource file is not attached.
    WriteBytes("bad.RES", {'F', 'B', 'P', 'R', 1});
    // A result other than 0 means refused. The tool's message is expected, so its error output is
    // thrown away.
    EXPECT_NE(testsupport::RunToEnd({RESCOMP_PATH, "attach", "prog", "bad.RES"},
                                    testsupport::ChildOptions().Err(testsupport::ChildStream::Null())),
              0);
    // The refusal must come before anything is written: the program still carries its earlier
    // copy.
    EXPECT_EQ(ReadBytes("prog"), once);
}

// --- companion paths -----------------------------------------------------------------------------

TEST(CompanionPaths, TempDirWithoutTempIsTheSystemTemporaryDirectory)
{
    // Both variables have to go, as either could name another directory.
    EnvironmentVariable temp("TEMP", nullptr);
    EnvironmentVariable tmpdir("TMPDIR", nullptr);
    EXPECT_EQ(TempDir(), "/tmp/");
    ScratchCurrentDirectory scratch;
    // A second object for TEMP. It found the variable unset and ends first, so `temp` still
    // restores the value from before the test.
    EnvironmentVariable ours("TEMP", scratch.Path().c_str());
    // The slash at the end is added, so callers can append a file name directly.
    EXPECT_EQ(TempDir(), scratch.Path().string() + "/");
}

TEST(CompanionPaths, RandomFileNamesUseDigitsAndTheLettersAToY)
{
    // The names are random, so one sample proves little: 2000 names of 8 characters make a stray Z
    // very likely to show.
    for (int i = 0; i < 2000; ++i) {
        const std::string name = RandomFileName();
        ASSERT_EQ(name.size(), 8u);
        for (char c : name)
            ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Y')) << name;
    }
}

TEST(CompanionPaths, ProgramNameAndDirectoryDescribeTheExecutable)
{
    // Tied to the name under which the build creates this test program.
    EXPECT_EQ(ProgramName(), "test_services");
    EXPECT_EQ(ProgramDir().back(), '/');
    // The directory ends in a slash, so the two parts join without a separator; other tests here
    // build their paths that way.
    EXPECT_EQ(ProgramDir() + ProgramName(), ProgramPath());
}

} // namespace VEL52_UNIT
} // namespace
