// The image files users bring, end to end: what vel52-cli programs from them,
// read back from the simulator's chip, and what it refuses before the
// programmer is asked anything, with the line and the cause.
#include "tests/cli/CliFixture.h"
#include "tests/support/ChildProcess.h"

#include <cstdlib>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

using CliImageFiles = CliTest;

void PutLittle(std::string& bytes, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes += static_cast<char>(i < 4 ? (value >> (8 * i)) & 0xFF : 0);
}

// A 32-bit little-endian executable ELF with one loadable segment whose virtual
// address differs from its physical one: the physical address is where the
// bytes go in the chip's memory.
std::string Elf32(uint32_t physical, const std::string& data)
{
    std::string elf("\x7F"
                    "ELF\x01\x01\x01",
                    7);
    elf.resize(16, '\0');
    PutLittle(elf, 2, 2);  // executable
    PutLittle(elf, 0, 2);  // machine
    PutLittle(elf, 1, 4);  // version
    PutLittle(elf, 0, 4);  // entry
    PutLittle(elf, 52, 4); // program headers
    PutLittle(elf, 0, 4);  // section headers
    PutLittle(elf, 0, 4);  // flags
    PutLittle(elf, 52, 2); // header size
    PutLittle(elf, 32, 2); // program header size
    PutLittle(elf, 1, 2);  // one of them
    PutLittle(elf, 0, 6);  // no sections
    PutLittle(elf, 1, 4);  // PT_LOAD
    PutLittle(elf, 84, 4); // offset of the data
    PutLittle(elf, 0x8000 + physical, 4);
    PutLittle(elf, physical, 4);
    PutLittle(elf, static_cast<uint32_t>(data.size()), 4);
    PutLittle(elf, static_cast<uint32_t>(data.size()), 4);
    PutLittle(elf, 5, 4);
    PutLittle(elf, 1, 4);
    return elf + data;
}

// An OMF-51 record: type, length (counting the checksum), content, checksum.
std::string Omf51Record(uint8_t type, const std::string& content)
{
    size_t length = content.size() + 1;
    std::string record{static_cast<char>(type), static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
    record += content;
    unsigned sum = 0;
    for (char c : record)
        sum += static_cast<uint8_t>(c);
    return record + static_cast<char>((0u - sum) & 0xFF);
}

// What `sdcc --debug` and a linker leave: a module header and a content record.
std::string Omf51Module()
{
    return Omf51Record(0x02, std::string("\x05"
                                         "BLINK\xFD",
                                         7) +
                                 std::string(1, '\0')) +
           Omf51Record(0x06, std::string("\x00\x00\x00\x02\x09\x00", 6)) + Omf51Record(0x04, std::string(5, '\0'));
}

const std::string FourBytesHex = ":0400000001020304F2\r\n";
const std::string EndRecord = ":00000001FF\r\n";

} // namespace

