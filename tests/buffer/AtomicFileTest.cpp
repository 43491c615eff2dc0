// Whole-or-nothing saves: a save that fails on a full disk or a size limit leaves
// the old file exactly as it was; what users expect of a replaced file (owner,
// hard links, links, long names, a locked directory) is kept.
#include "platform/AtomicFile.h"
#include "buffer/BinaryFile.h"
#include "buffer/Buffer.h"
#include "buffer/DifferenceList.h"
#include "buffer/DumpFile.h"
#include "buffer/HexFile.h"
#include "tests/buffer/BufferTestSupport.h"
#include "tests/support/RecordingSyncCalls.h"
#include "tests/support/ScriptedUser.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Follows links, since it uses stat. The mask drops the file type and keeps the permission, set-id
// and sticky bits; a failed stat leaves the zeroed structure, and so gives 0.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

class AtomicFileTest : public ScratchDirTest {
protected:
    ScriptedUser user;
};

TEST_F(AtomicFileTest, ReplacesTheContentsAndLeavesNoTemporary)
{
    // The old contents are much longer than the new, so an overwrite that forgot to truncate would
    // leave a visible tail.
    WriteWholeFile(Path("F"), std::string(5000, 'o'));
    ASSERT_TRUE(WriteFileAtomically(Path("F"), "new"));
    EXPECT_EQ(ReadWholeFile(Path("F")), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"F"});
}

TEST_F(AtomicFileTest, ReplacedFileKeepsItsModeAndNewFileFollowsTheUmask)
{
    // 0640 differs from the 0644 a new file gets under a umask of 022, so a mode that was not
    // carried over is noticed.
    WriteWholeFile(Path("OLD"), "x");
    ::chmod(Path("OLD").c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomically(Path("OLD"), "y"));
    EXPECT_EQ(ModeOf(Path("OLD")), 0640u);

    // The umask belongs to the whole process. It is restored before the assertion, which may leave
    // the test early. A new file then has 0666 without 022, which is 0644.
    mode_t old = ::umask(022);
    bool written = WriteFileAtomically(Path("NEW"), "z");
    ::umask(old);
    ASSERT_TRUE(written);
    EXPECT_EQ(ModeOf(Path("NEW")), 0644u);
}

TEST_F(AtomicFileTest, LinkIsFollowedAndKept)
{
    WriteWholeFile(Path("real.hex"), "old");
    // The target is relative, so it has to be resolved from the link's own directory, not from the
    // working directory.
    std::filesystem::create_symlink("real.hex", Path("link.hex"));
    ASSERT_TRUE(WriteFileAtomically(Path("link.hex"), "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.hex")));
    EXPECT_EQ(ReadWholeFile(Path("real.hex")), "new");
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.hex", "real.hex"}));
}

TEST_F(AtomicFileTest, DirectoryIsRefused)
{
    std::filesystem::create_directory(Path("D"));
    AtomicFile file(Path("D"));
    EXPECT_FALSE(file.Open());
    EXPECT_FALSE(file.Error().empty());
    EXPECT_TRUE(std::filesystem::is_directory(Path("D")));
}

TEST_F(AtomicFileTest, DeviceIsWrittenInPlaceAndItsFailureReported)
{
    EXPECT_TRUE(WriteFileAtomically("/dev/null", "discarded"));
    EXPECT_FALSE(WriteFileAtomically("/dev/full", "no room"));
    std::filesystem::create_symlink("/dev/full", Path("full.bin"));
    EXPECT_FALSE(SaveBinary(Path("full.bin"), 0, 0xFF, TheBuffer(), User()));
    EXPECT_TRUE(std::filesystem::is_symlink(Path("full.bin")));
}

