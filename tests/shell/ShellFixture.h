// Test support for the application framework: a KitApplication that opens a copy
// of the build's resource file, finds the build's help file, keeps its demo file
// under a name of this process, and takes its input from a script. Each time the
// application has nothing to do (its idle call) it runs the next step of the script,
// which injects a key, a shift change or a mouse change, or looks at the state.
// During a replay every fetch calls the idle operation, so there a step is one
// replayed event.
//
// When the script is used up, the application ends: the modal view in progress and
// an open menu are left with Cancel and Esc, and the main loop with CmQuit. The
// fixture checks that nothing kept asking for input after that ("starved").
#pragma once

#include "kit/Commands.h"
#include "kit/Desktop.h"
#include "kit/Globals.h"
#include "kit/MenuBar.h"
#include "kit/Window.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/SystemError.h"
#include "platform/Utility.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "platform/display/PngWriter.h"
#include "platform/display/Speaker.h"
#include "services/Resources.h"
#include "shell/KitApplication.h"
#include "tests/support/ScriptedSession.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class TestApp : public KitApplication, public ScriptedSession {
public:
    // --- the script (the plain steps are the session's) ------------------------------
    // Input that arrives while the loop blocks in the event driver's wait, as the
    // keyboard's does: another thread gives it a moment after the idle call, when
    // the fetch before that call has read the state already. The idle call leaves
    // the wait unscheduled, so the wait blocks until that input comes.
    void Later(std::function<void()> input)
    {
        Step([this, input] {
            BlockInWait = true;
            Feeder = std::thread([input] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                input();
            });
        });
    }
    void LaterShift(uint8_t shift)
    {
        Later([=] { Events().SetShiftState(shift); });
    }
    ~TestApp() override { JoinFeeder(); }
    // Idle calls that do nothing (during a replay: replayed events that pass).
    void Pass(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            Step([] {});
    }

    // --- the overrides ----------------------------------------------------------------
    void InitResource() override { ResourcesOpen = TryOpenResources(ResourceName); }
    std::string HelpFile() const override { return Help; }
    std::string DemoStem() const override { return Stem; }
    void StartUp() override
    {
        if (OnStartUp)
            OnStartUp();
    }
    // Every event the main loop handles (not those of modal runs and the menu loop).
    void HandleEvent(Event& event) override
    {
        if (event.What != EvNothing) {
            Handled.push_back(event);
            HandledShifts.push_back(ShiftState);
        }
        KitApplication::HandleEvent(event);
    }
    void KeyHook(Event& event) override
    {
        HookedKeys.push_back(event.KeyCode);
        KitApplication::KeyHook(event);
    }
    void Idle() override
    {
        KitApplication::Idle();
        ++IdleCalls;
        JoinFeeder();
        if (!RunNextStep())
            EndEverything();
        // The idle wait that follows must not block: the script is all the input. (A
        // step that ran a modal loop used up the wake of its own idle calls.) Input
        // from another thread (Later) is what ends the wait instead.
        if (!BlockInWait)
            Events().ScheduleWake(0);
        BlockInWait = false;
    }
    void JoinFeeder()
    {
        if (Feeder.joinable())
            Feeder.join();
    }

    std::function<void()> OnStartUp;
    std::vector<Event> Handled;
    std::vector<uint8_t> HandledShifts; // ShiftState with each handled event
    std::vector<uint16_t> HookedKeys;
    std::string ResourceName;
    std::string Help;
    std::string Stem;
    bool ResourcesOpen = false;
    // False for replays that end themselves (a recorded Alt-X): the used-up script
    // then leaves the run alone.
    bool QuitWhenDone = true;
    int IdleCalls = 0;
    int IdleAfterScript = 0;
    bool BlockInWait = false;
    std::thread Feeder;

