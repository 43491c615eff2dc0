// Fuzz target: the resource file, read and written.
//
// Read: the input as a resource container from outside, opened and every item
// read and built with the loader of its type, and the same bytes given to each
// loader directly. Nothing may crash or read outside the input. A container that
// opens is written again from the items it gives (the first of each key, as
// Read finds it): that writes without a fault, reads back item for item, and
// writing what was read back gives the same bytes again.
//
// Written: the input also describes what the resource compiler is given (the
// first byte chooses which, the rest is its description), and what the program
// reads back must be what was written:
//  - a set of items: the container written holds them in the layout of
//    resfile/ResourceFile.h (read here by a plain reader of that layout: header,
//    items, an index sorted by unsigned key bytes) and the container reader
//    gives back every item, also found through a trailer behind other bytes; the
//    writer refuses exactly the sets with a key twice;
//  - numbered texts: written as strings.txt (escapes for what is not printable
//    ASCII) they parse back to the same texts, and the stored string list gives
//    each number its text and every other number none;
//  - colour tables as palettes.txt, adapter modes as adapters.txt, three icon
//    pictures as an icon source, font data: each parses, the loader takes the
//    stored form, and what it gives is what the source said (the icon's
//    pictures read back from the BGI image layout by a plain reader of it).
#include "fuzz/Oracle.h"
#include "resfile/ResourceFile.h"
#include "resfile/ResourceStore.h"
#include "tools/rescomp/ResourceCompiler.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

void Expect(bool condition)
{
    if (!condition)
        std::abort();
}

// --- reading from outside ---------------------------------------------------------------

void Exercise(uint16_t type, std::span<const uint8_t> data)
{
    if (type == ObjectType::StringList) {
        if (const auto list = StringList::Load(data)) {
            // A damaged list may claim every number: look at the ends of some runs.
            const auto& records = list->Records();
            for (size_t i = 0; i < records.size() && i < 64; ++i) {
                (void)list->Get(records[i].First);
                (void)list->Get(uint32_t{records[i].First} + records[i].Count - 1);
            }
            (void)list->Get(2102);
        }
    } else if (type == ObjectType::Icon) {
        if (const auto icon = IconImages::Load(data))
            for (int scheme = 0; scheme < 3; ++scheme)
                (void)icon->Image(scheme).size();
    } else if (type >= ObjectType::FirstFont && type <= ObjectType::Font) {
        (void)FontData::Load(type, data);
    } else if (type == ObjectType::DriverSet) {
        if (const auto set = DriverSet::Load(data))
            (void)set->ForDriver(9);
    } else if (type == ObjectType::ColourTables) {
        if (const auto tables = ColourTables::Load(data))
            (void)tables->Entry(1010, 2);
    }
}

bool SameItem(const ResourceItem& a, const ResourceItem& b)
{
    return a.Key == b.Key && a.Type == b.Type && a.Data == b.Data;
}

// Every item of `items` (keys unique) read back from the container's bytes at
// [start, start + length) of `bytes`, and nothing else in its index.
void ExpectHolds(const std::vector<uint8_t>& bytes, uint64_t start, uint64_t length,
                 const std::vector<ResourceItem>& items)
{
    ResourceFile file;
    Expect(file.Open(std::make_unique<MemorySource>(bytes), start, length) == ResourceFile::Status::Ok);
    Expect(file.Index().size() == items.size());
    for (const ResourceItem& item : items) {
        const auto back = file.Read(item.Key);
        Expect(back && SameItem(*back, item));
    }
}

// A container that opened, written again from what it gave.
void RewriteOpened(ResourceFile& file)
{
    std::vector<ResourceItem> items;
    std::set<std::string> keys;
    for (const ResourceEntry& entry : file.Index()) {
        if (!keys.insert(entry.Key).second)
            continue; // Read finds the first of a key
        const auto item = file.Read(entry.Key);
        Expect(item.has_value()); // the index of a container that opened fits it
        items.push_back(*item);
    }
    std::string error;
    const auto written = ResourceFile::Compose(items, error);
    Expect(written.has_value());
    ExpectHolds(*written, 0, written->size(), items);
    const auto again = ResourceFile::Compose(items, error);
    Expect(again && *again == *written);
}

// --- the input as a description -----------------------------------------------------------

// Takes bytes off the front of the description; zeros once it is used up.
class Description {
public:
    Description(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}
    bool Empty() const { return at_ == end_; }
    uint8_t Byte() { return at_ < end_ ? *at_++ : 0; }
    uint16_t Word()
    {
        const uint16_t low = Byte();
        return static_cast<uint16_t>(low | Byte() << 8);
    }
    std::string Text(size_t length)
    {
        const size_t taken = std::min(length, static_cast<size_t>(end_ - at_));
        std::string text(reinterpret_cast<const char*>(at_), taken);
        at_ += taken;
        return text;
    }

private:
    const uint8_t* at_;
    const uint8_t* end_;
};

