// Test support for the application object itself: ProgrammerApp built and run in
// this process on the headless framebuffer, with the build's resource file, a
// virtual clock and a fresh working directory. Where the application would wait
// for input, it runs the next step of a script instead (a step injects keys or
// mouse changes, posts an event, or looks at the screen); when the script is used
// up the run ends: the modal view in progress is cancelled and the program gets
// File > Exit.
#pragma once

#include "app/AppState.h"
#include "app/Commands.h"
#include "app/ProgrammerApp.h"
#include "buffer/Buffer.h"
#include "config/Config.h"
#include "kit/Desktop.h"
#include "kit/Globals.h"
#include "kit/MenuBar.h"
#include "kit/MenuBox.h"
#include "kit/StaticText.h"
#include "link/LinkContext.h"
#include "link/Processor.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/Utility.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "platform/display/PngWriter.h"
#include "services/IconButton.h"
#include "services/MessageBox.h"
#include "services/Resources.h"
#include "tests/support/MessageText.h"
#include "tests/support/ScriptedSession.h"
#include "windows/ListingWindow.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

class ScriptedApp : public ProgrammerApp, public ScriptedSession {
public:
    explicit ScriptedApp(std::string resourceName) : resourceName_(std::move(resourceName)) {}

    void InitResource() override { ResourcesOpened = TryOpenResources(resourceName_); }

    // The help file, when a test gives one (a short name: the help window takes 79
    // characters of it).
    std::string HelpFile() const override { return HelpPath.empty() ? ProgrammerApp::HelpFile() : HelpPath; }

    std::string HelpPath;
    bool ResourcesOpened = false;
    int Overruns = 0; // fetches after the script ended (each ends something)

protected:
    void WaitForInput() override
    {
        uint16_t code = 0;
        uint8_t shift = 0;
        if (HasPendingEvent() || Events().PeekKey(code, shift))
            return;
        if (RunNextStep())
            return;
        ++Overruns;
        if (::TopView) {
            ::TopView->EndModal(CmCancel);
        } else {
            Event quit = Event::ForCommand(CmQuit);
            PutEvent(quit);
        }
    }

private:
    std::string resourceName_;
};

class ProgrammerAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Home = std::filesystem::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Name = std::string(info->test_suite_name()) + "-" + info->name();
        WorkDir = Home / ("app-" + std::to_string(getpid()) + "-" + Name);
        std::error_code ignored;
        std::filesystem::remove_all(WorkDir, ignored);
        std::filesystem::create_directories(WorkDir);
        std::filesystem::current_path(WorkDir);
        std::error_code error;
        std::filesystem::copy_file(VEL52_BINARY_DIR "/VEL52.RES", "program.RES", error);
        ASSERT_FALSE(error) << "VEL52.RES has not been built: " << error.message();

        SetClock(&Clock);
        Events().Reset();
        Memory::SetLimit(-1);
        ResetClassColours();
        ::TopView = nullptr;
        TheBuffer().fill(0xFF);
        TheAppState().Link().Chip = ProcessorSelection{};
        TheAppState().ReadWriteChoice = 0;
        Config = ConfigRecord{};
        SetConfigDefaults();
        Config.ProcessorName = "AT89C51";
        TheAppState().ConfigCreated = false;
        MouseDivisor = 8;
        UseArguments({});
        // No programmer unless a test starts the simulator: the port opens nothing.
        setenv("VEL52_COM1", "/nonexistent/ttyS0", 1);
        setenv("VEL52_COM2", "/nonexistent/ttyS1", 1);
        unsetenv("VEL52_ADAPTER");
    }

    void TearDown() override
    {
        if (App) {
            EXPECT_TRUE(App->Script.empty()) << "a scripted step was not asked for";
            if (HasFailure())
                Shot("fail");
            delete App;
            App = nullptr;
        }
        for (const char* name : {"VEL52_COM1", "VEL52_COM2", "VEL52_SIM", "VEL52_SIM_ARGS", "VEL52_ADAPTER"})
            unsetenv(name);
        UseArguments({});
        SetClock(nullptr);
        std::filesystem::current_path(Home);
        if (!HasFailure()) {
            std::error_code ignored;
            std::filesystem::remove_all(WorkDir, ignored);
        }
    }

    // The program's command line (switches such as MONO or GRAPHICMODE0).
    void UseArguments(const std::vector<std::string>& arguments)
    {
        argumentStore_ = arguments;
        argumentStore_.insert(argumentStore_.begin(), "vel52");
        argv_.clear();
        for (const std::string& a : argumentStore_)
            argv_.push_back(a.c_str());
        SetCommandLine(static_cast<int>(argv_.size()), argv_.data());
    }

    // The simulator behind COM2 (the default port), fast and with its log.
    void UseSimulator(const std::string& chip, const std::string& options = "")
    {
        LogPath = (WorkDir / "sim.log").string();
        setenv("VEL52_COM2", "sim", 1);
        setenv("VEL52_SIM", VEL52_BINARY_DIR "/vel52-sim", 1);
        const std::string arguments = "--fast --log " + LogPath + " --chip " + chip + " " + options;
        setenv("VEL52_SIM_ARGS", arguments.c_str(), 1);
    }

    // Builds the application (as the main sequence does after loading the
    // configuration).
    ScriptedApp& Build()
    {
        App = new ScriptedApp("program");
        App->Init();
        EXPECT_TRUE(App->ResourcesOpened);
        return *App;
    }

    // Builds and runs it through the script; the exit code.
    int Run()
    {
        if (!App)
            Build();
        const int code = App->Run();
        EXPECT_LE(App->Overruns, 3) << "something kept asking for input after the script";
        return code;
    }

    // --- the script -----------------------------------------------------------------------
    void Step(std::function<void()> step) { Session().Step(std::move(step)); }
    void Key(uint16_t code, uint8_t shift = 0) { Session().Key(code, shift); }
    void Command(uint16_t command)
    {
        Step([this, command] {
            Event event = Event::ForCommand(command);
            App->PutEvent(event);
        });
    }
    void Click(int x, int y) { Session().Click(x, y); }
    // Looks at the modal view on top, which must be a T.
    template <class T, class F>
    void AtTop(F look)
    {
        Session().AtTop<T>(std::move(look));
    }
    // Records the message box on top (its lines joined by CR) and answers it.
    void Answer(uint16_t key = KbEnter) { Session().AnswerBox<MessageDialog>(Messages, key); }
    // The text of the message box on top (its lines joined by CR).
    static std::string TopMessage()
    {
        auto* box = dynamic_cast<MessageDialog*>(::TopView);
        return box ? MessageText(*box) : "<no message box>";
    }

    // The application's script (the application is built on first use).
    ScriptedSession& Session()
    {
        if (!App)
            Build();
        return *App;
    }

    // --- looking ------------------------------------------------------------------------
    void Shot(const std::string& what) const
    {
        WritePng(Gfx().Screen(), (Home / ("app-" + Name + "-" + what + ".png")).string());
    }
    static uint8_t Pixel(int x, int y) { return Gfx().Screen().At(x, y); }

    static bool MenuDisabled(uint16_t command)
    {
        bool disabled = false;
        bool found = false;
        std::function<void(const MenuView&)> walk = [&](const MenuView& menu) {
            for (int i = 0; i < menu.Count; ++i) {
                const MenuItem& item = menu.Items[i];
                if (item.SubMenu)
                    walk(*item.SubMenu);
                else if (item.Command == command) {
                    found = true;
                    disabled = item.Disabled;
                }
            }
        };
        if (TheMenuBar)
            walk(*TheMenuBar);
        EXPECT_TRUE(found) << "no menu entry sends " << command;
        return disabled;
    }
    bool ButtonDisabled(int position) const
    {
        IconButton* button = App->ToolbarButtons[position];
        EXPECT_NE(button, nullptr);
        return button && button->HasState(View::Disabled);
    }

    static std::string ReadFile(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    VirtualClock Clock;
    ScriptedApp* App = nullptr;
    std::filesystem::path Home;
    std::filesystem::path WorkDir;
    std::string Name;
    std::string LogPath;
    std::vector<std::string> Messages;

private:
    std::vector<std::string> argumentStore_;
    std::vector<const char*> argv_;
};
