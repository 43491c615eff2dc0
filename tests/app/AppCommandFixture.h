// Test support for the application's own views and commands: the controls fixture
// (headless graphics, kit font, virtual clock, scripted root with a desktop, the
// build's resource file) in a fresh working directory per test (VEL52.CFG,
// BUFFER.TMP, the user's files and the user's port file live there), the GUI's
// user interface and the application's state as a start leaves them, with the
// programmer simulator behind COM1 or serial ports that open fake lines when a
// test asks for them, and helpers that look at the modal view on top and answer
// message boxes.
#pragma once

#include "app/AppState.h"
#include "buffer/Buffer.h"
#include "config/Config.h"
#include "kit/Globals.h"
#include "kit/StaticText.h"
#include "link/LinkContext.h"
#include "link/PortDevice.h"
#include "link/Processor.h"
#include "link/SerialLine.h"
#include "services/GuiUserInterface.h"
#include "services/MessageBox.h"
#include "tests/link/FakeSerialDevice.h"
#include "tests/support/ControlsFixture.h"
#include "tests/support/MessageText.h"
#include "windows/ListingWindow.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class AppCommandTest : public ControlsTest {
protected:
    void SetUp() override
    {
        Home = std::filesystem::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        WorkDir = Home / ("command-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::error_code ignored;
        std::filesystem::remove_all(WorkDir, ignored);
        std::filesystem::create_directories(WorkDir);
        std::filesystem::current_path(WorkDir);
        // Ports lead where the test says, and the devices chosen for them go into
        // a port file of the test's own, never the user's.
        ConfigHome = WorkDir / "config";
        setenv("XDG_CONFIG_HOME", ConfigHome.c_str(), 1);
        ControlsTest::SetUp();

        TheBuffer().fill(0xFF);
        Config = ConfigRecord{};
        SetConfigDefaults();
        Config.ProcessorName = "AT89C51";
        MouseDivisor = 8;
        AppState& state = TheAppState();
        state.ChoosePort(1);
        state.Link().Chip = ProcessorSelection{};
        state.ReadWriteChoice = 0;
        state.ConfigCreated = false;
        state.ForgetWindows();
        state.MenuOnAltSwitch = [this](bool on) { MenuOnAlt.push_back(on); };
        SetUser(&Gui);
    }

    void TearDown() override
    {
        EXPECT_TRUE(Root.Script.empty()) << "a scripted step was not asked for";
        LinkContext& link = TheAppState().Link();
        link.Line.Close();
        link.Line.SetDeviceOpener(nullptr);
        unsetenv("VEL52_COM1");
        unsetenv("VEL52_SIM");
        unsetenv("VEL52_SIM_ARGS");
        TheAppState().MenuOnAltSwitch = nullptr;
        SetUser(nullptr);
        ControlsTest::TearDown();
        TheAppState().ForgetWindows();
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::current_path(Home);
        if (!HasFailure()) {
            std::error_code ignored;
            std::filesystem::remove_all(WorkDir, ignored);
        }
    }

    // --- the programmer -----------------------------------------------------------------

    // vel52-sim behind COM1 (fast, with its command log), the processor selected.
    void StartSimulator(const std::string& chip, const std::string& options = "")
    {
        LogPath = (WorkDir / "sim.log").string();
        setenv("VEL52_COM1", "sim", 1);
        setenv("VEL52_SIM", VEL52_BINARY_DIR "/vel52-sim", 1);
        const std::string arguments = "--fast --log " + LogPath + " --chip " + chip + " " + options;
        setenv("VEL52_SIM_ARGS", arguments.c_str(), 1);
        LinkContext& link = TheAppState().Link();
        link.Chip.Manufacturer = ManufacturerAtmel;
        link.Chip.Device = FindProcessorType(chip)->DeviceCode;
        ASSERT_TRUE(link.Line.Open()) << link.Line.DescribeOpenFailure();
    }

    // The commands the simulator received (closing the port ends it and its log).
    std::vector<std::string> SimCommands()
    {
        TheAppState().Link().Line.Close();
        std::vector<std::string> commands;
        std::istringstream in(ReadFile(LogPath));
        for (std::string entry; std::getline(in, entry);)
            commands.push_back(entry.substr(0, entry.find(" -> ")));
        return commands;
    }

    // The commands of one kind (their first two letters) in order.
    static std::vector<std::string> Only(const std::vector<std::string>& commands, const std::string& kind)
    {
        std::vector<std::string> picked;
        for (const std::string& c : commands)
            if (c.compare(0, kind.size(), kind) == 0)
                picked.push_back(c);
        return picked;
    }

    // From now on every serial open reaches a fake line of its own instead of a
    // device: Opened and Lines record them.
    void UseFakeLines()
    {
        TheAppState().Link().Line.SetDeviceOpener([this](const std::string& portName) {
            Opened.push_back(portName == "COM1" ? 1 : portName == "COM2" ? 2 : 0);
            Lines.push_back(std::make_shared<FakeLine>());
            SerialOpenResult result;
            result.Device = std::make_unique<FakeSerialDevice>(Lines.back());
            return result;
        });
    }

    // --- the script ---------------------------------------------------------------------

    // A step that looks at the modal view on top, which must be a T.
    template <class T, class F>
    void AtTop(F look)
    {
        Root.AtTop<T>(std::move(look));
    }

    void Type(const std::string& text) { Root.Type(text); }

    // Queues the answer to one message box: the text it shows is recorded (its lines
    // joined by CR, empty trailing lines dropped), then `key` answers it.
    void AnswerMessage(uint16_t key = KbEnter) { Root.AnswerBox<MessageDialog>(Messages, key, &MessageTitles); }

    // Writes the screen to command-NAME.png in the tests' directory (the working
    // directory of a test goes when it passes).
    void Snapshot(const std::string& name) const
    {
        WritePng(Gfx().Screen(), (Home / ("command-" + name + ".png")).string());
    }

    // --- the application's state ----------------------------------------------------------

    static ListingWindow* BufferWindow() { return TheAppState().BufferWindow(); }
    static Window* ProcessorWindow() { return TheAppState().ProcessorWindow(); }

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

    static int LineCount(const std::string& name)
    {
        const std::string text = ReadFile(name);
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }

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
    std::filesystem::path Home;
    std::filesystem::path WorkDir;
    std::filesystem::path ConfigHome; // $XDG_CONFIG_HOME of the test
    std::string LogPath;
    std::vector<std::string> Messages;
    std::vector<std::string> MessageTitles;
    std::vector<bool> MenuOnAlt;                  // every switch of the menu on a lone Alt, in order
    std::vector<int> Opened;                      // with UseFakeLines: every port an open reached
    std::vector<std::shared_ptr<FakeLine>> Lines; // the lines of those opens
};
