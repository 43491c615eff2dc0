// Object files told by their content, and ELF programs loaded by their segments:
// small files of each kind are built here, byte by byte.
#include "buffer/ObjectFile.h"
#include "buffer/Buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// ---- OMF-51 records: type, length (low byte first, counting the checksum),
// content, checksum.

std::string Omf51Record(uint8_t type, const std::string& content)
{
    // The length counts the content and the checksum but not the type or the length field itself.
    // Five content bytes therefore give 6, stored as 06 00.
    const size_t length = content.size() + 1;
    std::string record;
    record += static_cast<char>(type);
    record += static_cast<char>(length & 0xFF);
    record += static_cast<char>(length >> 8);
    record += content;
    unsigned sum = 0;
    // The checksum brings the sum of all the record's bytes to zero modulo 256. For a record of
    // type 04h with five zero bytes, 04 + 06 + 00 + 0 = 0Ah, so the last byte is F6h. The cast to
    // uint8_t keeps bytes from 80h up from being added as negative numbers where char is signed.
    for (char c : record)
        sum += static_cast<uint8_t>(c);
    record += static_cast<char>((0u - sum) & 0xFF);
    return record;
}

std::string Omf51ModuleHeader(const std::string& name)
{
    // The content is the name's length, the name, FDh and a zero. For "MAIN" that is 7 bytes and
    // an 11-byte record with FDh at index 8, the byte that the Omf51HeaderChecksumWrong case
    // overwrites. The zero is added as a string of one character, because appending the literal
    // "\0" would add nothing.
    return Omf51Record(0x02, static_cast<char>(name.size()) + name + "\xFD" + std::string(1, '\0'));
}

// The explicit length 6 is needed because the bytes begin with a zero, at which a plain literal
// would end. The finished record is 10 bytes with its checksum, C1h, at index 9, where
// Omf51NextChecksumWrong puts 55h.
const std::string Omf51Content = Omf51Record(0x06, std::string("\x00\x00\x00\x02\x00\x30", 6));
const std::string Omf51End = Omf51Record(0x04, std::string(5, '\0'));

// The length is given because the second byte is zero; without it only 02h would remain. The ELF
// tests also use these three bytes as segment data, and the sizes in their expected messages
// depend on there being three.
const std::string Ljmp("\x02\x00\x30", 3); // the start of many an 8051 image

// ---- ELF files: the header, the program header table right after it, then
// the segments' data.

struct Segment {
    uint32_t Type = 1; // PT_LOAD
    uint64_t Paddr = 0;
    std::string Data = {};
    // BuildElf writes the memory size as Data.size() + MemExtra, so a layout can't describe a
    // segment with more bytes in the file than in memory. The test of that error patches the built
    // file instead.
    uint64_t MemExtra = 0;   // memory size beyond the file bytes (bss)
    // 8000h lies beyond the buffer, whose last address is 1FFFh. A loader that went by the virtual
    // address would leave the data out and report an address beyond, so the tests with a lower
    // Paddr would fail.
    uint64_t Vaddr = 0x8000; // never where the data go
};

// The defaults describe a 32-bit little-endian executable without segments, so a test names only
// what differs from that.
struct ElfLayout {
    bool Wide = false; // 64-bit
    bool Big = false;  // big-endian
    uint16_t Type = 2; // ET_EXEC
    std::vector<Segment> Segments = {};
};

// Writes the low `size` bytes of `value` at offset `at`, in the byte order asked for: 1234h in two
// bytes becomes 34 12, or 12 34 if `big`. The string grows with zeros when the field ends past it
// and is never shortened. `size` may be 8 at most, since the shift must stay below 64 bits.
void Put(std::string& bytes, size_t at, uint64_t value, size_t size, bool big)
{
    if (bytes.size() < at + size)
        bytes.resize(at + size, '\0');
    for (size_t i = 0; i < size; ++i) {
        size_t to = big ? at + size - 1 - i : at + i;
        bytes[to] = static_cast<char>(value >> (8 * i) & 0xFF);
    }
}

