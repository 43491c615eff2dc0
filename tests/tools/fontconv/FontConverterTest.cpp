// The kit font and the converter that makes it: console fonts in both PSF layouts
// (and broken ones), the pixel-art glyph file, the code page mapping of the
// generated font, and the converter's refusal to leave a character without a glyph.
#include "platform/Kamenicky.h"
#include "platform/display/BitmapFont.h"
#include "tests/platform/display/GraphicsFixture.h"
#include "tests/support/ChildProcess.h"
#include "tools/fontconv/GlyphArt.h"
#include "tools/fontconv/PsfFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

const char* ConsoleFont = "/usr/share/consolefonts/Uni2-VGA14.psf.gz";

void Put32(std::vector<uint8_t>& d, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        d.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A PSF2 font of two 8 x 2 glyphs: glyph 0 for 'A'; glyph 1 for 'B' and U+010D, with a
// sequence (after FEh) that must not count as a character of its own.
std::vector<uint8_t> Psf2()
{
    std::vector<uint8_t> d = {0x72, 0xB5, 0x4A, 0x86};
    for (uint32_t v : {0u, 32u, 1u, 2u, 2u, 2u, 8u}) // version headersize flags length charsize height width
        Put32(d, v);
    d.insert(d.end(), {0x81, 0x42, 0xFF, 0x00});
    d.insert(d.end(), {'A', 0xFF});
    d.insert(d.end(), {'B', 0xC4, 0x8D, 0xFE, 'C', 0xCC, 0x8C, 0xFF}); // U+010D, then C + combining caron
    return d;
}

// The same in PSF1: 256 glyphs of height 2 with a table (mode 02h).
std::vector<uint8_t> Psf1()
{
    std::vector<uint8_t> d = {0x36, 0x04, 0x02, 0x02};
    d.resize(4 + 256 * 2, 0);
    d[4] = 0x81;
    d[5] = 0x42;
    d[6] = 0xFF;
    for (int glyph = 0; glyph < 256; ++glyph) {
        auto put = [&](uint16_t v) { d.insert(d.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); };
        if (glyph == 0)
            put('A');
        if (glyph == 1) {
            put('B');
            put(0x010D);
            put(0xFFFE);
            put('C');
            put(0x030C);
        }
        put(0xFFFF);
    }
    return d;
}

TEST(PsfFontTest, ReadsBothLayoutsThroughTheUnicodeTable)
{
    for (const auto& data : {Psf2(), Psf1()}) {
        PsfFont font;
        std::string error;
        ASSERT_TRUE(font.Parse(data, error)) << error;
        EXPECT_EQ(font.Width(), 8);
        EXPECT_EQ(font.Height(), 2);
        EXPECT_EQ(std::vector<uint8_t>(font.Glyph('A').begin(), font.Glyph('A').end()),
                  (std::vector<uint8_t>{0x81, 0x42}));
        const auto b = font.Glyph('B'), cCaron = font.Glyph(0x010D);
        ASSERT_EQ(b.size(), 2u);
        EXPECT_EQ(b[0], 0xFF);
        EXPECT_TRUE(std::equal(b.begin(), b.end(), cCaron.begin(), cCaron.end()));
        EXPECT_FALSE(font.Has('C')); // only part of a sequence
        EXPECT_FALSE(font.Has(0x030C));
        EXPECT_TRUE(font.Glyph('Z').empty());
    }
}

TEST(PsfFontTest, BrokenFontsAreRefusedWithAReason)
{
    auto cut = [](std::vector<uint8_t> d, size_t n) {
        d.resize(n);
        return d;
    };
    auto patch = [](std::vector<uint8_t> d, size_t at, uint8_t v) {
        d[at] = v;
        return d;
    };
    const std::vector<std::vector<uint8_t>> broken = {
        {},
        {0x12, 0x34, 0x56, 0x78},
        cut(Psf2(), 20),                // header
        cut(Psf2(), 34),                // glyphs
        cut(Psf2(), Psf2().size() - 1), // table
        patch(Psf2(), 12, 0),           // no table
        patch(Psf2(), 20, 3),           // charsize does not match
        patch(Psf2(), 16, 0),           // no glyphs
        patch(Psf2(), 38, 0xC4),        // 'B' becomes a cut UTF-8 sequence
        cut(Psf1(), 3),
        cut(Psf1(), 300),
        cut(Psf1(), Psf1().size() - 1),
        patch(Psf1(), 2, 0x00), // no table
        patch(Psf1(), 3, 0x00), // height 0
    };
    for (size_t i = 0; i < broken.size(); ++i) {
        PsfFont font;
        std::string error;
        EXPECT_FALSE(font.Parse(broken[i], error)) << "case " << i;
        EXPECT_FALSE(error.empty()) << "case " << i;
    }
    PsfFont font;
    std::string error;
    EXPECT_FALSE(font.Load("/nonexistent/font.psf.gz", error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST(PsfFontTest, TheConsoleFontLacksWhatWeDraw)
{
    PsfFont font;
    std::string error;
    ASSERT_TRUE(font.Load(ConsoleFont, error)) << error;
    EXPECT_EQ(font.Width(), 8);
    EXPECT_EQ(font.Height(), 14);
    EXPECT_TRUE(font.Has(0x010D));
    for (char32_t c : {0x25BA, 0x25C4, 0x221E, 0x2229, 0x2261, 0x207F})
        EXPECT_FALSE(font.Has(c)) << std::hex << static_cast<unsigned>(c);
    // It has the pilcrow only as an empty cell.
    ASSERT_TRUE(font.Has(0x00B6));
    EXPECT_TRUE(std::ranges::all_of(font.Glyph(0x00B6), [](uint8_t r) { return r == 0; }));
}

std::string Block(const std::string& header, int rows, const std::string& row = "#......#")
{
    std::string text = header + "\n";
    for (int i = 0; i < rows; ++i)
        text += row + "\n";
    return text;
}

TEST(GlyphArtTest, ParsesBlocksWithCommentsAndBlankLines)
{
    GlyphArt art;
    std::string error;
    const std::string text =
        "// a comment\n\n" + Block("U+25BA pointer", 14, "##....#.") + "\r\n" + Block("U+1F600", 14);
    ASSERT_TRUE(art.Parse(text, error)) << error;
    ASSERT_EQ(art.Glyphs().size(), 2u);
    EXPECT_EQ(art.Glyphs().at(0x25BA)[13], 0xC2);
    EXPECT_EQ(art.Glyphs().at(0x1F600)[0], 0x81);
}

TEST(GlyphArtTest, FaultsAreReportedWithTheirLine)
{
    struct ArtCase {
        std::string text;
        std::string line;
    };
    const ArtCase cases[] = {
        {Block("U+25BA", 13), "line 15:"},                       // a row short at the end
        {Block("U+25BA", 13) + "U+25C4\n", "line 15:"},          // a row short before the next
        {Block("U+25BA", 14, "#......"), "line 2:"},             // a row of 7
        {Block("U+25BA", 14, "#..x...."), "line 2:"},            // a stray character
        {Block("U+25BA", 15), "line 16:"},                       // a row too many
        {Block("25BA", 14), "line 1:"},                          // no U+
        {Block("U+2", 14), "line 1:"},                           // too few digits
        {Block("U+25BAX", 14), "line 1:"},                       // junk after the number
        {Block("U+25BA", 14) + Block("U+25BA", 14), "line 16:"}, // the same code point twice
    };
    for (const auto& c : cases) {
        GlyphArt art;
        std::string error;
        EXPECT_FALSE(art.Parse(c.text, error)) << c.text;
        EXPECT_EQ(error.rfind(c.line, 0), 0u) << error;
        EXPECT_TRUE(art.Glyphs().empty());
    }
}

// The generated kit font. Each byte has its character's glyph from the console font
// or from our drawings; the console font's own glyph wherever it has a real one of
// its own (so the mapping goes through the Unicode table); ours where it has an
// empty cell or a stand-in shared with another character; 00h and 20h blank; and
// no two different characters look the same.
TEST(KitFontTest, EveryByteHasTheGlyphOfItsCharacter)
{
    BitmapFont kit;
    ASSERT_TRUE(LoadKitFont(kit));
    PsfFont console;
    GlyphArt extra;
    std::string error;
    ASSERT_TRUE(console.Load(ConsoleFont, error)) << error;
    ASSERT_TRUE(extra.Load(VEL52_SOURCE_DIR "/resources/font/extra-glyphs.txt", error)) << error;
    auto rowsOf = [](std::span<const uint8_t> rows) { return std::vector<uint8_t>(rows.begin(), rows.end()); };
    auto drawing = [&](char32_t c) {
        const auto it = extra.Glyphs().find(c);
        return it == extra.Glyphs().end() ? std::vector<uint8_t>() : rowsOf(it->second);
    };
    const std::vector<uint8_t> blank(BitmapFont::Height, 0);
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(::testing::Message() << std::hex << "byte " << byte);
        const auto glyph = rowsOf(kit.Glyph(static_cast<uint8_t>(byte)));
        const char32_t c = KamenickyToUnicode(static_cast<uint8_t>(byte));
        if (byte == 0x00 || byte == 0x20) {
            EXPECT_EQ(glyph, blank);
            continue;
        }
        EXPECT_TRUE(glyph == rowsOf(console.Glyph(c)) || glyph == drawing(c));
        if (byte != 0xFF) { // FFh is the no-break space
            EXPECT_NE(glyph, blank);
        }
        for (int other = byte + 1; other < 256; ++other) {
            if (KamenickyToUnicode(static_cast<uint8_t>(other)) != c && glyph != blank) {
                EXPECT_NE(glyph, rowsOf(kit.Glyph(static_cast<uint8_t>(other)))) << std::hex << other;
            }
        }
    }
    // The console font's own glyphs: letters, Czech letters, arrows, single lines.
    for (uint8_t byte : {uint8_t('A'), uint8_t('z'), uint8_t(0x87), uint8_t(0x9E), uint8_t(0x18), uint8_t(0x1A),
                         uint8_t(0xB3), uint8_t(0xC4), uint8_t(0xDA)})
        EXPECT_EQ(rowsOf(kit.Glyph(byte)), rowsOf(console.Glyph(KamenickyToUnicode(byte)))) << std::hex << int(byte);
    // Ours: what it lacks, its empty pilcrow, the triangles and the double lines it
    // draws as arrows and single lines.
    for (uint8_t byte : {uint8_t(0x10), uint8_t(0x11), uint8_t(0x14), uint8_t(0x1E), uint8_t(0x1F), uint8_t(0xCD),
                         uint8_t(0xBA), uint8_t(0xC9), uint8_t(0xCE), uint8_t(0xEC), uint8_t(0xFC)})
        EXPECT_EQ(rowsOf(kit.Glyph(byte)), drawing(KamenickyToUnicode(byte))) << std::hex << int(byte);
    // The letters of the program's messages are all distinct glyphs.
    for (auto [plain, accented] : {std::pair{'e', 0x88},
                                   {'i', 0xA1},
                                   {'a', 0xA0},
                                   {'c', 0x87},
                                   {'r', 0xA9},
                                   {'u', 0x96},
                                   {'s', 0xA8},
                                   {'z', 0x91}})
        EXPECT_FALSE(
            std::ranges::equal(kit.Glyph(static_cast<uint8_t>(plain)), kit.Glyph(static_cast<uint8_t>(accented))))
            << plain;
}

int RunConverter(const std::string& extraFile, const std::string& output, std::string& errors)
{
    using testsupport::ChildStream;
    testsupport::ChildProcess converter({VEL52_BINARY_DIR "/fontconv", ConsoleFont, extraFile, output},
                                        testsupport::ChildOptions().Out(ChildStream::Null()).Err(ChildStream::Pipe()));
    errors = converter.ReadErrors(std::chrono::minutes(1));
    const std::optional<int> code = converter.WaitFor(std::chrono::minutes(1));
    return code && *code >= 0 ? *code : -1;
}

TEST(FontConverterTest, FailsLoudlyWhenAGlyphIsMissingOrTwoLookAlike)
{
    const std::string dir = "fontconv-missing";
    std::filesystem::create_directories(dir);
    const std::string extraFile = dir + "/extra.txt";
    const std::string output = dir + "/kitfont.bin";
    std::ofstream(extraFile) << Block("U+25BA right pointer", 14);
    std::ofstream(output) << "previous";
    std::string errors;
    EXPECT_EQ(RunConverter(extraFile, output, errors), 1);
    for (const char* missing :
         {"10h U+25BA", "11h U+25C4", "14h U+00B6", "ECh U+221E", "EFh U+2229", "F0h U+2261", "FCh U+207F"})
        EXPECT_EQ(errors.find(missing) == std::string::npos, std::string(missing) == "10h U+25BA") << missing;
    // The console font's stand-ins are reported as look-alikes.
    for (const char* same : {"18h U+2191 = 1Eh U+25B2", "B3h U+2502 = BAh U+2551", "C4h U+2500 = CDh U+2550"})
        EXPECT_NE(errors.find(same), std::string::npos) << same << "\n" << errors;
    // The old output is left as it was.
    std::ifstream in(output);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "previous");

    // With our glyph file it succeeds and writes the stored form.
    EXPECT_EQ(RunConverter(VEL52_SOURCE_DIR "/resources/font/extra-glyphs.txt", output, errors), 0) << errors;
    EXPECT_EQ(std::filesystem::file_size(output), static_cast<uintmax_t>(BitmapFont::Bytes));
    std::filesystem::remove_all(dir);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
