// Critical errors: the errno mapping and the retry loop of the file layer, the
// question's texts, the box and its answers, and the fail-all flag.
#include "tests/shell/ShellFixture.h"

#include "buffer/BinaryFile.h"
#include "buffer/HexFile.h"
#include "kit/StaticText.h"
#include "platform/Directory.h"
#include "services/CriticalError.h"
#include "tests/support/ScriptedUser.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// --- the hook -----------------------------------------------------------------------------

TEST(CriticalErrorCode, ErrnoOfTheFailedCallGivesTheCode)
{
    struct Case {
        int error;
        FileAccess access;
        int code;
    };
    // The same errno can give different codes: EIO is 11 on reading and 10 on writing, and ENOSPC
    // counts only on writing. A code of -1 marks an ordinary error, about which the user is not
    // asked.
    const Case cases[] = {
        {EROFS, FileAccess::Writing, 0},   {EROFS, FileAccess::Reading, 0},   {ENOMEDIUM, FileAccess::Reading, 2},
        {ENXIO, FileAccess::Writing, 2},   {EIO, FileAccess::Reading, 11},    {EIO, FileAccess::Writing, 10},
        {ENOSPC, FileAccess::Writing, 10}, {ENOSPC, FileAccess::Reading, -1}, {ENOENT, FileAccess::Reading, -1},
        {EACCES, FileAccess::Writing, -1}, {EISDIR, FileAccess::Reading, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CriticalErrorCode(c.error, c.access), c.code) << std::strerror(c.error);
}

TEST(DriveOfPath, TheDriveWhoseRootHoldsThePath)
{
    EXPECT_EQ(DriveOfPath("/"), 0);
    // The path need not exist; the root that holds it decides the drive.
    EXPECT_EQ(DriveOfPath("/no-such-directory/file"), 0);
    // A relative name is on the drive of the current directory.
    const int here = DriveOfPath(CurrentDirectory());
    EXPECT_EQ(DriveOfPath("some-new-file.bin"), here);
    EXPECT_GE(here, 0);
    // Drives run from 0 to 10, which the messages show as letters A to K.
    EXPECT_LE(here, 10);
}

// A socket on the disk: opening it fails with ENXIO, as a drive without a medium.
class SocketFile {
public:
    // The process id in the name keeps test programs running at the same time in one directory
    // from taking each other's socket.
    SocketFile() : Path("crit-" + std::to_string(getpid()) + ".sock")
    {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The structure starts zeroed and the copy stops one byte short of its end, so the path is
        // always terminated.
        std::strncpy(address.sun_path, Path.c_str(), sizeof address.sun_path - 1);
        ::unlink(Path.c_str());
        // bind creates the file, and it fails if the name exists, hence the unlink just before it.
        // The result is kept in Bound for the tests to assert, as a constructor cannot use
        // ASSERT_TRUE.
        Bound = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // Closing the descriptor does not remove the name from the disk, so the file is unlinked as
    // well.
    ~SocketFile()
    {
        if (fd_ >= 0)
            close(fd_);
        ::unlink(Path.c_str());
    }
    std::string Path;
    bool Bound = false;

private:
    int fd_ = -1;
};

// Puts a scripted function in place of the box: each question is noted in Asked and answered with
// the next entry of Answers.
class SystemErrorHookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetFailSystemErrors(false);
        SetSystemErrorFunction([this](int code, int drive) {
            Asked.push_back({code, drive});
            // Once the answers run out, the reply is Fail. The socket never becomes readable, so a
            // standing Retry would keep the loop going forever.
            if (Answers.empty())
                return SystemErrorFail;
            const int answer = Answers.front();
            Answers.pop_front();
            return answer;
        });
        // A fatal failure in SetUp skips the test's body, so no test runs without its socket.
        ASSERT_TRUE(Socket.Bound);
    }
    void TearDown() override
    {
        // The installed function holds a pointer to this fixture and must be gone before the
        // fixture is destroyed. The flag is global too and would reach later tests.
        SetSystemErrorFunction(nullptr);
        SetFailSystemErrors(false);
    }

    // Pairs of code and drive, in the order asked.
    std::vector<std::pair<int, int>> Asked;
    std::deque<int> Answers;
    SocketFile Socket;
    ScriptedUser user;
};

TEST_F(SystemErrorHookTest, YesRetriesTheReadAndNoLetsItFail)
{
    // Three attempts: the first two questions are answered with Retry and each leads to another
    // failing open, the third with Fail ends the loop. That makes three equal entries in Asked.
    Answers = {SystemErrorRetry, SystemErrorRetry, SystemErrorFail};
    EXPECT_FALSE(LoadBinary(Socket.Path, 0, TheBuffer(), User()));
    const int drive = DriveOfPath(Socket.Path);
    EXPECT_EQ(Asked, (std::vector<std::pair<int, int>>(3, {SystemErrorCode::NotReady, drive})));
    ASSERT_EQ(user.messages.size(), 1u) << "the loader's own message follows";
    EXPECT_EQ(user.messages[0].text, user.Text(13058));
}

