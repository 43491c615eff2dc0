// The resource compiler's translations: the string list's stored layout, the
// strings.txt syntax and its conversion to the code page, the colour tables, the
// adapter table and the icon pictures in the planar image layout.
#include "tools/rescomp/ResourceCompiler.h"
#include "services/Resources.h"
#include "tests/resfile/ResourceTestSupport.h"

#include <gtest/gtest.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Reads a shipped source from the resources directory of the source tree, a path fixed at compile
// time, so the tests do not depend on the directory they run in.
std::string SourceFile(const char* name)
{
    const auto bytes = ResourceTest::ReadBytes(std::string(VEL52_SOURCE_DIR "/resources/") + name);
    return std::string(bytes.begin(), bytes.end());
}

// Parses a source that must be good. The check is EXPECT because googletest's fatal ASSERT needs a
// function returning void; after a failure the caller goes on with whatever is in the map, and the
// parser's error is in the output.
std::map<uint16_t, std::string> Parse(const std::string& source)
{
    std::map<uint16_t, std::string> texts;
    std::string error;
    EXPECT_TRUE(ResourceCompiler::ParseStrings(source, texts, error)) << error;
    return texts;
}

// An icon source of three pictures, each filled with one colour.
std::string IconSource(char mono, char grey, char colour)
{
    // Each row is 32 characters and a newline, 33 in all. The icon tests count on this when they
    // change single pixels or cut off a row.
    std::string source = "# test icon\n";
    const std::pair<const char*, char> sections[] = {{"[mono]", mono}, {"[grey]", grey}, {"[colour]", colour}};
    for (const auto& [header, fill] : sections) {
        source += std::string(header) + "\n";
        for (int y = 0; y < 32; ++y)
            source += std::string(32, fill) + "\n";
    }
    return source;
}

} // namespace

// --- string list ---------------------------------------------------------------------------

TEST(StringListLayout, ConsecutiveNumbersFormOneRun)
{
    // The empty text at 6 keeps 5-7 in one run and still takes a length byte. The first run
    // therefore fills 3 + 1 + 2 = 6 bytes, which is where the string of 10 starts. Words are
    // stored low byte first.
    const std::map<uint16_t, std::string> texts = {{5, "ab"}, {6, ""}, {7, "c"}, {10, "xyz"}};
    const std::vector<uint8_t> expected = {
        10, 0,                                     // string area of 10 bytes
        2,  'a', 'b', 0, 1, 'c', 3, 'x', 'y', 'z', // length-prefixed strings
        2,  0,                                     // two records
        5,  0,   3,   0, 0, 0,                     // 5-7 from offset 0
        10, 0,   1,   0, 6, 0,                     // 10 from offset 6
    };
    EXPECT_EQ(ResourceCompiler::ComposeStringList(texts), expected);
}

TEST(StringListLayout, LookupSkipsWithinTheRunAndMissesOutsideIt)
{
    // A record holds only the offset of its run's first string, so finding 7 means starting at
    // offset 0 and stepping over two length-prefixed strings. 70000 does not fit the 16-bit
    // numbers of the list and must simply miss.
    const auto list =
        StringList::Load(ResourceCompiler::ComposeStringList({{5, "ab"}, {6, ""}, {7, "c"}, {10, "xyz"}}));
    ASSERT_TRUE(list);
    const std::pair<uint32_t, const char*> cases[] = {{5, "ab"}, {6, ""}, {7, "c"}, {10, "xyz"}, {4, ""},
                                                      {8, ""},   {9, ""}, {11, ""}, {70000, ""}};
    for (const auto& [number, text] : cases)
        EXPECT_EQ(list->Get(number), text) << number;
    // Get returns "" both for the stored empty text 6 and for absent numbers such as 8. Only
    // Numbers tells the two apart.
    EXPECT_EQ(list->Numbers(), (std::vector<uint16_t>{5, 6, 7, 10}));
}

