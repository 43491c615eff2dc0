// Test support for the program's own views and commands: the controls fixture
// (headless graphics, kit font, virtual clock, scripted root with a desktop, the
// build's resource file) in a fresh working directory per test, the program's user
// interface and program state, and the programmer simulator behind COM1 when a test
// asks for it.
#pragma once

#include "app/ProgramState.h"
#include "link/LinkContext.h"
#include "tests/support/ControlsFixture.h"
#include "tests/support/MessageText.h"

#include "config/Config.h"
#include "app/ProgramState.h"
#include "buffer/Buffer.h"
#include "kit/StaticText.h"
#include "link/Processor.h"
#include "link/SerialLine.h"
#include "services/GuiUserInterface.h"
#include "services/MessageBox.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

class ProgramTest : public ControlsTest {
protected:
    void SetUp() override
    {
        Home = std::filesystem::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        WorkDir = Home / ("program-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::error_code ignored;
        std::filesystem::remove_all(WorkDir, ignored);
        std::filesystem::create_directories(WorkDir);
        std::filesystem::current_path(WorkDir);
        // Ports lead where the test says, never to a device the user chose.
        setenv("XDG_CONFIG_HOME", (WorkDir / "config").c_str(), 1);
        ControlsTest::SetUp();

        TheBuffer().fill(0xFF);
        Config = ConfigRecord{};
        SetConfigDefaults();
        Config.ProcessorName = "AT89C51";
        Config.ComPort = 1;
        ProgramLink().Chip.Device = -1;
        ProgramLink().Chip.Manufacturer = -1;
        ProgramLink().Chip.VoltageFlag = 2;
        ReadWriteChoice = 0;
        ConfigCreated = false;
        TheProgramState().SetBufferWindow(nullptr);
        TheProgramState().SetProcessorWindow(nullptr);
        SetUser(&Gui);
        SetAppServices(&TheProgramState());
            }

    void TearDown() override
    {
        EXPECT_TRUE(Root.Script.empty()) << "a scripted step was not asked for";
        ProgramLink().Line.Close();
        unsetenv("VEL52_COM1");
        unsetenv("VEL52_SIM");
        unsetenv("VEL52_SIM_ARGS");
        unsetenv("XDG_CONFIG_HOME");
        SetAppServices(nullptr);
        SetUser(nullptr);
        TheProgramState().SetBufferWindow(nullptr);
        TheProgramState().SetProcessorWindow(nullptr);
        ControlsTest::TearDown();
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
        ProgramLink().Chip.Manufacturer = ManufacturerAtmel;
        ProgramLink().Chip.Device = FindProcessorType(chip)->DeviceCode;
        ASSERT_TRUE(ProgramLink().Line.Open()) << ProgramLink().Line.DescribeOpenFailure();
    }

    // The commands the simulator received (closing the port ends it and its log).
    std::vector<std::string> SimCommands()
    {
        ProgramLink().Line.Close();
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

    // --- the script ---------------------------------------------------------------------

    template <class T, class F>
    void AtTop(F look) { Root.AtTop<T>(std::move(look)); }

    // Records the text of the message box on top (lines joined by CR), then answers
    // it with `key`.
    void AnswerMessage(uint16_t key = KbEnter) { Root.AnswerBox<MessageDialog>(Messages, key); }

    // Writes the screen to program-NAME.png in the tests' directory (the working
    // directory of a test goes when it passes).
    void ProgramShot(const std::string& name) const
    {
        WritePng(Gfx().Screen(), (Home / ("program-" + name + ".png")).string());
    }

    // --- files --------------------------------------------------------------------------

    static std::string ReadFile(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    static int LineCount(const std::string& name)
    {
        const std::string text = ReadFile(name);
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }

    GuiUserInterface Gui;
    std::filesystem::path Home;
    std::filesystem::path WorkDir;
    std::string LogPath;
    std::vector<std::string> Messages;
};
