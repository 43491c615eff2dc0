// Damaged resources as the program meets them: tampered copies of the resource file
// (as a NAME.RES override in the working directory) and of the executable carrying
// it. Whatever is broken, the program names the resource fault and ends with exit
// code 1; an intact copy gets past the resources to the graphics start-up. The
// tampered executables are copies of a small one that carries the same resources
// and opens them as the program does (tests/e2e/opener), not of the whole program.
#include "platform/ScratchDirectory.h"
#include "resfile/ResourceFile.h"
#include "tests/e2e/ProcessRunner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

const std::string Program = VEL52_BINARY_DIR "/vel52";
const std::string Opener = VEL52_BINARY_DIR "/tests/resource-opener";
const std::string ResourceFault = "\nResource fault ! \n(File vel52.RES corrupted.)\n\n";
// With no adapter the graphics cannot start: intact resources lead there.
const std::string NoGraphics = "Cannot initialize graphics on this hardware\n";

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint32_t Long(const Bytes& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The container inside a file: where it starts (0 for a .RES file), where its
// index lies and where each item is, by key.
struct Container {
    size_t Start = 0;
    size_t Index = 0;
    std::map<std::string, size_t> Items; // the item's type word, from the file's start
};

Container Parse(const Bytes& file, size_t start)
{
    Container c;
    c.Start = start;
    c.Index = start + Long(file, start + 8);
    const size_t count = file[c.Index] | file[c.Index + 1] << 8;
    size_t at = c.Index + 6;
    for (size_t i = 0; i < count; ++i) {
        const size_t position = Long(file, at);
        const size_t keyLength = file[at + 8];
        c.Items[std::string(reinterpret_cast<const char*>(&file[at + 9]), keyLength)] = start + position;
        at += 9 + keyLength;
    }
    return c;
}

struct Tampering {
    const char* What;
    std::function<void(Bytes&, const Container&)> Apply;
};

const std::vector<Tampering>& ContainerTamperings()
{
    static const std::vector<Tampering> cases = {
        {"a broken signature", [](Bytes& b, const Container& c) { b[c.Start] = 'X'; }},
        {"an empty index", [](Bytes& b, const Container& c) { b[c.Index] = b[c.Index + 1] = 0; }},
        {"a mistyped Strings item",
         [](Bytes& b, const Container& c) { b[c.Items.at("Strings")] ^= 1; }}, // type 52 -> 53
        {"a damaged driver table",                                             // more rows claimed than stored
         [](Bytes& b, const Container& c) { b[c.Items.at("BGIdrivers") + 3] = 0x7F; }},
        {"a damaged colour table item", [](Bytes& b, const Container& c) { b[c.Items.at("Palettes")] ^= 1; }},
    };
    return cases;
}

class ResourceFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch_.Valid());
        resources_ = ReadBytes(VEL52_BINARY_DIR "/VEL52.RES");
        ASSERT_GT(resources_.size(), ResourceFile::HeaderSize);
    }

    ProcessResult Run(const std::string& program)
    {
        ProcessOptions options;
        options.WorkingDirectory = scratch_.Path();
        options.Environment = {{"VEL52_ADAPTER", "none"}, {"VEL52_DISPLAY", "headless"}};
        return RunProcess({program}, options);
    }

    // An executable with its resources, copied into the scratch directory under
    // the program's name (the name the resource fault names).
    std::string CopyProgram(const std::string& original, const std::function<void(Bytes&)>& change)
    {
        Bytes program = ReadBytes(original);
        change(program);
        const std::string copy = scratch_.File("vel52");
        WriteBytes(copy, program);
        fs::permissions(copy, fs::perms::owner_all);
        return copy;
    }

    static size_t AppendedStart(const Bytes& program)
    {
        return Long(program, program.size() - ResourceFile::TrailerSize + 8);
    }

    ScratchDirectory scratch_{"vel52-resfault"};
    Bytes resources_;
};

TEST_F(ResourceFaultTest, AnIntactOverrideAndProgramGetPastTheResources)
{
    WriteBytes(scratch_.File("vel52.RES"), resources_);
    EXPECT_EQ(Run(Program).Output, NoGraphics);
    fs::remove(scratch_.File("vel52.RES"));
    EXPECT_EQ(Run(CopyProgram(Program, [](Bytes&) {})).Output, NoGraphics);
    const ProcessResult opened = Run(CopyProgram(Opener, [](Bytes&) {}));
    EXPECT_EQ(opened.ExitCode, 0);
    EXPECT_EQ(opened.Output, "opened\n");
}

TEST_F(ResourceFaultTest, ATamperedOverrideIsAResourceFault)
{
    std::vector<Tampering> cases = ContainerTamperings();
    cases.push_back({"a file cut short", [](Bytes& b, const Container&) { b.resize(b.size() / 2); }});
    cases.push_back({"a file without resources", [](Bytes& b, const Container&) { b.assign({'t', 'e', 'x', 't'}); }});
    for (const Tampering& tampering : cases) {
        SCOPED_TRACE(tampering.What);
        Bytes bytes = resources_;
        tampering.Apply(bytes, Parse(bytes, 0));
        WriteBytes(scratch_.File("vel52.RES"), bytes);
        const ProcessResult result = Run(Program);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Output, ResourceFault);
    }
}

TEST_F(ResourceFaultTest, ATamperedExecutableIsAResourceFault)
{
    std::vector<Tampering> cases = ContainerTamperings();
    cases.push_back({"a broken trailer magic",
                     [](Bytes& b, const Container&) { b[b.size() - ResourceFile::TrailerSize] ^= 0x20; }});
    cases.push_back({"a container cut short", [](Bytes& b, const Container& c) {
                         // The trailer stays, and so its numbers run past the file.
                         Bytes trailer(b.end() - ResourceFile::TrailerSize, b.end());
                         b.resize(c.Index);
                         b.insert(b.end(), trailer.begin(), trailer.end());
                     }});
    for (const Tampering& tampering : cases) {
        SCOPED_TRACE(tampering.What);
        const std::string copy = CopyProgram(
            Opener, [&](Bytes& program) { tampering.Apply(program, Parse(program, AppendedStart(program))); });
        const ProcessResult result = Run(copy);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Output, ResourceFault);
    }
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