TEST(StringListLayout, DamagedListsGiveEmptyTextsOrNothing)
{
    // Truncated stored forms do not load.
    const auto whole = ResourceCompiler::ComposeStringList({{1, "one"}, {2, "two"}});
    // Tries each proper prefix, from no bytes up to one byte short, so a cut inside the area, the
    // record count or a record must be noticed.
    for (size_t length = 0; length < whole.size(); ++length)
        EXPECT_FALSE(StringList::Load(std::span(whole.data(), length))) << length;

    // Records pointing past the area, runs longer than the strings, a length byte
    // running past the area: empty texts, no reading outside.
    const std::vector<uint8_t> damaged = {
        4,    0, 3,   'a', 'b', 'c', // area: one string of 3
        3,    0,                     // three records
        1,    0, 200, 0,   0,   0,   // 1-200 from offset 0: only one string is there
        0x2C, 2, 1,   0,   250, 0,   // 556 at offset 250
        0x90, 2, 1,   0,   3,   0,   // 656 at offset 3: the area's last byte
    };
    // The list still loads because its area and its three records are all there. What the records
    // point at is judged only at lookup.
    const auto list = StringList::Load(damaged);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Get(1), "abc");
    EXPECT_EQ(list->Get(2), "");
    // Reaching 150 would take 149 steps from offset 0, but the area ends after the first string,
    // so the walk has to stop there.
    EXPECT_EQ(list->Get(150), "");
    EXPECT_EQ(list->Get(556), "");
    // Offset 3 holds 'c', which read as a length is 99, with no bytes left in the area behind it.
    EXPECT_EQ(list->Get(656), "");
    const auto numbers = list->Numbers();
    // Numbers goes by what the records claim, not by which texts can be found: 200 from the first
    // run plus 556 and 656 makes 202.
    ASSERT_EQ(numbers.size(), 202u);
    EXPECT_EQ(numbers[199], 200);
    EXPECT_EQ(numbers[200], 556);

    // Overlapping and unsorted runs list every number once, ascending.
    const std::vector<uint8_t> overlapping = {
        0,    0,    3, 0,       // empty area, three records
        10,   0,    5, 0, 0, 0, // 10-14
        8,    0,    4, 0, 0, 0, // 8-11
        0xFE, 0xFF, 5, 0, 0, 0, // 65534-65535: the run ends with the numbers
    };
    // Runs 10-14 and 8-11 share 10 and 11, so their union is the seven numbers 8-14. The last run
    // claims five numbers from 65534 but must stop at 65535 and not wrap round to 0.
    EXPECT_EQ(StringList::Load(overlapping)->Numbers(),
              (std::vector<uint16_t>{8, 9, 10, 11, 12, 13, 14, 65534, 65535}));
}

// --- strings.txt ---------------------------------------------------------------------------

TEST(StringsSource, TextsAreConvertedToTheCodePage)
{
    // Besides the escapes, the lines vary what surrounds the text: spaces in place of the tab,
    // blanks after the closing quote, a CR LF line end, an empty text and the highest number. In
    // the last line the backslash is itself escaped, so the quote after it does close the text.
    const auto texts = Parse("# comment\n"
                             "\n"
                             "1\t\"O~K~\"\n"
                             "2\t\"trailing  \"   \n"
                             "3  \"line\\rbreak\\ttab\\nnew\"\r\n"
                             "4\t\"back\\\\slash \\\"quoted\\\"\"\n"
                             "5\t\"\\x1A\\xb3\\x00\"\n"
                             "6\t\"ěščřžýáíéůú Ř\"\n"
                             "7\t\"↓ ↑ ← → │ µ\"\n"
                             "8\t\"\"\n"
                             "65535\t\"end\\\\\"\n");
    // Each accented letter or arrow is several bytes of UTF-8 in the source but one byte here: "ě"
    // becomes 88h. Text 5 is built with an explicit length because it ends in a zero byte, which
    // would otherwise cut it short.
    const std::map<uint16_t, std::string> expected = {
        {1, "O~K~"},
        {2, "trailing  "},
        {3, "line\rbreak\ttab\nnew"},
        {4, "back\\slash \"quoted\""},
        {5, std::string("\x1A\xB3\x00", 3)},
        {6, "\x88\xA8\x87\xA9\x91\x98\xA0\xA1\x82\x96\xA3 \x9E"},
        {7, "\x19 \x18 \x1B \x1A \xB3 \xE6"},
        {8, ""},
        {65535, "end\\"},
    };
    EXPECT_EQ(texts, expected);
}