TEST_F(SystemErrorHookTest, IntelHexOpenAsksToo)
{
    std::string text;
    EXPECT_EQ(ReadHexFile(Socket.Path, text), HexReadFailed);
    // Answers is empty, so the first question gets Fail and no second attempt follows.
    EXPECT_EQ(Asked.size(), 1u);
}

TEST_F(SystemErrorHookTest, FullDiskOnWriteIsAWriteFault)
{
    Answers = {SystemErrorRetry, SystemErrorFail};
    // Linux opens /dev/full without complaint and fails writes to it with ENOSPC, so the error
    // comes from writing and not from opening. One Retry and one Fail make two questions.
    EXPECT_FALSE(SaveBinary("/dev/full", 0, 15, TheBuffer(), User()));
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_EQ(Asked[0].first, SystemErrorCode::WriteFault);
    EXPECT_EQ(Asked[0].second, 0) << "/dev is on drive A";
}

TEST_F(SystemErrorHookTest, NothingIsAskedForOrdinaryErrorsWithFailAllOrWithoutAFunction)
{
    EXPECT_FALSE(LoadBinary("no-such-file.bin", 0, TheBuffer(), User()));
    EXPECT_TRUE(Asked.empty()) << "a missing file is no critical error";

    // Asked is not cleared between the three parts, so each check for emptiness also covers the
    // parts before it.
    SetFailSystemErrors(true);
    EXPECT_FALSE(LoadBinary(Socket.Path, 0, TheBuffer(), User()));
    EXPECT_TRUE(Asked.empty());
    SetFailSystemErrors(false);

    // The fail-all flag is already off again, so here the missing function alone makes the load
    // fail unasked.
    SetSystemErrorFunction(nullptr);
    EXPECT_FALSE(LoadBinary(Socket.Path, 0, TheBuffer(), User()));
    EXPECT_TRUE(Asked.empty());
}

TEST_F(SystemErrorHookTest, QuestionInsideAQuestionFailsAtOnce)
{
    // Neither outcome of the inner call is -1, so the final 0 proves that it ran and was refused.
    int inner = -1;
    SetSystemErrorFunction([&](int, int) {
        Asked.push_back({0, 0});
        // The box's own file work fails too: it must not ask again.
        inner = RetryAfterSystemError(ENXIO, FileAccess::Reading, "x") ? 1 : 0;
        return SystemErrorFail;
    });
    EXPECT_FALSE(RetryAfterSystemError(ENXIO, FileAccess::Reading, Socket.Path));
    EXPECT_EQ(Asked.size(), 1u);
    EXPECT_EQ(inner, 0);
}

// --- the texts ----------------------------------------------------------------------------

