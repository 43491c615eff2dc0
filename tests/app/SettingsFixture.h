// Test support for the settings dialogs and the buffer commands: the controls
// fixture (headless graphics, kit font, virtual clock, scripted root with a desktop,
// the build's resource file) run in a fresh working directory per test (VEL52.CFG,
// BUFFER.TMP, the user's files and the user's port file live there), with the
// program's user interface, a stand-in for the program object's services, serial
// ports that open fake lines, and helpers that look at the modal view on top and
// answer message boxes.
#pragma once

#include "app/ProgramState.h"
#include "link/LinkContext.h"
#include "tests/support/ControlsFixture.h"
#include "tests/support/MessageText.h"
#include "tests/link/FakeSerialDevice.h"

#include "app/AppServices.h"
#include "config/Config.h"
#include "buffer/Buffer.h"
#include "kit/StaticText.h"
#include "link/Processor.h"
#include "link/PortDevice.h"
#include "link/SerialLine.h"
#include "services/GuiUserInterface.h"
#include "services/MessageBox.h"
#include "windows/ListingWindow.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// What the program object does for the commands, recorded.
class StubServices final : public AppServices {
public:
    ListingWindow* BufferWindow() const override { return Buffer; }
    void SetBufferWindow(ListingWindow* window) override { Buffer = window; }
    Window* ProcessorWindow() const override { return Processor; }
    void SetProcessorWindow(Window* window) override { Processor = window; }
    std::unique_ptr<Window> CreateProcessorWindow(const std::string& processorName) override
    {
        CreatedFor.push_back(processorName);
        return std::make_unique<Window>(Rect(420, 1, 628, 51), GetString(11030));
    }
    // The placement on a 640 x 480 desktop without menu bar and status line.
    Rect BufferWindowBounds() const override { return Rect(1, 130, 638, 478); }
    void SetMenuOnAlt(bool on) override { MenuOnAlt.push_back(on); }

    ListingWindow* Buffer = nullptr;
    Window* Processor = nullptr;
    std::vector<std::string> CreatedFor; // the names processor windows were made for
    std::vector<bool> MenuOnAlt;         // every SetMenuOnAlt, in order
};

class SettingsTest : public ControlsTest {
protected:
    void SetUp() override
    {
        Home = std::filesystem::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        WorkDir = Home / ("settings-" + std::to_string(getpid()) + "-" + info->name());
        std::error_code ignored;
        std::filesystem::remove_all(WorkDir, ignored);
        std::filesystem::create_directories(WorkDir);
        std::filesystem::current_path(WorkDir);
        // The devices chosen for the ports go into a port file of the test's own,
        // never the user's.
        ConfigHome = WorkDir / "config";
        setenv("XDG_CONFIG_HOME", ConfigHome.c_str(), 1);
        ControlsTest::SetUp();

        TheBuffer().fill(0xFF);
        Config = ConfigRecord{};
        SetConfigDefaults();
        Config.ProcessorName = "AT89C51";
        ProgramLink().Chip.Device = -1;
        ProgramLink().Chip.Manufacturer = -1;
        MouseDivisor = 8;
        SetUser(&Gui);
        SetAppServices(&App);

        ProgramLink().Line.SetDeviceOpener([this](const std::string& portName) {
            Opened.push_back(portName == "COM1" ? 1 : portName == "COM2" ? 2 : 0);
            Lines.push_back(std::make_shared<FakeLine>());
            SerialOpenResult result;
            result.Device = std::make_unique<FakeSerialDevice>(Lines.back());
            return result;
        });
    }

    void TearDown() override
    {
        EXPECT_TRUE(Root.Script.empty()) << "a scripted step was not asked for";
        ProgramLink().Line.Close();
        ProgramLink().Line.SetDeviceOpener(nullptr);
        SetAppServices(nullptr);
        SetUser(nullptr);
        ControlsTest::TearDown();
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::current_path(Home);
        if (!HasFailure()) {
            std::error_code ignored;
            std::filesystem::remove_all(WorkDir, ignored);
        }
    }

    // --- the script ---------------------------------------------------------------------

    // A step that looks at the modal view on top, which must be a T.
    template <class T, class F>
    void AtTop(F look) { Root.AtTop<T>(std::move(look)); }

    void Type(const std::string& text) { Root.Type(text); }

    // Queues the answer to one message box: the text it shows is recorded (its lines
    // joined by CR, empty trailing lines dropped), then `key` answers it.
    void AnswerMessage(uint16_t key = KbEnter) { Root.AnswerBox<MessageDialog>(Messages, key, &MessageTitles); }

    // Writes the screen to settings-NAME.png in the tests' directory (the working
    // directory of the test goes away with it).
    void Snapshot(const std::string& name) const
    {
        WritePng(Gfx().Screen(), (Home / ("settings-" + name + ".png")).string());
    }

    // --- files --------------------------------------------------------------------------

    static void WriteFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream out(name, std::ios::binary);
        out << bytes;
    }

    static std::string ReadFile(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    static bool Exists(const std::string& name) { return std::filesystem::exists(name); }

    // VEL52.CFG as the program would read it at the next start.
    static ConfigRecord StoredConfig()
    {
        const std::string bytes = ReadFile(ConfigFileName);
        ConfigRecord record;
        EXPECT_EQ(bytes.size(), ConfigRecordSize) << "VEL52.CFG holds one record";
        if (bytes.size() == ConfigRecordSize) {
            EXPECT_TRUE(DecodeConfig(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), record));
        }
        return record;
    }

    // The path the file dialog gives for a name in the working directory.
    std::string InWorkDir(const std::string& name) const { return (WorkDir / name).string(); }

    GuiUserInterface Gui; // the commands talk to the user through it, as in the program
    StubServices App;
    std::vector<int> Opened; // every port a serial open reached the device for
    std::vector<std::shared_ptr<FakeLine>> Lines; // the lines of those opens
    std::filesystem::path Home;
    std::filesystem::path WorkDir;
    std::filesystem::path ConfigHome; // $XDG_CONFIG_HOME of the test
    std::vector<std::string> Messages;
    std::vector<std::string> MessageTitles;
};