uint32_t Long(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | static_cast<uint32_t>(b[at + 3]) << 24;
}

uint16_t Word(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// The container's layout read plainly: signature, resource size, index position;
// the index's count, limit and delta, then each entry's position, size, key.
FUZZ_ORACLE std::vector<ResourceItem> PlainRead(const std::vector<uint8_t>& b)
{
    Expect(b.size() >= 12 && b[0] == 'F' && b[1] == 'B' && b[2] == 'P' && b[3] == 'R');
    Expect(Long(b, 4) == b.size() - 8);
    size_t at = Long(b, 8);
    Expect(at + 6 <= b.size());
    const uint16_t count = Word(b, at);
    Expect(Word(b, at + 2) >= count); // the limit: room for the count at least
    at += 6;
    std::vector<ResourceItem> items;
    for (uint16_t i = 0; i < count; ++i) {
        Expect(at + 9 <= b.size());
        const uint32_t position = Long(b, at), size = Long(b, at + 4);
        const size_t keyLength = b[at + 8];
        at += 9;
        Expect(at + keyLength <= b.size() && size >= 2 && position >= 12 && position + uint64_t{size} <= b.size());
        ResourceItem item;
        item.Key.assign(b.begin() + static_cast<ptrdiff_t>(at), b.begin() + static_cast<ptrdiff_t>(at + keyLength));
        at += keyLength;
        item.Type = Word(b, position);
        item.Data.assign(b.begin() + position + 2, b.begin() + position + size);
        items.push_back(std::move(item));
    }
    Expect(at == b.size()); // the index ends the container
    for (size_t i = 1; i < items.size(); ++i) {
        const std::string& a = items[i - 1].Key;
        const std::string& c = items[i].Key;
        // Unsigned bytes, a key before every longer key it starts.
        Expect(std::lexicographical_compare(a.begin(), a.end(), c.begin(), c.end(), [](char x, char y) {
            return static_cast<uint8_t>(x) < static_cast<uint8_t>(y);
        }));
    }
    return items;
}

void WriteItems(Description& in)
{
    std::vector<ResourceItem> items;
    std::set<std::string> keys;
    bool twice = false;
    const size_t count = in.Byte() % 8;
    for (size_t i = 0; i < count; ++i) {
        ResourceItem item;
        item.Key = in.Text(in.Byte() % 24);
        item.Type = in.Word();
        const std::string data = in.Text(in.Byte() % 96);
        item.Data.assign(data.begin(), data.end());
        twice = !keys.insert(item.Key).second || twice;
        items.push_back(std::move(item));
    }
    std::string error;
    const auto written = ResourceFile::Compose(items, error);
    Expect(written.has_value() != twice);
    if (!written) {
        Expect(!error.empty());
        return;
    }
    std::vector<ResourceItem> sorted = PlainRead(*written);
    Expect(sorted.size() == items.size());
    for (const ResourceItem& item : items)
        Expect(std::any_of(sorted.begin(), sorted.end(), [&](const ResourceItem& s) { return SameItem(s, item); }));
    ExpectHolds(*written, 0, written->size(), items);

    // Behind the program's own bytes, found through the trailer.
    std::vector<uint8_t> appended(in.Byte(), 0x90);
    const uint32_t start = static_cast<uint32_t>(appended.size());
    appended.insert(appended.end(), written->begin(), written->end());
    const auto trailer = ResourceFile::Trailer(start, static_cast<uint32_t>(written->size()));
    appended.insert(appended.end(), trailer.begin(), trailer.end());
    MemorySource source(appended);
    uint64_t foundStart = 0, foundLength = 0;
    Expect(ResourceFile::FindTrailer(source, foundStart, foundLength) == ResourceFile::TrailerStatus::Found);
    Expect(foundStart == start && foundLength == written->size());
    ExpectHolds(appended, foundStart, foundLength, items);
}

// A text as strings.txt writes it: printable ASCII as it is but for the quote
// and the backslash; the rest as escapes, named or \xNN.
FUZZ_ORACLE std::string Escaped(const std::string& text, bool named)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (named && c == '\r') {
            out += "\\r";
        } else if (named && c == '\n') {
            out += "\\n";
        } else if (named && c == '\t') {
            out += "\\t";
        } else if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

void WriteStrings(Description& in)
{
    const uint8_t style = in.Byte();
    std::map<uint16_t, std::string> texts;
    uint16_t number = in.Word();
    while (!in.Empty() && texts.size() < 24) {
        // Mostly runs of consecutive numbers, as the program's texts come.
        const uint8_t step = in.Byte();
        number = static_cast<uint16_t>(number + (step < 160 ? 1 : step < 240 ? step - 158 : in.Word()));
        texts[number] = in.Text(in.Byte() % 40);
    }
    std::string source = "# numbered texts\n";
    const char* lineEnd = style & 1 ? "\r\n" : "\n";
    for (const auto& [n, text] : texts) {
        source += std::to_string(n) + ((style & 2) ? "  \t" : "\t") + "\"" + Escaped(text, (style & 4) != 0) + "\"" +
                  ((style & 8) ? " " : "") + lineEnd;
        if (style & 16)
            source += lineEnd; // an empty line between
    }
    std::map<uint16_t, std::string> parsed;
    std::string error;
    Expect(ResourceCompiler::ParseStrings(source, parsed, error));
    Expect(parsed == texts);

    const std::vector<uint8_t> stored = ResourceCompiler::ComposeStringList(texts);
    const auto list = StringList::Load(stored);
    Expect(list != nullptr);
    std::vector<uint16_t> numbers;
    for (const auto& [n, text] : texts) {
        Expect(list->Get(n) == text);
        numbers.push_back(n);
        for (uint32_t other : {uint32_t{n} - 1, uint32_t{n} + 1})
            if (other <= 0xFFFF && texts.find(static_cast<uint16_t>(other)) == texts.end())
                Expect(list->Get(other).empty());
    }
    Expect(list->Numbers() == numbers);
}

FUZZ_ORACLE void WritePalettes(Description& in)
{
    constexpr int FirstRow = 1000, Rows = 25;
    static const char hex[] = "0123456789ABCDEF";
    // Row k, scheme s at 48 * k + 16 * s: the length byte 15 and the colours, or
    // all zero for an empty row.
    std::array<uint8_t, Rows * 48> expected{};
    std::array<std::string, Rows> lines;
    for (int k = 0; k < Rows; ++k) {
        std::string& line = lines[static_cast<size_t>(k)];
        line = std::to_string(FirstRow + k);
        if (in.Byte() % 5 == 0) {
            line += (k % 2) ? "\tempty" : "  empty";
            continue;
        }
        for (int scheme = 0; scheme < 3; ++scheme) {
            if (scheme > 0)
                line += " |";
            const size_t at = 48 * static_cast<size_t>(k) + 16 * static_cast<size_t>(scheme);
            expected[at] = 15;
            for (size_t i = 1; i <= 15; ++i) {
                const uint8_t colour = in.Byte() & 15;
                expected[at + i] = colour;
                line += ' ';
                line += hex[colour];
            }
        }
    }
    // The rows in either order, a comment between.
    const bool backwards = (in.Byte() & 1) != 0;
    std::string source;
    for (int k = 0; k < Rows; ++k) {
        source += lines[static_cast<size_t>(backwards ? Rows - 1 - k : k)] + "\n";
        if (k == 12)
            source += "  # the middle\n\n";
    }
    std::vector<uint8_t> tables;
    std::string error;
    Expect(ResourceCompiler::ParsePalettes(source, tables, error));
    const auto loaded = ColourTables::Load(tables);
    Expect(loaded != nullptr);
    for (int k = 0; k < Rows; ++k)
        for (int scheme = 0; scheme < 3; ++scheme) {
            const ColourTableBytes entry = loaded->Entry(FirstRow + k, scheme);
            Expect(std::equal(entry.begin(), entry.end(), expected.begin() + 48 * k + 16 * scheme));
        }
    Expect(loaded->Entry(FirstRow - 1, 0) == ColourTableBytes{} &&
           loaded->Entry(FirstRow + Rows, 0) == ColourTableBytes{});
}

void WriteAdapters(Description& in)
{
    std::vector<AdapterMode> modes;
    std::set<std::pair<uint16_t, uint16_t>> seen;
    std::string source = "# driver mode width height bios\n";
    const size_t count = 1 + in.Byte() % 12;
    for (size_t i = 0; i < count; ++i) {
        AdapterMode mode{static_cast<uint16_t>(in.Byte() % 12), static_cast<uint16_t>(in.Byte() % 6), in.Word(),
                         in.Word(), in.Byte()};
        if (!seen.insert({mode.Driver, mode.Mode}).second)
            continue; // a mode twice is refused: the source would be wrong
        modes.push_back(mode);
        static const char hex[] = "0123456789abcdef";
        source += std::to_string(mode.Driver) + " " + std::to_string(mode.Mode) + "\t" + std::to_string(mode.Width) +
                  " " + std::to_string(mode.Height) + "  " + hex[mode.BiosMode >> 4] + hex[mode.BiosMode & 15] + "h\n";
    }
    std::vector<uint8_t> stored;
    std::string error;
    Expect(ResourceCompiler::ParseAdapters(source, stored, error));
    const auto set = DriverSet::Load(stored);
    Expect(set && set->Modes() == modes);
    for (uint16_t driver = 0; driver < 12; ++driver) {
        std::vector<AdapterMode> expected;
        for (const AdapterMode& mode : modes)
            if (mode.Driver == driver)
                expected.push_back(mode);
        std::stable_sort(expected.begin(), expected.end(),
                         [](const AdapterMode& a, const AdapterMode& b) { return a.Mode < b.Mode; });
        Expect(set->ForDriver(driver) == expected);
    }
}

// A picture from the BGI image layout: width - 1, height - 1 (16-bit words), then
// per row the four planes (bit 3 first), 4 bytes each, the leftmost pixel in the
// top bit; two bytes after the rows.
FUZZ_ORACLE std::array<uint8_t, 32 * 32> PlainPicture(std::span<const uint8_t> image)
{
    Expect(image.size() == 518 && image[0] == 31 && image[1] == 0 && image[2] == 31 && image[3] == 0);
    std::array<uint8_t, 32 * 32> pixels{};
    for (size_t y = 0; y < 32; ++y)
        for (size_t plane = 0; plane < 4; ++plane)
            for (size_t x = 0; x < 32; ++x) {
                const uint8_t byte = image[4 + y * 16 + plane * 4 + x / 8];
                if (byte & (0x80 >> (x % 8)))
                    pixels[y * 32 + x] = static_cast<uint8_t>(pixels[y * 32 + x] | 8 >> plane);
            }
    return pixels;
}

FUZZ_ORACLE void WriteIcon(Description& in)
{
    static const char* const sections[3] = {"[mono]", "[grey]", "[colour]"};
    static const uint8_t grey[4] = {0, 7, 8, 15};
    static const char digits[] = ".123456789ABCDEF";
    static const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    std::array<std::array<uint8_t, 32 * 32>, 3> pictures{};
    std::string source = "# an icon\n";
    for (int s : orders[in.Byte() % 6]) { // the sections in any order
        auto& picture = pictures[static_cast<size_t>(s)];
        source += std::string(sections[s]) + "\n";
        for (size_t p = 0; p < picture.size(); ++p) {
            // Runs of 8 pixels of one colour, of those the scheme may use.
            if (p % 8 == 0) {
                const uint8_t b = in.Byte();
                picture[p] = s == 0 ? (b & 1 ? 15 : 0) : s == 1 ? grey[b & 3] : (b & 15);
            } else {
                picture[p] = picture[p - 1];
            }
            source += digits[picture[p]];
            if (p % 32 == 31)
                source += '\n';
        }
    }
    std::vector<uint8_t> stored;
    std::string error;
    Expect(ResourceCompiler::ParseIcon(source, stored, error));
    const auto icon = IconImages::Load(stored);
    Expect(icon != nullptr);
    for (int s = 0; s < 3; ++s)
        Expect(PlainPicture(icon->Image(s)) == pictures[static_cast<size_t>(s)]);
}

void WriteFont(Description& in, uint16_t type)
{
    const std::string rest = in.Text(0xFFFF);
    const std::vector<uint8_t> data(rest.begin(), rest.end());
    std::vector<uint8_t> stored;
    std::string error;
    Expect(ResourceCompiler::ComposeFont(data, stored, error));
    const auto font = FontData::Load(type, stored);
    Expect(font && font->Data() == data && font->Type() == type);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::vector<uint8_t> input(bytes, bytes + size);

    ResourceFile file;
    if (file.Open(std::make_unique<MemorySource>(input), 0, input.size()) == ResourceFile::Status::Ok) {
        const std::vector<ResourceEntry> index = file.Index();
        for (const ResourceEntry& entry : index)
            if (const auto item = file.Read(entry.Key))
                Exercise(item->Type, item->Data);
        RewriteOpened(file);
    }

    // The same bytes as an executable carrying a container behind a trailer.
    MemorySource source(input);
    uint64_t start = 0;
    uint64_t length = 0;
    if (ResourceFile::FindTrailer(source, start, length) == ResourceFile::TrailerStatus::Found)
        (void)file.Open(std::make_unique<MemorySource>(input), start, length);

    for (uint16_t type :
         {ObjectType::StringList, ObjectType::Icon, ObjectType::Font, ObjectType::DriverSet, ObjectType::ColourTables})
        Exercise(type, input);

    if (size == 0)
        return 0;
    // The icon, whose source and images are large and the same in every shape,
    // gets one input in 16: a pass must stay short.
    Description in(bytes + 1, size - 1);
    const int choice = bytes[0] % 16;
    if (choice < 4)
        WriteItems(in);
    else if (choice < 8)
        WriteStrings(in);
    else if (choice < 10)
        WritePalettes(in);
    else if (choice < 12)
        WriteAdapters(in);
    else if (choice == 12)
        WriteIcon(in);
    else
        WriteFont(in, static_cast<uint16_t>(ObjectType::FirstFont + bytes[0] / 16 % 4));
    return 0;
}