TEST(StringsSource, MistakesAreReportedWithTheirLine)
{
    // Each source is paired with a fragment of the message it must cause, so a line refused for
    // the wrong reason fails too. In "escaped end" the last quote is escaped and so does not close
    // the text; C3h starts a two-byte UTF-8 character, but a space follows.
    const std::pair<const char*, const char*> cases[] = {
        {"1\tno quotes\n", "double quotes"},
        {"1\t\"open\n", "double quote"},
        {"1\t\"escaped end\\\"\n", "double quote"},
        {"1\t\"in \" side\"\n", "unescaped"},
        {"1\t\"bad \\q escape\"\n", "unknown escape"},
        {"1\t\"short \\x4\"\n", "two hexadecimal"},
        {"1\t\"euro €\"\n", "Kamenický"},
        {"1\t\"raw\ttab\"\n", "control character"},
        {"1\t\"bad \xC3 utf\"\n", "UTF-8"},
        {"65536\t\"big\"\n", "0-65535"},
        {"x1\t\"a\"\n", "string number"},
        {"1\"a\"\n", "tab"},
        {"1\t\"a\"\n1\t\"b\"\n", "twice"},
    };
    for (const auto& [source, reason] : cases) {
        // The map starts with an entry of its own to show that a failure neither clears it nor
        // adds to it. The "twice" source matters most here, since its first line is good and would
        // be left behind by a parser that filled the map as it went.
        std::map<uint16_t, std::string> texts = {{99, "kept"}};
        std::string error;
        EXPECT_FALSE(ResourceCompiler::ParseStrings(source, texts, error)) << source;
        EXPECT_NE(error.find(reason), std::string::npos) << source << " -> " << error;
        EXPECT_NE(error.find("line "), std::string::npos) << error;
        EXPECT_EQ(texts.size(), 1u) << "nothing half-made is returned";
    }
    std::map<uint16_t, std::string> texts;
    std::string error;
    // A text's length is stored in one byte, so 255 characters is the longest that fits and 256
    // must be refused.
    EXPECT_FALSE(ResourceCompiler::ParseStrings("1\t\"" + std::string(256, 'a') + "\"\n", texts, error));
    EXPECT_TRUE(ResourceCompiler::ParseStrings("1\t\"" + std::string(255, 'a') + "\"\n", texts, error));
    EXPECT_FALSE(ResourceCompiler::ParseStrings("1\t\"\n2\t\"b\"\n", texts, error));
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
}

TEST(StringsSource, ShippedSourceHoldsTheProgramsTexts)
{
    std::map<uint16_t, std::string> texts = Parse(SourceFile("strings.txt"));
    // The total is fixed on purpose, so adding or removing a text in strings.txt means changing it
    // here as well.
    EXPECT_EQ(texts.size(), 169u);
    // Numbers the program asks for but must find empty.
    for (uint16_t number : {2001, 13108, 13109, 13111, 13116})
        EXPECT_EQ(texts.count(number), 0u) << number;
    // The maker lines of the about box are the program's own; they must fit the box
    // (400 pixels wide, texts at x 18, 8 pixels a character plus 8).
    for (uint16_t maker : {11005, 11006, 11007, 11010, 11011}) {
        // Checked before the texts are read, because operator[] on a map adds a missing number
        // with an empty text.
        ASSERT_EQ(texts.count(maker), 1u) << maker;
        EXPECT_FALSE(texts[maker].empty());
        // The size is in code page bytes, one per character, so it gives the width. The limit
        // works out at 45 characters: 18 + 360 + 8 = 386 fits in 392, while 46 would need 394.
        EXPECT_LE(18 + 8 * texts[maker].size() + 8, 400u - 8) << maker;
    }
    EXPECT_EQ(texts[23005], "Input:");
}