private:
    void EndEverything()
    {
        if (!QuitWhenDone)
            return;
        ++IdleAfterScript;
        if (::TopView)
            ::TopView->EndModal(CmCancel);
        if (TheMenuBar && TheMenuBar->Active)
            Events().InjectKey(0x011B); // Esc
        if (Replaying())
            Events().InjectKey(0x011B); // a real Esc ends the replay
        EndModal(CmQuit);
        Event quit = Event::ForCommand(CmQuit);
        PutEvent(quit);
    }
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClock(&Clock);
        Events().Reset();
        Memory::SetLimit(-1);
        ResetClassColours();
        ColourScheme = SchemeUnset;
        ::TopView = nullptr;
        TheSpeaker().ClearHistory();
        unsetenv("VEL52_ADAPTER");
        SetFailSystemErrors(false);
        Args({});
        Name = "app-" + std::to_string(getpid());
        std::error_code error;
        std::filesystem::copy_file(VEL52_BINARY_DIR "/VEL52.RES", Name + ".RES",
                                   std::filesystem::copy_options::overwrite_existing, error);
        ASSERT_FALSE(error) << "VEL52.RES has not been built: " << error.message();
        App = std::make_unique<TestApp>();
        App->ResourceName = Name;
        App->Help = VEL52_BINARY_DIR "/vel52.HLP";
        App->Stem = Name;
    }

    void TearDown() override
    {
        if (App && App->Initialised()) {
            EXPECT_LT(App->IdleAfterScript, 20) << "something kept waiting for input after the script";
        }
        if (HasFailure()) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            Shot(std::string("fail-") + info->test_suite_name() + "-" + info->name());
        }
        App.reset();
        ::TopView = nullptr;
        unsetenv("VEL52_ADAPTER");
        SetFailSystemErrors(false);
        Args({});
        SetClock(nullptr);
        std::error_code ignored;
        std::filesystem::remove(Name + ".RES", ignored);
        std::filesystem::remove(Name + ".SRD", ignored);
    }

    // The command line the application reads (the program's name is added).
    static void Args(std::vector<std::string> args)
    {
        static std::vector<std::string> storage;
        storage = std::move(args);
        storage.insert(storage.begin(), "test_app");
        std::vector<const char*> argv;
        for (const std::string& arg : storage)
            argv.push_back(arg.c_str());
        SetCommandLine(static_cast<int>(argv.size()), argv.data());
    }

    // A fresh application for a second run in the same test.
    void NewApp()
    {
        App.reset();
        App = std::make_unique<TestApp>();
        App->ResourceName = Name;
        App->Help = VEL52_BINARY_DIR "/vel52.HLP";
        App->Stem = Name;
    }

    // Builds the application (its construction sequence).
    void Start()
    {
        App->Init();
        ASSERT_TRUE(App->ResourcesOpen);
    }
    // Builds it if needed and runs it to its end; the exit code.
    int RunApp()
    {
        if (!App->Initialised())
            App->Init();
        return App->Run();
    }

    static void Shot(const std::string& name) { WritePng(Gfx().Screen(), "app-" + name + ".png"); }
    static uint8_t Pixel(int x, int y) { return Gfx().Screen().At(x, y); }

    // The windows of the desktop, bottom first, by title.
    static std::vector<std::string> WindowTitles()
    {
        std::vector<std::string> titles;
        if (TheDesktop)
            for (const auto& window : TheDesktop->Windows)
                titles.push_back(window->Title);
        return titles;
    }
    // The commands among the events the main loop handled.
    std::vector<uint16_t> HandledCommands() const
    {
        std::vector<uint16_t> commands;
        for (const Event& event : App->Handled)
            if (event.What == EvCommand)
                commands.push_back(event.Command);
        return commands;
    }
    static int Beeps()
    {
        int count = 0;
        for (const Tone& tone : TheSpeaker().History())
            count += tone.Hz == 800 && tone.Ms == 100;
        return count;
    }

    VirtualClock Clock;
    std::unique_ptr<TestApp> App;
    std::string Name;
};
