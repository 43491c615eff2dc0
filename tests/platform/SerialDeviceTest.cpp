// Terminal devices as the programmer's port: the lock file names the device node
// whatever link leads to it, and the driver is asked for low latency at the open
// and given its setting back at the close. Pseudo-terminals stand in for the
// ports; a fake driver stands in for a USB adapter that has the setting.
#include "platform/SerialDevice.h"
#include "platform/Clock.h"
#include "platform/ScratchDirectory.h"
#include "platform/SerialInfoCalls.h"
#include "platform/WholeFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/serial.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// A pseudo-terminal whose slave side a test opens as a serial device. The master
// stays open meanwhile, or the slave would hang up at once.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        char name[128] = {};
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0 &&
            ::ptsname_r(master_, name, sizeof name) == 0)
            path_ = name;
    }
    ~PseudoTerminal()
    {
        if (master_ >= 0)
            ::close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool Valid() const { return path_.rfind("/dev/pts/", 0) == 0; }
    const std::string& Path() const { return path_; }
    int Master() const { return master_; }
    // The name the serial programs give the lock of /dev/pts/N.
    std::string LockName() const { return "LCK..pts_" + path_.substr(path_.rfind('/') + 1); }

private:
    int master_ = -1;
    std::string path_;
};

std::string LockText(pid_t pid)
{
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
    return text;
}

std::string FileText(const std::string& path)
{
    WholeFileRead how;
    how.MaxBytes = 64;
    std::string text;
    ReadWholeFile(path, how, text);
    return text;
}

// Two pseudo-terminals, and the lock directory in a scratch directory of the test.
class TerminalLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.Valid());
        ASSERT_TRUE(first.Valid() && second.Valid()) << first.Path() << " " << second.Path();
        lockDir = scratch.File("lock");
        std::filesystem::create_directory(lockDir);
        setenv("VEL52_LOCK_DIR", lockDir.c_str(), 1);
    }
    void TearDown() override { unsetenv("VEL52_LOCK_DIR"); }

    // FOLDER/programmer in the scratch directory, a link to `target`.
    std::string Link(const std::string& folder, const std::string& target) const
    {
        std::filesystem::create_directory(scratch.File(folder));
        std::string link = scratch.File(folder) + "/programmer";
        std::filesystem::create_symlink(target, link);
        return link;
    }
    std::string LockFile(const PseudoTerminal& terminal) const { return lockDir + "/" + terminal.LockName(); }

    ScratchDirectory scratch{"vel52-serial"};
    PseudoTerminal first;
    PseudoTerminal second;
    std::string lockDir;
};

TEST_F(TerminalLock, TwoLinksCalledAlikeLeadToTwoDevicesThatOpenAtOnce)
{
    std::string one = Link("one", first.Path());
    std::string two = Link("two", second.Path());
    SerialOpenResult a = SerialDevice::OpenTerminal(one);
    ASSERT_NE(a.Device, nullptr) << a.Detail;
    SerialOpenResult b = SerialDevice::OpenTerminal(two);
    ASSERT_NE(b.Device, nullptr) << b.Detail;
    EXPECT_EQ(FileText(LockFile(first)), LockText(getpid()));
    EXPECT_EQ(FileText(LockFile(second)), LockText(getpid()));
    EXPECT_FALSE(std::filesystem::exists(lockDir + "/LCK..programmer")) << "the lock names the device, not the link";
    a.Device.reset();
    EXPECT_FALSE(std::filesystem::exists(LockFile(first))) << "ours goes with the close";
    EXPECT_TRUE(std::filesystem::exists(LockFile(second)));
}

// The device node and a link to it, opened in either order.
TEST_F(TerminalLock, OneDeviceByTwoNamesIsBusyTheSecondTime)
{
    std::string link = Link("by-id", first.Path());
    const struct {
        std::string opened, again;
    } cases[] = {{first.Path(), link}, {link, first.Path()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened + " then " + c.again);
        SerialOpenResult held = SerialDevice::OpenTerminal(c.opened);
        ASSERT_NE(held.Device, nullptr) << held.Detail;
        EXPECT_EQ(FileText(LockFile(first)), LockText(getpid()));
        SerialOpenResult refused = SerialDevice::OpenTerminal(c.again);
        EXPECT_EQ(refused.Device, nullptr);
        EXPECT_EQ(refused.Error, SerialOpenError::Busy) << refused.Detail;
        EXPECT_NE(refused.Detail.find(c.again), std::string::npos) << refused.Detail;
        held.Device.reset();
        EXPECT_FALSE(std::filesystem::exists(LockFile(first)));
    }
}

// As a terminal program leaves it on the device node: through the link the
// port is that program's.
TEST_F(TerminalLock, ALiveProgramsLockOnTheNodeIsSeenThroughALink)
{
    std::string link = Link("by-id", first.Path());
    pid_t holder = getpid(); // alive, and not holding the port through this open
    std::ofstream(LockFile(first)) << LockText(holder);
    SerialOpenResult refused = SerialDevice::OpenTerminal(link);
    EXPECT_EQ(refused.Device, nullptr);
    EXPECT_EQ(refused.Error, SerialOpenError::Busy);
    EXPECT_NE(refused.Detail.find("locked by process " + std::to_string(holder)), std::string::npos) << refused.Detail;
    EXPECT_NE(refused.Detail.find(LockFile(first)), std::string::npos) << "the lock file is named";
    EXPECT_EQ(FileText(LockFile(first)), LockText(holder)) << "another program's lock is left alone";
    SerialOpenResult other = SerialDevice::OpenTerminal(second.Path());
    EXPECT_NE(other.Device, nullptr) << "another device is free: " << other.Detail;
}