// Offsets of the fields the loader reads, by class.
struct Offsets {
    // Header and Entry are the sizes of the file header and of one table entry; Word is the width
    // of an offset, address or size field. PhOff, PhEntSize and PhNum count from the start of the
    // file, the P... fields from the start of an entry. Elf32 and Elf64 are filled in by position,
    // so a change of the member order must be made in both.
    size_t Header, PhOff, PhEntSize, PhNum, Word, Entry, POffset, PVaddr, PPaddr, PFilesz, PMemsz;
};
constexpr Offsets Elf32{52, 28, 42, 44, 4, 32, 4, 8, 12, 16, 20};
constexpr Offsets Elf64{64, 32, 54, 56, 8, 56, 8, 16, 24, 32, 40};

const Offsets& OffsetsOf(const ElfLayout& layout)
{
    return layout.Wide ? Elf64 : Elf32;
}

std::string BuildElf(const ElfLayout& layout)
{
    const Offsets& o = OffsetsOf(layout);
    // The literal is split because E is a hex digit and would otherwise be read as part of the \x
    // escape.
    std::string bytes = "\x7F"
                        "ELF";
    bytes += static_cast<char>(layout.Wide ? 2 : 1);
    bytes += static_cast<char>(layout.Big ? 2 : 1);
    bytes += '\x01';
    // Only 7 identification bytes are written so far; this write at offset 16 fills the gap up to
    // it with zeros.
    Put(bytes, 16, layout.Type, 2, layout.Big);
    Put(bytes, 18, 165, 2, layout.Big); // EM_8051
    Put(bytes, 20, 1, 4, layout.Big);
    Put(bytes, o.PhOff, o.Header, o.Word, layout.Big);
    Put(bytes, o.PhEntSize, o.Entry, 2, layout.Big);
    Put(bytes, o.PhNum, layout.Segments.size(), 2, layout.Big);
    bytes.resize(o.Header, '\0');
    // Data offsets are worked out ahead of the data: the first segment's bytes start right behind
    // the whole table. With one 32-bit segment that is 52 + 32 = 84 (54h), and three data bytes
    // make a file of 87 bytes, the length one of the error cases expects in its message.
    size_t data = o.Header + o.Entry * layout.Segments.size();
    for (size_t i = 0; i < layout.Segments.size(); ++i) {
        const Segment& s = layout.Segments[i];
        size_t at = o.Header + o.Entry * i;
        Put(bytes, at, s.Type, 4, layout.Big);
        Put(bytes, at + o.POffset, data, o.Word, layout.Big);
        Put(bytes, at + o.PVaddr, s.Vaddr, o.Word, layout.Big);
        Put(bytes, at + o.PPaddr, s.Paddr, o.Word, layout.Big);
        Put(bytes, at + o.PFilesz, s.Data.size(), o.Word, layout.Big);
        Put(bytes, at + o.PMemsz, s.Data.size() + s.MemExtra, o.Word, layout.Big);
        data += s.Data.size();
    }
    // The last entry has been written only up to its memory size field, so the rest of it is
    // filled with zeros here. Without this the data would start before the offsets recorded in the
    // table. The segments' bytes must then follow in table order, as `data` was counted.
    bytes.resize(o.Header + o.Entry * layout.Segments.size(), '\0');
    for (const Segment& s : layout.Segments)
        bytes += s.Data;
    return bytes;
}

// A field of segment `index`'s table entry.
size_t EntryField(const ElfLayout& layout, size_t index, size_t field)
{
    // The result is an offset in the file, ready for Put. For POffset of segment 1 in a 32-bit
    // file it is 52 + 32 + 4 = 88.
    const Offsets& o = OffsetsOf(layout);
    return o.Header + o.Entry * index + field;
}

// ---- Detection

struct KindCase {
    // The name becomes part of the GoogleTest test name, so it must be unique in the list and hold
    // only letters, digits and underscores.
    const char* name;
    std::string bytes;
    ObjectKind kind;
};

