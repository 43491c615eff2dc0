// The simulated heap and the program's paths and temporary files.
#include "platform/Memory.h"
#include "platform/Paths.h"
#include "platform/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace fs = std::filesystem;

namespace {

// Checks how the simulated heap counts bytes and in what order the program looks for companion
// files, programs and a temporary directory. The heap's limit and charges belong to the whole
// process, so the first fixture lifts the limit after each test, and the tests of the environment
// setting run in a child process. The path tests work inside a new scratch directory, and their
// fixture puts back the working directory, TEMP and TMPDIR. Files made beside the executable, and
// PATH, lie outside that protection and are restored by the tests themselves.
class MemoryTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a small limit does not reach the next test. It does
    // not release charges: each test has to give back its own.
    void TearDown() override { Memory::SetLimit(-1); }
};

TEST_F(MemoryTest, PlentifulWithoutALimit)
{
    Memory::SetLimit(-1);
    // A lower bound, not an exact figure: 2,147,418,112 bytes, 64 KiB short of 2 GiB.
    EXPECT_GE(Memory::MemAvail(), 0x7FFF0000u);
    EXPECT_EQ(Memory::MaxAvail(), Memory::MemAvail());
    EXPECT_TRUE(Memory::Charge(100u << 20));
    Memory::Release(100u << 20);
}

TEST_F(MemoryTest, ChargesCountAgainstTheLimit)
{
    Memory::SetLimit(1000);
    EXPECT_EQ(Memory::MemAvail(), 1000u);
    EXPECT_TRUE(Memory::Charge(600));
    EXPECT_EQ(Memory::MemAvail(), 400u);
    EXPECT_EQ(Memory::MaxAvail(), 400u);
    // One byte over the 400 that are free; the next charge, of exactly 400, must still fit.
    EXPECT_FALSE(Memory::Charge(401)) << "more than is free";
    EXPECT_EQ(Memory::MemAvail(), 400u) << "a refused charge takes nothing";
    EXPECT_TRUE(Memory::Charge(400));
    EXPECT_EQ(Memory::MemAvail(), 0u);
    // 600 + 400, the two charges that succeeded; the refused 401 is not part of the sum.
    Memory::Release(1000);
    EXPECT_EQ(Memory::MemAvail(), 1000u);
    Memory::Release(50); // more than was charged: never below empty
    EXPECT_EQ(Memory::MemAvail(), 1000u);
}

TEST_F(MemoryTest, ChargeObjectGivesBackOnItsEnd)
{
    Memory::SetLimit(500);
    {
        MemoryCharge held(300);
        EXPECT_TRUE(held.Ok());
        // With 300 of 500 held, 200 are free, so a second 300 does not fit. Both objects end with
        // the block, before the full 500 is expected again.
        MemoryCharge refused(300);
        EXPECT_FALSE(refused.Ok());
        EXPECT_EQ(Memory::MemAvail(), 200u);
    }
    EXPECT_EQ(Memory::MemAvail(), 500u);
}

TEST_F(MemoryTest, LoweringTheLimitBelowTheChargesLeavesNothingFree)
{
    Memory::SetLimit(1000);
    ASSERT_TRUE(Memory::Charge(800));
    Memory::SetLimit(500);
    // 500 - 800 is -300, which must read as 0 and not wrap round to a huge unsigned number.
    EXPECT_EQ(Memory::MemAvail(), 0u);
    Memory::Release(800);
    EXPECT_EQ(Memory::MemAvail(), 500u);
}