TEST_F(AtomicFileTest, UncommittedFileIsDiscarded)
{
    WriteWholeFile(Path("F"), "old");
    {
        // The inner block ends the object's life without a commit; its destructor has to remove
        // the temporary before the checks below.
        AtomicFile file(Path("F"));
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("half a sa"));
    }
    EXPECT_EQ(ReadWholeFile(Path("F")), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"F"});
}

// Every kind of save under one failure, each onto an existing file of its own.
struct Saver {
    // Also serves as the name of the file this saver writes in the tests.
    const char* name;
    std::function<bool(const std::string&)> save;
};

std::vector<Saver> AllSavers()
{
    return {
        {"SaveBinary", [](const std::string& p) { return SaveBinary(p, 0, 0x1FFF, TheBuffer(), User()); }},
        {"SaveHex", [](const std::string& p) { return SaveHex(p, 0, 0x1FFF, TheBuffer(), User()); }},
        {"WriteDump", [](const std::string& p) { return WriteDump(TheBuffer().data(), p, BufferSize, User()); }},
        {"DifferenceList",
         [](const std::string& p) {
             DifferenceList list;
             for (int a = 0; a < 2000; ++a)
                 list.Add(a, 0xFF, "00");
             return list.Write(p);
         }},
    };
}

const std::string OldContents = "the old contents\r\n";

TEST_F(AtomicFileTest, SaveBeyondTheFileSizeLimitKeepsTheOldFile)
{
    // RLIMIT_FSIZE makes writes fail with EFBIG, as a full disk does with ENOSPC,
    // and works for root too.
    for (const Saver& s : AllSavers())
        WriteWholeFile(Path(s.name), OldContents);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ kills the process. With the signal ignored, the write returns EFBIG and
    // the saver can report it.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Lowering just the soft limit lets the process raise it again afterwards without privileges.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Results are collected and checked once the limit is lifted, because the limit covers the
    // whole process, including test output sent to a file. The names point to string literals, so
    // they outlive the list they came from.
    std::vector<std::pair<const char*, bool>> results;
    for (const Saver& s : AllSavers())
        results.emplace_back(s.name, s.save(Path(s.name)));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    for (auto [name, ok] : results) {
        EXPECT_FALSE(ok) << name;
        EXPECT_EQ(ReadWholeFile(Path(name)), OldContents) << name;
    }
    std::vector<std::string> expectedNames;
    for (const Saver& s : AllSavers())
        expectedNames.push_back(s.name);
    // Names are compared in sorted order, while the table starts with SaveBinary and ends with
    // DifferenceList.
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(Names(), expectedNames); // no temporaries left behind
}