// --- palettes and adapters ------------------------------------------------------------------

TEST(PaletteSource, RowsLandAtTheirPlaces)
{
    std::vector<uint8_t> tables;
    std::string error;
    ASSERT_TRUE(ResourceCompiler::ParsePalettes(SourceFile("palettes.txt"), tables, error)) << error;
    // 25 rows, 1000-1024, of three schemes with 16 bytes each make 1200.
    ASSERT_EQ(tables.size(), 1200u);
    // Copies out the 16 bytes of one row and scheme. Row 1010, scheme 1 starts at 48 * 10 + 16 =
    // 496. In the rows compared below the first byte is 15, and the fifteen values follow it.
    const auto entry = [&](int row, int scheme) {
        const size_t at = 48 * (row - 1000) + 16 * scheme;
        return std::vector<uint8_t>(tables.begin() + at, tables.begin() + at + 16);
    };
    EXPECT_EQ(entry(1000, 0), (std::vector<uint8_t>{15, 0xF, 0, 0, 0, 0xF, 0xF, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(entry(1010, 1), (std::vector<uint8_t>{15, 7, 0, 0xF, 7, 0xF, 0, 0, 0, 0xF, 0, 8, 0xF, 8, 7, 0}));
    EXPECT_EQ(entry(1023, 2), (std::vector<uint8_t>{15, 0xC, 0xE, 0xE, 0, 0, 0, 0, 0, 0xF, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(entry(1024, 2), (std::vector<uint8_t>{15, 7, 0xF, 0xF, 0, 0, 0, 0, 0, 0xF, 0, 0, 0, 0, 0, 0}));
    // These two rows are zero throughout, including the first byte that is 15 in the rows above.
    for (int scheme = 0; scheme < 3; ++scheme) {
        EXPECT_EQ(entry(1013, scheme), std::vector<uint8_t>(16, 0));
        EXPECT_EQ(entry(1018, scheme), std::vector<uint8_t>(16, 0));
    }
}

TEST(PaletteSource, IncompleteOrMalformedTablesAreRefused)
{
    // The smallest complete source: a row may be just "empty", but each of the 25 must be named.
    // The first three bad sources are made from it by one change each.
    std::string all;
    for (int row = 1000; row <= 1024; ++row)
        all += std::to_string(row) + " empty\n";
    std::vector<uint8_t> tables;
    std::string error;
    ASSERT_TRUE(ResourceCompiler::ParsePalettes(all, tables, error)) << error;

    const std::string one = "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
    // The last three sources hold a single row and so are incomplete as well. Their expected
    // messages show that a fault within a row is reported ahead of the rows that are missing.
    const std::pair<std::string, const char*> cases[] = {
        {all.substr(0, all.rfind("1024")), "1024 is missing"},
        {all + "1000 empty\n", "twice"},
        {all + "999 empty\n", "1000-1024"},
        {"1000 " + one + " | " + one + "\n", "three groups"},
        {"1000 " + one + " | " + one + " " + one + " x\n", "separated"},
        {"1000 G" + one.substr(1) + " | " + one + " | " + one + "\n", "hexadecimal"},
    };
    for (const auto& [source, reason] : cases) {
        EXPECT_FALSE(ResourceCompiler::ParsePalettes(source, tables, error)) << source;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

TEST(AdapterSource, RowsBecomeTheDriverTable)
{
    std::vector<uint8_t> stored;
    std::string error;
    ASSERT_TRUE(ResourceCompiler::ParseAdapters("# comment\n9 2 640 480 12h\n3 1 640 350 10h\n", stored, error))
        << error;
    // A count word, then five words for each row in source order, not sorted by driver: 2 + 2 * 10
    // = 22 bytes. 640 is 0280h and is stored as 80h, 2; 480 is 01E0h and 350 is 015Eh. The 0 that
    // opens the second line is the high byte of the first row's 12h.
    EXPECT_EQ(stored, (std::vector<uint8_t>{2, 0, 9, 0, 2, 0,    0x80, 2,    0xE0, 1,    0x12,
                                            0, 3, 0, 1, 0, 0x80, 2,    0x5E, 1,    0x10, 0}));
    // Loading the bytes just composed shows that the compiler and the program's reader agree on
    // the layout.
    const auto set = DriverSet::Load(stored);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->ForDriver(9), (std::vector<AdapterMode>{{9, 2, 640, 480, 0x12}}));

    // In order: a mode without its h, a row without a mode, a mode above FFh, the pair 9 2 given
    // twice, and a source with no rows at all.
    for (const char* bad : {"9 2 640 480 12\n", "9 2 640 480\n", "9 2 640 480 1FFh\n",
                            "9 2 640 480 12h\n9 2 640 350 10h\n", "# nothing\n"})
        EXPECT_FALSE(ResourceCompiler::ParseAdapters(bad, stored, error)) << bad;
}

// --- icons ---------------------------------------------------------------------------------

TEST(IconSource, PicturesBecomePlanarImages)
{
    // The fills differ so that each picture can be recognised in the output. A '.' counts as
    // colour 0, as the clear bits checked further down for the mono picture show.
    std::string source = IconSource('.', '7', '0');
    // Mono: pixel (0, 0) white. Colour: pixel (31, 0) colour 9, pixel (8, 1) colour 6.
    const size_t mono = source.find("[mono]\n") + 7;
    source[mono] = 'F';
    // The header and its newline are 9 characters, so this is pixel (0, 0). Adding 31 reaches the
    // end of row 0; adding 33 goes down one row, the newline included.
    const size_t colour = source.find("[colour]\n") + 9;
    source[colour + 31] = '9';
    source[colour + 33 + 8] = '6';

    std::vector<uint8_t> icon;
    std::string error;
    ASSERT_TRUE(ResourceCompiler::ParseIcon(source, icon, error)) << error;
    // A size word stands in front of three images of 518 bytes. Each image is 4 bytes of header,
    // 32 rows of 16 bytes and 2 closing bytes.
    ASSERT_EQ(icon.size(), 2u + 3 * 518);
    EXPECT_EQ(icon[0] | icon[1] << 8, 518);
    const auto image = [&](int scheme) { return std::span(icon).subspan(2 + 518 * scheme, 518); };
    // A row has four bytes for each of its four planes, eight pixels to a byte, the leftmost in
    // bit 7. Plane 2, byte 1 of row 1 is at 4 + 16 + 4 + 1 = 25 in the image.
    const auto planeByte = [&](int scheme, int row, int plane, int byte) {
        return image(scheme)[4 + row * 16 + (3 - plane) * 4 + byte]; // bit 3's plane first
    };
    // Bytes 0 and 2 hold 31, one less than the 32 pixels of a side, and the image ends in two zero
    // bytes.
    for (int scheme = 0; scheme < 3; ++scheme) {
        EXPECT_EQ(image(scheme)[0], 31);
        EXPECT_EQ(image(scheme)[2], 31);
        EXPECT_EQ(image(scheme)[516], 0);
        EXPECT_EQ(image(scheme)[517], 0);
    }
    // White is F, so the pixel sets its bit in all four planes; the byte next to it shows that the
    // neighbours stay clear.
    for (int plane = 0; plane < 4; ++plane) {
        EXPECT_EQ(planeByte(0, 0, plane, 0), 0x80) << plane;
        EXPECT_EQ(planeByte(0, 0, plane, 1), 0x00) << plane;
    }
    // Grey 7 everywhere: planes 0-2 all set, plane 3 clear.
    EXPECT_EQ(planeByte(1, 17, 3, 2), 0x00);
    EXPECT_EQ(planeByte(1, 17, 2, 2), 0xFF);
    EXPECT_EQ(planeByte(1, 17, 0, 3), 0xFF);
    // Colour 9 = bits 3 and 0 at the rightmost pixel; 6 = bits 2 and 1 at x 8 of row 1.
    EXPECT_EQ(planeByte(2, 0, 3, 3), 0x01);
    EXPECT_EQ(planeByte(2, 0, 2, 3), 0x00);
    EXPECT_EQ(planeByte(2, 0, 1, 3), 0x00);
    EXPECT_EQ(planeByte(2, 0, 0, 3), 0x01);
    // Pixel 8 is the first of byte 1, hence 80h. Colour 6 must leave planes 3 and 0 clear.
    EXPECT_EQ(planeByte(2, 1, 2, 1), 0x80);
    EXPECT_EQ(planeByte(2, 1, 1, 1), 0x80);
    EXPECT_EQ(planeByte(2, 1, 3, 1), 0x00);
    EXPECT_EQ(planeByte(2, 1, 0, 1), 0x00);

    const auto loaded = IconImages::Load(icon);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(std::equal(loaded->Image(2).begin(), loaded->Image(2).end(), image(2).begin()));
    // Only schemes 0-2 have a picture; an index past them gives an empty image.
    EXPECT_TRUE(loaded->Image(3).empty());
}

TEST(IconSource, PicturesBreakingTheFormatOrTheSchemeColoursAreRefused)
{
    // Also shows that small hexadecimal letters are accepted. Several bad sources are made from
    // this one.
    const std::string good = IconSource('f', '8', 'a');
    std::string shortLine = good;
    // Leaves the first grey row with 31 characters.
    shortLine.erase(shortLine.find("[grey]\n") + 7, 1);
    std::string fewLines = IconSource('.', '.', '.');
    // Drops the last 33 characters, one whole row, so the colour picture has 31 rows.
    fewLines.resize(fewLines.size() - 33);
    // Each picture has its own set of colours: 7 is refused in mono though grey allows it, and 1
    // is refused in grey. Section names must match in case.
    const std::pair<std::string, const char*> cases[] = {
        {IconSource('7', '.', '.'), "only 0 and F"},
        {IconSource('.', '1', '.'), "only 0, 7, 8 and F"},
        {IconSource('.', '.', 'g'), "hexadecimal digit"},
        {shortLine, "32 lines of exactly 32"},
        {fewLines, "32 lines of exactly 32"},
        {good.substr(0, good.find("[colour]")), "[colour] is missing"},
        {good + "[mono]\n", "twice"},
        {"[Mono]\n", "expected [mono]"},
    };
    std::vector<uint8_t> icon;
    std::string error;
    // The unchanged source has to pass first, so that the refusals of its variants come from the
    // change alone.
    EXPECT_TRUE(ResourceCompiler::ParseIcon(good, icon, error)) << error;
    for (const auto& [source, reason] : cases) {
        EXPECT_FALSE(ResourceCompiler::ParseIcon(source, icon, error)) << reason;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

TEST(FontItem, SizeWordPrecedesTheData)
{
    std::vector<uint8_t> font;
    std::string error;
    const std::vector<uint8_t> data(3584, 0x5A);
    ASSERT_TRUE(ResourceCompiler::ComposeFont(data, font, error));
    EXPECT_EQ(font.size(), 3586u);
    // 3584 is 0E00h, stored low byte first, so the item is two bytes longer than its data.
    EXPECT_EQ(font[0] | font[1] << 8, 3584);
    const auto loaded = FontData::Load(997, font);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Data(), data);
    // The size word still promises 3584 bytes, but only 98 follow it.
    EXPECT_FALSE(FontData::Load(997, std::span(font).first(100)));
    // 70000 is more than a 16-bit size word can hold, so composing must fail and not store a
    // shortened size.
    EXPECT_FALSE(ResourceCompiler::ComposeFont(std::vector<uint8_t>(70000), font, error));
}

} // namespace VEL52_UNIT
} // namespace