// VEL52_MEMORY is read at the first query, so these run in a fresh process.
TEST(MemoryEnvironment, SimulatesAHeapOfTheGivenSize)
{
    // The threadsafe style runs the test binary anew for the child. A plain fork would inherit a
    // heap that earlier tests had already queried, and the variable would no longer be read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code, since its own expectations would not reach the
    // parent. After 4000 of 5000 are charged 1000 remain, so 1001 is refused.
    EXPECT_EXIT(
        {
            setenv("VEL52_MEMORY", "5000", 1);
            bool ok = Memory::MemAvail() == 5000 && Memory::Charge(4000) && !Memory::Charge(1001);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(MemoryEnvironment, MalformedSizeLeavesMemoryUnlimitedWithANote)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 0 shows that 12k was taken neither as 12 nor as 12288 bytes; the note is matched
    // against the child's standard error.
    EXPECT_EXIT(
        {
            setenv("VEL52_MEMORY", "12k", 1);
            std::exit(Memory::MemAvail() >= 0x7FFF0000u ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "VEL52_MEMORY=12k is not a byte count");
}

// A scratch directory that is the working directory for the test.
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch.emplace("vel52-paths");
        ASSERT_TRUE(scratch->Valid());
        dir = scratch->Path();
        old = fs::current_path();
        fs::current_path(dir);
        for (const char* name : {"TEMP", "TMPDIR"}) {
            const char* value = std::getenv(name);
            // The value is copied because a later setenv may invalidate the pointer. An absent
            // value records that the variable was unset, which differs from set but empty.
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override
    {
        // Leave the scratch directory before it is removed, or the process would be left in a
        // working directory that no longer exists.
        fs::current_path(old);
        scratch.reset();
        for (auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // The stream closes at the end of the statement, so the file is complete on return. It is
    // created without execute permission, which the companion program test relies on.
    void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

    std::optional<ScratchDirectory> scratch;
    fs::path dir; // the scratch directory
    fs::path old;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(PathsTest, ProgramNameAndDirectoryComeFromTheExecutable)
{
    EXPECT_EQ(ProgramName(), "test_platform");
    EXPECT_EQ(ProgramDir(), std::string(VEL52_BINARY_DIR) + "/tests/");
    EXPECT_EQ(ProgramPath(), ProgramDir() + "test_platform");
}

TEST_F(PathsTest, FindCompanionLooksHereFirstWithTheExtensionInAnyCase)
{
    EXPECT_EQ(FindCompanion("nothing", ".RES"), "");
    Touch(dir / "test_platform.Hlp");
    // The result carries the spelling found on disk, not the one asked for; the next call shows
    // that the dot is optional.
    EXPECT_EQ(FindCompanion("test_platform", ".HLP"), (dir / "test_platform.Hlp").string());
    EXPECT_EQ(FindCompanion("test_platform", "hlp"), (dir / "test_platform.Hlp").string());
    // The name itself keeps its case.
    EXPECT_EQ(FindCompanion("TEST_PLATFORM", ".HLP"), "");
    // A directory of that name is no companion.
    fs::create_directory(dir / "test_platform.srd");
    EXPECT_EQ(FindCompanion("test_platform", ".SRD"), "");
}

TEST_F(PathsTest, FindCompanionFallsBackToTheProgramDirectory)
{
    std::string beside = ProgramDir() + "test_platform.vel52test";
    Touch(beside);
    EXPECT_EQ(FindCompanion("test_platform", ".VEL52TEST"), beside);
    Touch(dir / "test_platform.VEL52TEST");
    EXPECT_EQ(FindCompanion("test_platform", ".vel52test"), (dir / "test_platform.VEL52TEST").string());
    // This file lies outside the scratch directory, so nothing else removes it, and a later run
    // would find it.
    fs::remove(beside);
}

// An installed program finds its data in PREFIX/share/vel52 from PREFIX/bin,
// after the working directory and its own directory.
TEST_F(PathsTest, FindCompanionLastLooksInTheInstalledDataDirectory)
{
    // The .. stays in the path as written; it is not resolved.
    EXPECT_EQ(InstalledDataDir(), ProgramDir() + "../share/vel52/");
    fs::create_directories(InstalledDataDir());
    std::string installed = InstalledDataDir() + "test_platform.vel52inst";
    Touch(installed);
    EXPECT_EQ(FindCompanion("test_platform", ".VEL52INST"), installed);
    std::string beside = ProgramDir() + "test_platform.vel52inst";
    Touch(beside);
    EXPECT_EQ(FindCompanion("test_platform", ".vel52inst"), beside);
    fs::remove(beside);
    fs::remove(installed);
}

TEST_F(PathsTest, ACompanionProgramIsTakenBesideThenFromPath)
{
    // PATH is not among the variables the fixture saves, so this test keeps its own copy.
    const char* oldPath = std::getenv("PATH");
    std::string savedPath = oldPath ? oldPath : "";
    fs::create_directory(dir / "bin");
    fs::path onPath = dir / "bin" / "vel52-paths-test-tool";
    Touch(onPath);
    // Not executable: passed over; missing everywhere: the place beside the program.
    setenv("PATH", ("::/nonexistent:" + (dir / "bin").string()).c_str(), 1);
    // The search passes two empty entries, a missing directory and a file without execute
    // permission, then answers with a path where no file exists.
    EXPECT_EQ(FindCompanionProgram("vel52-paths-test-tool"), ProgramDir() + "vel52-paths-test-tool");
    fs::permissions(onPath, fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_EQ(FindCompanionProgram("vel52-paths-test-tool"), onPath.string());
    // An empty PATH entry is not the working directory.
    Touch(dir / "vel52-paths-here");
    fs::permissions(dir / "vel52-paths-here", fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_EQ(FindCompanionProgram("vel52-paths-here"), ProgramDir() + "vel52-paths-here");
    // Beside the program wins.
    EXPECT_EQ(FindCompanionProgram("test_platform"), ProgramPath());
    setenv("PATH", savedPath.c_str(), 1);
}

TEST_F(PathsTest, TempDirTakesTempThenTmpdirThenTmp)
{
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "b");
    setenv("TEMP", (dir / "a").c_str(), 1);
    setenv("TMPDIR", (dir / "b").c_str(), 1);
    // Both variables name real directories here, so this shows TEMP going first; the slash is
    // added by TempDir.
    EXPECT_EQ(TempDir(), (dir / "a").string() + "/");
    unsetenv("TEMP");
    EXPECT_EQ(TempDir(), (dir / "b").string() + "/");
    setenv("TEMP", (dir / "missing").c_str(), 1); // not a directory: skipped
    EXPECT_EQ(TempDir(), (dir / "b").string() + "/");
    unsetenv("TEMP");
    unsetenv("TMPDIR");
    EXPECT_EQ(TempDir(), "/tmp/");
}

TEST(RandomFileName, EightCharactersOfDigitsAndLettersAToY)
{
    std::set<char> seen;
    for (int i = 0; i < 500; ++i) {
        std::string name = RandomFileName();
        ASSERT_EQ(name.size(), 8u);
        for (char c : name) {
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Y')) << name;
            seen.insert(c);
        }
    }
    // 10 digits and 25 letters. If all are equally likely, 4000 draws miss a given one with a
    // chance of about e^-116, so the check does not fail by bad luck.
    EXPECT_EQ(seen.size(), 35u) << "every character of the alphabet turns up";
}

TEST_F(PathsTest, TempFileIsNewAndTheOwnersOnly)
{
    // With an empty mask, the 0600 below must come from CreateTempFile itself and not from the
    // caller's umask. The old mask returns before the first assertion can leave the test.
    mode_t oldMask = umask(0);
    std::string path;
    int fd = CreateTempFile(dir.string(), ".TMP", path);
    umask(oldMask);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fs::path(path).parent_path(), dir);
    EXPECT_EQ(fs::path(path).extension(), ".TMP");
    struct stat info {};
    ASSERT_EQ(fstat(fd, &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(write(fd, "abc", 3), 3);
    close(fd);

    std::string second;
    // The directory is accepted with or without its closing slash.
    int fd2 = CreateTempFile(dir.string() + "/", ".TMP", second);
    ASSERT_GE(fd2, 0);
    EXPECT_NE(second, path);
    close(fd2);
    EXPECT_EQ(fs::file_size(path), 3u) << "an existing file is never reopened";
}

TEST_F(PathsTest, TempFileFailsInADirectoryThatIsNotThere)
{
    std::string path = "unchanged";
    EXPECT_EQ(CreateTempFile((dir / "missing").string(), ".TMP", path), -1);
    // On failure the caller's path keeps its old value, so only the -1 tells that there is no
    // file.
    EXPECT_EQ(path, "unchanged");
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