// Each file is programmed (and verified) as what it holds, or refused with what
// it is; the chip is read back after a write to see what it got.
TEST_F(CliImageFiles, WhatAFileHoldsDecidesWhatTheChipGets)
{
    struct Case {
        const char* name;
        std::string file, bytes;
        std::vector<std::string> options;
        int status;
        std::string message;   // in standard error
        std::string chipStart; // the chip's first bytes after a write (from `at`)
        size_t at = 0;
    };
    const std::string archive = std::string("!<arch>\n/               0           0     0     0       4         `\n") +
                                std::string("\x02\x00\x30\x00", 4);
    const Case cases[] = {
        {"an ELF file by its physical addresses",
         "blink.elf",
         Elf32(0x100, "\x12\x34\x56\x78"),
         {},
         0,
         "",
         "\x12\x34\x56\x78",
         0x100},
        {"an ELF file under -f bin",
         "blink.elf",
         Elf32(0x100, "\x12\x34"),
         {"-f", "bin"},
         2,
         "an ELF file, not a binary image: without -f bin its loadable segments are programmed",
         ""},
        {"an OMF-51 object file",
         "blink.omf",
         Omf51Module(),
         {},
         2,
         "blink.omf: an OMF-51 object file, not an image: make one",
         ""},
        {"an OMF-51 file under -f bin",
         "blink",
         Omf51Module(),
         {"-f", "bin"},
         2,
         "an OMF-51 object file, not an image",
         ""},
        {"an archive", "libfoo.lib", archive, {}, 2, "an ar archive (a .lib or .a library), not an image", ""},
        {"an archive's bytes wanted", "libfoo.lib", archive, {"--force-binary"}, 0, "", archive},
        {"HEX with a byte order mark and another name",
         "prog.txt",
         "\xEF\xBB\xBF" + FourBytesHex + EndRecord,
         {},
         0,
         "",
         "\x01\x02\x03\x04"},
        {"HEX cut short",
         "cut.hex",
         FourBytesHex,
         {},
         2,
         "cut.hex: not valid Intel HEX: line 2: no end record: the file stops early (--no-eof-ok takes it as it is)",
         ""},
        {"HEX cut short, taken as it is", "cut.hex", FourBytesHex, {"--no-eof-ok"}, 0, "", "\x01\x02\x03\x04"},
        {"records that contradict each other",
         "twice.hex",
         FourBytesHex + ":0100010055A9\r\n" + EndRecord,
         {},
         2,
         "twice.hex: not valid Intel HEX: line 2: writes 0001h over line 1 with other data",
         ""},
        {"the same data twice", "same.hex", FourBytesHex + FourBytesHex + EndRecord, {}, 0, "", "\x01\x02\x03\x04"},
        {"a record type Intel HEX does not have",
         "six.hex",
         ":0100000606F3\r\n" + FourBytesHex + EndRecord,
         {},
         2,
         "six.hex: not valid Intel HEX: line 1: unknown record type 06",
         ""},
        {"S-records by their content", "prog.mot", "S107000001020304EE\nS9030000FC\n", {}, 0, "", "\x01\x02\x03\x04"},
        {"S-records with a wrong sum",
         "bad.s19",
         "S107000001020304EF\nS9030000FC\n",
         {},
         2,
         "bad.s19: not valid S-records: line 1: checksum",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.file, c.bytes);
        std::remove(Path("out.bin").c_str());
        std::remove(logPath.c_str());
        std::vector<std::string> arguments{"-c", "AT89C2051", "-P", "sim", "-q", "-w", c.file};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        if (c.status == 0)
            arguments.insert(arguments.end(), {"-r", "out.bin"});
        CliRun run = Run(arguments);
        EXPECT_EQ(run.Status, c.status) << run.Err;
        if (!c.message.empty()) {
            EXPECT_TRUE(Contains(run.Err, c.message)) << run.Err;
        }
        if (c.status != 0) {
            EXPECT_EQ(CountCommands("OW"), 0) << "refused before the programmer was asked to write";
            continue;
        }
        std::string chip = ReadFile(Path("out.bin"));
        ASSERT_EQ(chip.size(), 2048u);
        EXPECT_EQ(chip.substr(c.at, c.chipStart.size()), c.chipStart);
        EXPECT_EQ(chip.find_first_not_of('\xFF', c.at + c.chipStart.size()), std::string::npos) << "nothing else";
    }
}

// S-records as srec_cat writes them are programmed as what they hold, and what
// -r -f srec writes is what srec_cat makes of the same bytes.
TEST_F(CliImageFiles, SRecordsReadAndWrittenAsSrecCatDoes)
{
    if (!HaveSrecCat())
        GTEST_SKIP() << "srec_cat (package srecord) is not installed";
    std::string image = Pattern(2048, 3);
    WriteFile("image.bin", image);
    const auto srecCat = [this](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "srec_cat");
        return testsupport::RunToEnd(arguments, testsupport::ChildOptions().Directory(dir));
    };
    ASSERT_EQ(srecCat({"image.bin", "-binary", "-o", "image.s19", "-motorola"}), 0);
    CliRun run = Run({"-c", "AT89C2051", "-P", "sim", "-q", "-w", "image.s19", "-r", "back.s19"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    ASSERT_EQ(srecCat({"back.s19", "-motorola", "-o", "back.bin", "-binary"}), 0);
    EXPECT_EQ(ReadFile(Path("back.bin")), image);
    ASSERT_EQ(srecCat({"image.bin", "-binary", "-header", "VEL52", "-execution-start-address=0", "-o", "expected.s19",
                       "-motorola"}),
              0);
    EXPECT_EQ(ReadFile(Path("back.s19")), ReadFile(Path("expected.s19")));
}

// A HEX image whose generator failed half-way, through a pipe, is refused: the
// end record is the only sign that nothing is missing.
TEST_F(CliImageFiles, AHexImageCutShortInAPipeIsRefused)
{
    std::string text;
    for (int i = 0; i < 64; ++i) {
        char record[64];
        unsigned sum = 0x10 + ((i * 16) >> 8) + ((i * 16) & 0xFF);
        std::string data;
        for (int j = 0; j < 16; ++j) {
            data += "A5";
            sum += 0xA5;
        }
        std::snprintf(record, sizeof record, ":10%04X00%s%02X\r\n", i * 16, data.c_str(),
                      (0x100 - (sum & 0xFF)) & 0xFF);
        text += record;
    }
    input = text; // no end record: the rest never came
    CliRun run = Run({"-c", "AT89C2051", "-P", "sim", "-q", "-w", "-"});
    EXPECT_EQ(run.Status, 2) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "standard input: not valid Intel HEX: line 65: no end record")) << run.Err;
    EXPECT_EQ(CountCommands("OW"), 0);
}

} // namespace VEL52_UNIT
} // namespace