// Runs `body` in a child process with a private 64 KB tmpfs mounted on `dir`.
// Returns the child's exit code, or 77 when the mount is not possible here.
int RunOnSmallTmpfs(const std::string& dir, const std::function<int()>& body)
{
    // The child leaves through _exit, so the test framework's exit handlers and the parent's
    // buffered output are not run or written twice.
    pid_t child = ::fork();
    if (child == 0) {
        // The order matters: first a mount namespace of its own, then private propagation from the
        // root down, then the tmpfs. Without the second step the mount could spread to the
        // parent's namespace. The mount disappears with the child.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
            ::_exit(77);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal gives 100 plus the signal number, for example 111 for signal 11.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST_F(AtomicFileTest, SaveOntoAFullFileSystemKeepsTheOldFile)
{
    std::string mountPoint = Path("small");
    std::filesystem::create_directory(mountPoint);
    // The body runs in the child, where a failed expectation would not reach the parent's test
    // result, so it reports through its return value.
    int result = RunOnSmallTmpfs(mountPoint, [&] {
        // The old files are written first, while there is still room for them.
        std::vector<Saver> savers = AllSavers();
        for (const Saver& s : savers)
            WriteWholeFile(mountPoint + "/" + s.name, OldContents);
        // Fill what is left.
        std::string filler = mountPoint + "/filler";
        std::FILE* f = std::fopen(filler.c_str(), "wb");
        if (!f)
            return 2;
        std::string block(512, 'f');
        // Flushing after each block brings the full disk to light at once; otherwise the data
        // could wait in the stdio buffer.
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
        int code = 0;
        for (size_t i = 0; i < savers.size(); ++i) {
            std::string target = mountPoint + "/" + savers[i].name;
            if (savers[i].save(target))
                code |= 1 << (2 * i + 2); // reported success on a full disk
            if (ReadWholeFile(target) != OldContents)
                code |= 1 << (2 * i + 3); // damaged the old file
        }
        int entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(mountPoint))
            ++entries;
        // Expected are one file per saver and the filler, so 5 entries for 4 savers.
        if (entries != static_cast<int>(savers.size()) + 1)
            code |= 1 << 1; // a temporary was left behind
        return code;
    });
    if (result == 77)
        GTEST_SKIP() << "cannot mount a private tmpfs here";
    EXPECT_EQ(result, 0) << "bits: 1 stray temporary; 2+2i saver i succeeded; 3+2i saver i damaged the file";
}

// Runs `body` as an ordinary user, in a child process (root drops to nobody
// there); the result is the body's.
bool AsOrdinaryUser(const std::string& dir, const std::function<bool()>& body)
{
    // Giving up root cannot be undone within a process, so it happens in a child.
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0) {
            // The ownership is handed over while the child is still root, so that the user it
            // becomes can change modes in the directory. lchown acts on a link itself, not on its
            // target.
            [[maybe_unused]] int ignored = ::chown(dir.c_str(), 65534, 65534);
            for (const auto& entry : std::filesystem::directory_iterator(dir))
                ignored = ::lchown(entry.path().c_str(), 65534, 65534);
            // The group goes first: after setuid the process no longer has the right to change it.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
        }
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // True needs a normal exit with code 0; a false body, a failed change of user and death by a
    // signal all give false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The directory would let a rename replace the file, but the user made it
// read-only: the save is refused as an ordinary overwrite would be (root, who
// writes any file, runs it as nobody).
TEST_F(AtomicFileTest, ReadOnlyFileIsNotReplaced)
{
    WriteWholeFile(Path("RO.HEX"), OldContents);
    ::chmod(Path("RO.HEX").c_str(), 0444);
    const std::string dir = dir_;
    EXPECT_TRUE(AsOrdinaryUser(dir, [&dir] { return !SaveHex(dir + "/RO.HEX", 0, 15, TheBuffer(), User()); }))
        << "the save went through";
    EXPECT_EQ(ReadWholeFile(Path("RO.HEX")), OldContents);
    EXPECT_EQ(Names(), std::vector<std::string>{"RO.HEX"});
}

// The directory takes no temporary file, but the file may be written: it is
// written in place, as an ordinary overwrite would.
TEST_F(AtomicFileTest, AWritableFileInALockedDirectoryIsWrittenInPlace)
{
    WriteWholeFile(Path("OLD.BIN"), OldContents);
    const std::string dir = dir_;
    bool ok = AsOrdinaryUser(dir, [&dir] {
        ::chmod(dir.c_str(), 0555);
        // With mode 0555 no entry can be created in the directory, but the existing file still has
        // its write permission. The mode is put back before the child returns, so the directory
        // can be used and removed again.
        bool saved = WriteFileAtomically(dir + "/OLD.BIN", "new");
        ::chmod(dir.c_str(), 0755);
        return saved;
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadWholeFile(Path("OLD.BIN")), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"OLD.BIN"});
}

TEST_F(AtomicFileTest, AReadOnlyFileInALockedDirectoryKeepsItsContents)
{
    WriteWholeFile(Path("OLD.BIN"), OldContents);
    ::chmod(Path("OLD.BIN").c_str(), 0444);
    const std::string dir = dir_;
    EXPECT_FALSE(AsOrdinaryUser(dir, [&dir] {
        ::chmod(dir.c_str(), 0555);
        // Both ways are closed here: the directory takes no temporary and the file's mode 0444
        // forbids writing in place.
        bool saved = WriteFileAtomically(dir + "/OLD.BIN", "new");
        ::chmod(dir.c_str(), 0755);
        return saved;
    }));
    EXPECT_EQ(ReadWholeFile(Path("OLD.BIN")), OldContents);
}

// A name near the system's limit of 255 bytes still gets its temporary file.
TEST_F(AtomicFileTest, ANameOf255CharactersCanBeSaved)
{
    // 251 characters and ".BIN" make 255, so a temporary named by adding anything to the full name
    // would be refused as too long.
    const std::string name = Path(std::string(251, 'n') + ".BIN");
    WriteWholeFile(name, OldContents);
    ASSERT_TRUE(WriteFileAtomically(name, "new")) << std::strerror(errno);
    EXPECT_EQ(ReadWholeFile(name), "new");
    EXPECT_EQ(Names().size(), 1u);
}

TEST_F(AtomicFileTest, HardLinksStayOneFile)
{
    WriteWholeFile(Path("A.BIN"), OldContents);
    std::filesystem::create_hard_link(Path("A.BIN"), Path("B.BIN"));
    ASSERT_TRUE(WriteFileAtomically(Path("A.BIN"), "new"));
    // Reading through the other name is the real check: a rename onto A.BIN would give it a new
    // inode and leave B.BIN with the old contents.
    EXPECT_EQ(ReadWholeFile(Path("B.BIN")), "new");
    EXPECT_EQ(std::filesystem::hard_link_count(Path("A.BIN")), 2u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A.BIN", "B.BIN"}));
}

TEST_F(AtomicFileTest, TheOwnerOfAReplacedFileIsKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root saves other users' files";
    WriteWholeFile(Path("THEIRS.BIN"), OldContents);
    // User and group get different numbers, so mixing up the two would be noticed.
    ASSERT_EQ(::chown(Path("THEIRS.BIN").c_str(), 1234, 4321), 0);
    ASSERT_TRUE(WriteFileAtomically(Path("THEIRS.BIN"), "new"));
    struct stat st {};
    ASSERT_EQ(::stat(Path("THEIRS.BIN").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 4321u);
}

TEST_F(AtomicFileTest, ADanglingLinkGetsItsTargetAndALoopIsReplaced)
{
    std::filesystem::create_symlink("target.bin", Path("dangling.bin"));
    ASSERT_TRUE(WriteFileAtomically(Path("dangling.bin"), "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(Path("dangling.bin")));
    EXPECT_EQ(ReadWholeFile(Path("target.bin")), "new");

    // The two links point at each other, so there is no target to follow. The save then replaces
    // the named link itself with an ordinary file.
    std::filesystem::create_symlink("loop2", Path("loop1"));
    std::filesystem::create_symlink("loop1", Path("loop2"));
    ASSERT_TRUE(WriteFileAtomically(Path("loop1"), "new"));
    EXPECT_FALSE(std::filesystem::is_symlink(Path("loop1")));
    EXPECT_EQ(ReadWholeFile(Path("loop1")), "new");
}

TEST_F(AtomicFileTest, AFifoWithoutAReaderFailsAtOnce)
{
    ASSERT_EQ(::mkfifo(Path("FIFO").c_str(), 0600), 0);
    // A blocking open for writing would wait for a reader, so a mistake here would hang the test
    // instead of failing it.
    EXPECT_FALSE(WriteFileAtomically(Path("FIFO"), "new"));
}

// --- the order of a save -------------------------------------------------------------------

// The new contents are on the disk before they take the old file's place, and
// the rename is on the disk before the save is done: written, synced, renamed
// over the name, the directory synced. A crash at any point leaves the old
// file or the whole new one. A file written in place (it has a second link) is
// cut to its new length, then synced.
TEST_F(AtomicFileTest, ASaveIsSyncedThenRenamedThenItsDirectorySynced)
{
    WriteWholeFile(Path("OLD.BIN"), OldContents);
    WriteWholeFile(Path("LINKED.BIN"), OldContents);
    std::filesystem::create_hard_link(Path("LINKED.BIN"), Path("SECOND.BIN"));
    struct Case {
        const char* name;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"NEW.BIN", {"sync 3 bytes", "rename 3 bytes to " + Path("NEW.BIN"), "sync directory " + dir_}},
        {"OLD.BIN", {"sync 3 bytes", "rename 3 bytes to " + Path("OLD.BIN"), "sync directory " + dir_}},
        {"LINKED.BIN", {"sync 3 bytes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSyncCalls calls;
        AtomicFile file(Path(c.name), calls);
        ASSERT_TRUE(file.Open() && file.Write("new") && file.Commit()) << file.Error();
        EXPECT_EQ(calls.calls, c.calls);
        EXPECT_EQ(ReadWholeFile(Path(c.name)), "new");
    }
}

// A sync or a rename that fails (a failing disk) fails the save and leaves the
// old file as it was, without a temporary file beside it.
TEST_F(AtomicFileTest, AFailedSyncOrRenameKeepsTheOldFile)
{
    using Step = RecordingSyncCalls::Step;
    for (const auto& [name, failing] : {std::pair{"the sync", Step::SyncFile}, std::pair{"the rename", Step::Rename}}) {
        SCOPED_TRACE(name);
        WriteWholeFile(Path("OLD.BIN"), OldContents);
        RecordingSyncCalls calls;
        calls.failing = failing;
        AtomicFile file(Path("OLD.BIN"), calls);
        ASSERT_TRUE(file.Open() && file.Write("new")) << file.Error();
        EXPECT_FALSE(file.Commit());
        EXPECT_NE(file.Error().find(std::strerror(EIO)), std::string::npos) << file.Error();
        EXPECT_EQ(ReadWholeFile(Path("OLD.BIN")), OldContents);
        EXPECT_EQ(Names(), std::vector<std::string>{"OLD.BIN"});
    }
}

// --- special files ------------------------------------------------------------------------

// A FIFO is never opened, also while a reader waits at it: the save fails at once
// with the reason, and the reader gets nothing.
TEST_F(AtomicFileTest, AFifoWithAReaderIsNeverWritten)
{
    ASSERT_EQ(::mkfifo(Path("FIFO").c_str(), 0600), 0);
    std::filesystem::create_symlink("FIFO", Path("link"));
    const int reader = ::open(Path("FIFO").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    for (const char* name : {"FIFO", "link"}) {
        AtomicFile file(Path(name));
        EXPECT_FALSE(file.Open()) << name;
        EXPECT_EQ(file.Error(), "open: a FIFO, not a file") << name;
        EXPECT_FALSE(SaveHex(Path(name), 0, 15, TheBuffer(), User())) << name;
    }
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0) << "the reader got something";
    ::close(reader);
    EXPECT_TRUE(std::filesystem::is_fifo(Path("FIFO")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"FIFO", "link"}));
}

TEST_F(AtomicFileTest, SpecialFilesAreToldApart)
{
    WriteWholeFile(Path("file"), "x");
    std::filesystem::create_directory(Path("dir"));
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("file", Path("to-file"));
    std::filesystem::create_symlink("fifo", Path("to-fifo"));
    std::filesystem::create_symlink("nowhere", Path("dangling"));
    struct Case {
        std::string path;
        bool special;
    };
    const Case cases[] = {
        {Path("file"), false}, {Path("to-file"), false}, {Path("dangling"), false}, {Path("missing"), false},
        {Path("dir"), true},   {Path("fifo"), true},     {Path("to-fifo"), true},   {"/dev/null", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSpecialFile(c.path), c.special) << c.path;
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