// GoogleTest finds this function through the parameter's namespace and prints the case's name
// instead of the raw bytes of the struct. It has to stay in the same namespace as KindCase.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

class ObjectKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(ObjectKindTest, ToldByContent)
{
    EXPECT_EQ(DetectObjectFile(GetParam().bytes), GetParam().kind);
}

// The string is taken by value, so the caller's record or file stays whole. `at` must lie inside
// it, as nothing is resized. Checksums are not recomputed, which is what the cases with a wrong
// checksum rely on.
std::string WithByte(std::string bytes, size_t at, uint8_t value)
{
    bytes[at] = static_cast<char>(value);
    return bytes;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ObjectKindTest, ::testing::Values(
    KindCase{"Elf32", BuildElf({.Segments = {{.Data = Ljmp}}}), ObjectKind::Elf},
    KindCase{"Elf64BigEndian", BuildElf({.Wide = true, .Big = true}), ObjectKind::Elf},
    KindCase{"ElfMagicAlone", "\x7F" "ELF", ObjectKind::Elf},
    KindCase{"ElfMagicCut", "\x7F" "EL", ObjectKind::None},
    KindCase{"Archive", "!<arch>\n/               0           0     0     0       4         `\n", ObjectKind::Archive},
    KindCase{"ThinArchive", "!<thin>\n", ObjectKind::Archive},
    KindCase{"ArchiveWithoutLineEnd", "!<arch>", ObjectKind::None},
    KindCase{"SdccLibrary", "<SDCCLIB>\n\n<INDEX>\n", ObjectKind::SdccLibrary},
    KindCase{"RelObject", "XL2\nH 7 areas 5 global symbols\nM main\nO -mmcs51\n", ObjectKind::RelObject},
    KindCase{"RelObjectCrLf", "XH2\r\nH 2 areas 0 global symbols\r\n", ObjectKind::RelObject},
    KindCase{"RelObjectOldHeader", "XH\nH 1 areas 1 global symbols\n", ObjectKind::RelObject},
    KindCase{"RelObjectOctal", "QL4 \nH 1 areas 1 global symbols\n", ObjectKind::RelObject},
    KindCase{"RelHeaderWithoutAreas", "XL2\nHello\n", ObjectKind::None},
    KindCase{"RelFirstLineOnly", "XL2\n", ObjectKind::None},
    KindCase{"RelUnknownAddressSize", "XL5\nH 1 areas 1 global symbols\n", ObjectKind::None},
    KindCase{"Omf51Module", Omf51ModuleHeader("MAIN") + Omf51Content + Omf51End, ObjectKind::Omf51},
    KindCase{"Omf51HeaderAlone", Omf51ModuleHeader("BLINK"), ObjectKind::Omf51},
    KindCase{"Omf51ExtendedRecordNext", Omf51ModuleHeader("M") + Omf51Record(0x22, "x"), ObjectKind::Omf51},
    KindCase{"Omf51HeaderChecksumWrong", WithByte(Omf51ModuleHeader("MAIN") + Omf51Content, 8, 0x00), ObjectKind::None},
    KindCase{"Omf51NextChecksumWrong", Omf51ModuleHeader("MAIN") + WithByte(Omf51Content, 9, 0x55), ObjectKind::None},
    KindCase{"Omf51NextTypeUnknown", Omf51ModuleHeader("MAIN") + Omf51Record(0x80, "x"), ObjectKind::None},
    KindCase{"Omf51NextRecordCut", Omf51ModuleHeader("MAIN") + Omf51Content.substr(0, 5), ObjectKind::None},
    KindCase{"Omf51NameNotPrintable", Omf51ModuleHeader(std::string("A\x01", 2)) + Omf51End, ObjectKind::None},
    KindCase{"Omf51NameTooLong", Omf51ModuleHeader(std::string(41, 'A')) + Omf51End, ObjectKind::None},
    KindCase{"Omf51NoName", Omf51ModuleHeader("") + Omf51End, ObjectKind::None},
    // 8051 images start with LJMP (02h) as often as not.
    KindCase{"LjmpImage", std::string("\x02\x00\x30\xFF\xFF\x75\x81\x07", 8) + std::string(100, '\xFF'), ObjectKind::None},
    KindCase{"LjmpWithAFittingChecksum", std::string("\x02\x01\x00\xFD\xFF\xFF", 6), ObjectKind::None},
    KindCase{"IntelHex", ":0400000001020304F2\r\n:00000001FF\r\n", ObjectKind::None},
    KindCase{"ErasedImage", std::string(64, '\xFF'), ObjectKind::None},
    KindCase{"Empty", "", ObjectKind::None}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(ObjectKindText, EveryObjectKindHasANameAndAHint)
{
    // ObjectKind::None is left out, as it stands for content that was not recognised. A new kind
    // has to be added to this list by hand to be covered.
    for (ObjectKind kind :
         {ObjectKind::Elf, ObjectKind::Omf51, ObjectKind::Archive, ObjectKind::RelObject, ObjectKind::SdccLibrary}) {
        std::string name = ObjectKindName(kind), hint = ObjectKindHint(kind);
        EXPECT_EQ(name.substr(0, 3), "an ") << name;
        // The hint must open with the very name, and the next check wants more than 20 further
        // characters, so that a hint can't be just the name.
        EXPECT_EQ(hint.substr(0, name.size()), name);
        EXPECT_GT(hint.size(), name.size() + 20) << hint;
        // An ELF file may be a program that LoadElfImage can load, so its hint is not held to the
        // "not an image" wording.
        if (kind != ObjectKind::Elf) {
            EXPECT_NE(hint.find(", not an image: "), std::string::npos) << hint;
        }
    }
    // With a start position of 0, rfind can match only at the beginning, so this tests for a
    // prefix.
    EXPECT_EQ(ObjectKindHint(ObjectKind::Omf51).rfind("an OMF-51 object file, not an image: ", 0), 0u);
}

// ---- Loading ELF programs

struct ElfLoad {
    bool ok = false;
    BufferImage image;
    std::optional<uint32_t> beyond;
    std::string error;
};

// Runs the loader on an image filled with FFh, so any other value afterwards was stored by the
// load. `beyond` and `error` go in empty, and the tests check what the loader made of them.
ElfLoad LoadElf(const std::string& bytes)
{
    ElfLoad result;
    result.image.fill(0xFF);
    result.ok = LoadElfImage(bytes, result.image, result.beyond, result.error);
    return result;
}

// Two segments and some that hold nothing to load, in every class and byte order.
TEST(ElfLoad, SegmentsGoToTheirPhysicalAddressesInEveryLayout)
{
    BufferImage expected;
    expected.fill(0xFF);
    expected[0x0000] = 0x02, expected[0x0001] = 0x01, expected[0x0002] = 0x00;
    expected[0x0100] = 0xAA, expected[0x0101] = 0xBB;
    for (bool wide : {false, true}) {
        for (bool big : {false, true}) {
            ElfLayout layout{.Wide = wide, .Big = big};
            // The segments that load nothing have addresses of their own, so a wrong store would
            // show: the note would appear at 0010h, a cleared bss at 0102h to 0141h, and the
            // memory-only segment at 0050h. Comparing the whole image catches each of them.
            layout.Segments = {
                {.Paddr = 0x0000, .Data = std::string("\x02\x01\x00", 3)},
                {.Type = 4, .Paddr = 0x0010, .Data = "note"},            // PT_NOTE: not loaded
                {.Paddr = 0x0100, .Data = "\xAA\xBB", .MemExtra = 0x40}, // the bss part stays FFh
                {.Paddr = 0x0050, .Data = "", .MemExtra = 0x10},         // memory only
            };
            ElfLoad r = LoadElf(BuildElf(layout));
            ASSERT_TRUE(r.ok) << wide << big << ": " << r.error;
            EXPECT_EQ(r.image, expected) << "64-bit " << wide << ", big-endian " << big;
            EXPECT_FALSE(r.beyond.has_value());
        }
    }
}

TEST(ElfLoad, BytesTheFileDoesNotSupplyStay)
{
    BufferImage image;
    // 5Ah differs from both FFh and 00h, so a loader that erased or cleared the image first would
    // be noticed. LoadElf can't be used here, since it starts from FFh.
    image.fill(0x5A);
    std::optional<uint32_t> beyond;
    std::string error;
    ASSERT_TRUE(LoadElfImage(BuildElf({.Segments = {{.Paddr = 0x10, .Data = "\x01"}}}), image, beyond, error));
    EXPECT_EQ(image[0x0F], 0x5A);
    EXPECT_EQ(image[0x10], 0x01);
    EXPECT_EQ(image[0x11], 0x5A);
}

TEST(ElfLoad, DataBeyondTheBufferAreLeftOutAndTheirFirstAddressGiven)
{
    struct Case {
        const char* name;
        ElfLayout layout;
        // Empty means that nothing was left out. No address could serve as that mark, because
        // FFFFFFFFh is itself a valid result in one of the cases.
        std::optional<uint32_t> beyond;
    };
    // The 32 bytes from 1FF0h run to 200Fh, so 16 are stored and 2000h is the first one left out;
    // 16 bytes end exactly at 1FFFh and leave nothing over. In "lowest of two" the higher address
    // comes first in the table, so reporting the first one met would give 9000h instead of 8000h.
    const Case cases[] = {
        {"straddling 2000h", {.Segments = {{.Paddr = 0x1FF0, .Data = std::string(32, '\x11')}}}, 0x2000},
        {"lowest of two", {.Segments = {{.Paddr = 0x9000, .Data = "a"}, {.Paddr = 0x8000, .Data = "b"}}}, 0x8000},
        {"64-bit, top of 32 bits", {.Wide = true, .Segments = {{.Paddr = 0xFFFFFFFF, .Data = "c"}}}, 0xFFFFFFFF},
        {"ending at 1FFFh", {.Segments = {{.Paddr = 0x1FF0, .Data = std::string(16, '\x11')}}}, std::nullopt},
    };
    for (const Case& c : cases) {
        ElfLoad r = LoadElf(BuildElf(c.layout));
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_EQ(r.beyond, c.beyond) << c.name;
    }
    // Loads the straddling case again to look at its image, so that case must stay first in the
    // list. Address 0000h is where byte 2000h would land if addresses wrapped at the buffer's
    // size.
    ElfLoad r = LoadElf(BuildElf(cases[0].layout));
    EXPECT_EQ(r.image[0x1FF0], 0x11);
    EXPECT_EQ(r.image[0x1FFF], 0x11);
    EXPECT_EQ(r.image[0x0000], 0xFF) << "nothing wraps round";
}

// A file broken in one place each: a clear reason, and the image left alone.
TEST(ElfLoad, MalformedFilesAreRefusedWithTheirReason)
{
    const ElfLayout good32{.Segments = {{.Paddr = 0, .Data = Ljmp}}};
    const ElfLayout good64{.Wide = true, .Big = true, .Segments = {{.Paddr = 0, .Data = Ljmp}}};
    const std::string file32 = BuildElf(good32), file64 = BuildElf(good64);
    // Works on a copy, so each case differs from the good file in one field only. The width and
    // byte order passed must suit the base file: file32 is little-endian with 4-byte words, file64
    // big-endian with 8-byte words.
    auto patched = [](std::string bytes, size_t at, uint64_t value, size_t size, bool big) {
        Put(bytes, at, value, size, big);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason; // a part of the message
    };
    // Two cases use offsets whose end wraps round in 64 bits: the table at 2^64 - 9 plus 56 bytes
    // gives 47, and the data at 2^64 - 2 plus 3 bytes gives 1. Both sums look as if they lay
    // inside the 123-byte file, so a plain comparison of offset + size would accept them. At the
    // address limit, FFFFFFFEh plus 3 bytes ends past 2^32.
    const Case cases[] = {
        {"no ELF file", ":00000001FF\r\n", "no ELF file"},
        {"identification cut", file32.substr(0, 10), "ELF header is cut short (10 bytes)"},
        {"header cut", file64.substr(0, 40), "ELF header is cut short (40 bytes)"},
        {"class 3", WithByte(file32, 4, 3), "unknown ELF class 3"},
        {"byte order 0", WithByte(file32, 5, 0), "unknown ELF byte order 0"},
        {"relocatable", BuildElf({.Type = 1}), "relocatable object"},
        {"no segments", BuildElf({}), "no loadable segment"},
        {"only memory", BuildElf({.Segments = {{.Data = "", .MemExtra = 16}}}), "no loadable segment"},
        {"table beyond the file", patched(file32, Elf32.PhOff, 0x1000, 4, false), "lies beyond the end of the file"},
        {"table offset near 2^64", patched(file64, Elf64.PhOff, ~uint64_t{0} - 8, 8, true), "lies beyond the end"},
        {"too many entries", patched(file32, Elf32.PhNum, 2, 2, false), "(2 entries at offset 0034h)"},
        {"count kept elsewhere", patched(file32, Elf32.PhNum, 0xFFFF, 2, false), "more program headers"},
        {"entries too small", patched(file32, Elf32.PhEntSize, 16, 2, false), "entries of 16 bytes"},
        {"data beyond the file", patched(file32, EntryField(good32, 0, Elf32.POffset), 0x55, 4, false),
         "segment 0: its 3 bytes at offset 0055h lie beyond the end of the file (87 bytes)"},
        {"offset + size overflow", patched(file64, EntryField(good64, 0, Elf64.POffset), ~uint64_t{0} - 1, 8, true),
         "lie beyond the end of the file"},
        {"size beyond the file", patched(file32, EntryField(good32, 0, Elf32.PFilesz), 0xFFFFFFFF, 4, false),
         "lie beyond the end of the file"},
        {"more in the file than in memory", patched(file32, EntryField(good32, 0, Elf32.PMemsz), 2, 4, false),
         "more bytes in the file (3) than in memory (2)"},
        {"above 32 bits", patched(file64, EntryField(good64, 0, Elf64.PPaddr), uint64_t{1} << 32, 8, true),
         "at 100000000h run past 32-bit addresses"},
        {"running past 32 bits", patched(file32, EntryField(good32, 0, Elf32.PPaddr), 0xFFFFFFFE, 4, false),
         "at FFFFFFFEh run past 32-bit addresses"},
    };
    for (const Case& c : cases) {
        ElfLoad r = LoadElf(c.bytes);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.name << ": " << r.error;
        BufferImage erased;
        erased.fill(0xFF);
        EXPECT_EQ(r.image, erased) << c.name;
        // A refused file must not report an address beyond the buffer either, even when the
        // address itself is the reason.
        EXPECT_FALSE(r.beyond.has_value()) << c.name;
    }
}

// A segment that fails after one that loaded: nothing of the file is kept.
TEST(ElfLoad, ALaterBadSegmentKeepsTheEarlierOnesOut)
{
    ElfLayout layout{.Segments = {{.Paddr = 0, .Data = "\x01"}, {.Paddr = 0x10, .Data = "\x02"}}};
    std::string bytes = BuildElf(layout);
    // The file is 52 + 2 * 32 + 2 = 118 bytes long, so offset 10000h puts the second segment's
    // data past its end, while the first segment stays valid. A loader that stored each segment as
    // soon as it had checked it would leave 01h at 0000h.
    Put(bytes, EntryField(layout, 1, Elf32.POffset), 0x10000, 4, false);
    ElfLoad r = LoadElf(bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.image[0], 0xFF);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