// A USB adapter's driver as TIOCGSERIAL and TIOCSSERIAL see it: its flags word,
// with or without the low-latency setting, and a refusal to change it. A Set
// that does not hand back the rest of what Get gave would reset the port.
class FakeAdapter final : public SerialInfoCalls {
public:
    static constexpr int BaudBase = 3000000;
    int Flags = 0;
    bool HasSetting = true;
    int RefuseWith = 0; // errno of a refused Set
    int Sets = 0;
    int Clobbered = 0; // Sets that lost the rest of the settings

    int Get(int, serial_struct& info) override
    {
        if (!HasSetting) {
            errno = ENOTTY;
            return -1;
        }
        info = serial_struct{};
        info.baud_base = BaudBase;
        info.flags = Flags;
        return 0;
    }
    int Set(int, const serial_struct& info) override
    {
        ++Sets;
        if (info.baud_base != BaudBase)
            ++Clobbered;
        if (RefuseWith != 0) {
            errno = RefuseWith;
            return -1;
        }
        Flags = info.flags;
        return 0;
    }
};

constexpr int LowLatencyFlag = ASYNC_LOW_LATENCY;
constexpr int OtherFlags = ASYNC_SPD_HI | ASYNC_SKIP_TEST; // must survive untouched

class TerminalLatency : public TerminalLock {};

TEST_F(TerminalLatency, TheDriverIsAskedForLowLatencyAndGetsItsSettingBack)
{
    const struct {
        const char* name;
        int flags;
        bool hasSetting;
        int refuseWith;
        bool lowLatency;
        int setsWhileOpen, setsAfterClose;
        const char* detail;
    } cases[] = {
        {"off: set at the open, cleared at the close", OtherFlags, true, 0, true, 1, 2, "low latency on"},
        {"already on: left as it is", OtherFlags | LowLatencyFlag, true, 0, true, 0, 0, "low latency on"},
        {"refused: the port opens without it", OtherFlags, true, EPERM, false, 1, 1, "low latency refused"},
        {"no such setting: the port opens without it", OtherFlags, false, 0, false, 0, 0, "no low-latency setting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAdapter adapter;
        adapter.Flags = c.flags;
        adapter.HasSetting = c.hasSetting;
        adapter.RefuseWith = c.refuseWith;
        SerialOpenResult opened = SerialDevice::OpenTerminal(first.Path(), adapter);
        ASSERT_NE(opened.Device, nullptr) << opened.Detail;
        EXPECT_EQ(opened.Device->LowLatency(), c.lowLatency);
        EXPECT_NE(opened.Detail.find(c.detail), std::string::npos) << opened.Detail;
        EXPECT_EQ(adapter.Sets, c.setsWhileOpen);
        if (c.lowLatency) {
            EXPECT_EQ(adapter.Flags, OtherFlags | LowLatencyFlag);
        }
        opened.Device.reset();
        EXPECT_EQ(adapter.Sets, c.setsAfterClose);
        EXPECT_EQ(adapter.Flags, c.flags) << "the port is left as it was found";
        EXPECT_EQ(adapter.Clobbered, 0);
    }
}

TEST_F(TerminalLatency, TheCloseTakesBackOnlyTheLowLatency)
{
    FakeAdapter adapter;
    SerialOpenResult opened = SerialDevice::OpenTerminal(first.Path(), adapter);
    ASSERT_NE(opened.Device, nullptr) << opened.Detail;
    adapter.Flags |= ASYNC_SPD_VHI; // another program's change meanwhile
    opened.Device.reset();
    EXPECT_EQ(adapter.Flags, ASYNC_SPD_VHI);
}

// A pseudo-terminal answers the kernel's TIOCGSERIAL with an error: the port
// opens all the same and carries bytes both ways.
TEST_F(TerminalLatency, APseudoTerminalWithoutTheSettingOpensAndWorks)
{
    SerialOpenResult opened = SerialDevice::OpenTerminal(first.Path());
    ASSERT_NE(opened.Device, nullptr) << opened.Detail;
    SerialDevice& device = *opened.Device;
    EXPECT_FALSE(device.LowLatency());
    EXPECT_NE(opened.Detail.find("no low-latency setting"), std::string::npos) << opened.Detail;

    const std::string command = "IR00\r\n";
    ASSERT_EQ(device.Write(reinterpret_cast<const uint8_t*>(command.data()), command.size()), command.size());
    pollfd master{first.Master(), POLLIN, 0};
    ASSERT_EQ(poll(&master, 1, 5000), 1) << "the command reaches the other end";
    char received[64] = {};
    EXPECT_EQ(read(first.Master(), received, sizeof received), static_cast<ssize_t>(command.size()));
    EXPECT_EQ(std::string(received), command);

    const std::string reply = "IOVEL10\r\n";
    ASSERT_EQ(write(first.Master(), reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
    std::string got;
    while (got.size() < reply.size()) {
        ASSERT_EQ(device.Wait(false, TheClock().NowMs() + 5000), SerialDevice::WaitResult::Ready);
        uint8_t data[64];
        got.append(reinterpret_cast<char*>(data), device.Read(data, sizeof data));
    }
    EXPECT_EQ(got, reply);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