TEST(CriticalErrorMessage, TheCodesTextWithTheDriveLetterThenRetry)
{
    struct Case {
        int code;
        int drive;
        const char* text;
    };
    // A drive number becomes a letter counted from A: 1 is B and 10 is K. Texts without a drive
    // ignore it, as code 9 does with drive 3. Codes without a text of their own, here 16 and -1,
    // share "Device access error".
    const Case cases[] = {
        {2, 0, "Disk is not ready in drive A\rRetry ?"}, {0, 1, "Disk is write-protected\rin drive B\rRetry ?"},
        {9, 3, "Printer out of paper\rRetry ?"},         {10, 2, "Write fault on drive C\rRetry ?"},
        {11, 10, "Read fault on drive K\rRetry ?"},      {13, 0, "Bad memory image of FAT\rdetected\rRetry ?"},
        {15, 0, "Insert diskette in drive A\rRetry ?"},  {16, 0, "Device access error\rRetry ?"},
        {-1, 0, "Device access error\rRetry ?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CriticalErrorMessage(c.code, c.drive), c.text) << c.code;
}

// --- the box ----------------------------------------------------------------------------

class CriticalErrorBoxTest : public AppTest {
protected:
    static std::vector<std::string> Lines(Group& box)
    {
        std::vector<std::string> lines;
        box.ForEach([&](View* view) {
            // ForEach meets the last line first, so inserting at the front restores the reading
            // order.
            if (auto* text = dynamic_cast<StaticText*>(view))
                lines.insert(lines.begin(), text->Text);
        });
        return lines;
    }
};

TEST_F(CriticalErrorBoxTest, BoxShowsTheErrorUnderItsTitleWithYesAndNo)
{
    int answer = -1;
    // CriticalError returns only after the box is answered, so the next step and the key are
    // handled while this call is still waiting.
    App->Step([&] { answer = CriticalError(9, 0); });
    App->Step([] {
        auto* box = dynamic_cast<CriticalErrorBox*>(::TopView);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Title, "Critical DOS error !");
        EXPECT_EQ(Lines(*box), (std::vector<std::string>{"Printer out of paper", "Retry ?", ""}));
        EXPECT_EQ(box->Colours, &MessageBoxColours);
        EXPECT_FALSE(box->WindowOptions & Window::StandardColours);
        EXPECT_TRUE(box->WindowOptions & Window::KeepBackgroundInMemory);
        EXPECT_EQ(box->BackgroundMode, Window::BackgroundInMemory);
        Shot("critical-error");
    });
    App->Key('y');
    RunApp();
    EXPECT_EQ(answer, SystemErrorRetry);
}

TEST_F(CriticalErrorBoxTest, YesRetriesNoAndEscFail)
{
    struct Case {
        uint16_t key;
        int answer;
    };
    // Enter counts as Yes and Esc as No, so the keys alone are enough to answer.
    const Case cases[] = {
        {'y', SystemErrorRetry}, {KbEnter, SystemErrorRetry}, {'n', SystemErrorFail}, {KbEsc, SystemErrorFail}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each key gets a fresh application, so nothing left from the previous round can answer
        // this box.
        NewApp();
        int answer = -1;
        App->Step([&] { answer = CriticalError(2, 0); });
        App->Key(c.key);
        App->Step([] { EXPECT_EQ(::TopView, nullptr) << "the box is gone"; });
        RunApp();
        EXPECT_EQ(answer, c.answer);
    }
}

TEST_F(CriticalErrorBoxTest, FileLayerAsksThroughTheBoxOnceTheApplicationRuns)
{
    SocketFile socket;
    ASSERT_TRUE(socket.Bound);
    bool loaded = true;
    std::vector<std::string> questions;
    // Runs as a step while a box is up and keeps only its first line, the one naming the drive.
    const auto question = [&] {
        auto* box = dynamic_cast<CriticalErrorBox*>(::TopView);
        ASSERT_NE(box, nullptr);
        questions.push_back(Lines(*box)[0]);
    };
    App->Step([&] { loaded = LoadBinary(socket.Path, 0, TheBuffer(), User()); });
    App->Step(question);
    // Yes makes the loader open the socket again, which fails again and brings up the second box;
    // No then ends the loop.
    App->Key('y');
    App->Step(question);
    App->Key('n');
    App->Step([] { EXPECT_EQ(dynamic_cast<CriticalErrorBox*>(::TopView), nullptr) << "the loader's message"; });
    // After the refusal the loader shows its own message, and this key closes it so that the
    // script can finish.
    App->Key(KbEnter);
    RunApp();
    EXPECT_FALSE(loaded);
    const std::string drive(1, static_cast<char>('A' + DriveOfPath(socket.Path)));
    EXPECT_EQ(questions, (std::vector<std::string>(2, "Disk is not ready in drive " + drive)));
}

TEST_F(CriticalErrorBoxTest, FailAllShowsNoBox)
{
    SetFailSystemErrors(true);
    int answer = -1;
    App->Step([&] { answer = CriticalError(2, 0); });
    RunApp();
    EXPECT_EQ(answer, SystemErrorFail);
    // A box left waiting would leave the application idling after the script's end.
    EXPECT_LE(App->IdleAfterScript, 1) << "nothing waited for an answer";
}

// --- what gets a box ---------------------------------------------------------------------

// A box asks only where a retry can mend the failure. A read-only file system
// stays so whatever the user answers: the failed operation's own file message
// says it, at once.
TEST_F(CriticalErrorBoxTest, OnlyWhatARetryCanMendGetsABox)
{
    struct Case {
        int code;
        bool box;
    };
    const Case cases[] = {
        {SystemErrorCode::WriteProtected, false},
        {SystemErrorCode::NotReady, true},
        {SystemErrorCode::WriteFault, true},
        {SystemErrorCode::ReadFault, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        NewApp();
        int answer = -1;
        bool shown = false;
        App->Step([&] { answer = CriticalError(c.code, 0); });
        // With a box this step runs while CriticalError waits; without one, the call has already
        // returned.
        App->Step([&] { shown = dynamic_cast<CriticalErrorBox*>(::TopView) != nullptr; });
        // The key is sent only where a box is expected to take it.
        if (c.box)
            App->Key('n');
        RunApp();
        EXPECT_EQ(shown, c.box);
        // Both ways end in Fail, so the answer alone cannot tell them apart; shown does.
        EXPECT_EQ(answer, SystemErrorFail);
    }
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
