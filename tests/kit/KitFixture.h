// Test support for the view kit: a small root group that answers the event source
// the way the application does (pending event, then mouse, then keyboard), fed from
// a script of injected input, and a GoogleTest fixture with headless graphics, the
// kit font and a virtual clock. Other kit tests include it as "tests/kit/KitFixture.h".
//
// Input is scripted step by step: when the event driver has nothing left, the root
// runs the next step (which injects a key, a mouse change or posts an event) and
// looks again. When the script is used up, the run ends: the root ends the modal view
// in progress (TopView) and its own Run with CmCancel. A view that keeps asking for
// events after that (a drag loop waiting for its release) gets releases and Enter
// keys, and the fixture reports the test as failed ("starved").
#pragma once

#include "kit/Commands.h"
#include "kit/Drawing.h"
#include "kit/Globals.h"
#include "kit/Group.h"
#include "platform/Clock.h"
#include "platform/Memory.h"
#include "platform/display/BitmapFont.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "platform/display/PngWriter.h"
#include "tests/support/ScriptedSession.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

// Readable rectangles in failure messages.
inline void PrintTo(const Rect& r, std::ostream* out)
{
    *out << "(" << r.AX << ", " << r.AY << ")-(" << r.BX << ", " << r.BY << ")";
}

class TestRoot : public Group, public ScriptedSession {
public:
    TestRoot() : Group(Rect(0, 0, 639, 479)) {}

    // --- the script (the steps themselves are the session's) ---------------------------
    void Post(const Event& event)
    {
        Step([this, event] {
            Event copy = event;
            PutEvent(copy);
        });
    }

    // Runs the root like the application's main loop until the script is used up
    // (or a handler ends it); returns the ending command.
    uint16_t Run() { return RunModalLoop(); }

    // --- the event source -------------------------------------------------------------
    void GetEvent(Event& event) override
    {
        uint8_t shift = 0;
        Fetch(event, shift);
    }
    void GetRawEvent(Event& event) override { GetEvent(event); }
    void GetEventShift(Event& event, uint8_t& shift) override { Fetch(event, shift); }
    void PutEvent(Event& event) override
    {
        Pending = event;
        Posted.push_back(event);
    }
    void PutEventShift(Event& event, uint8_t shift) override
    {
        PutEvent(event);
        PendingShift = shift;
    }

    Event Pending;
    uint8_t PendingShift = 0;
    uint8_t ShiftState = 0;
    std::vector<Event> Posted; // every event put, in order
    int EmptyFetches = 0;      // consecutive fetches with nothing to give
    bool Starved = false;      // a view kept waiting after the script ended

private:
    bool TakeInput(Event& event, uint8_t& shift)
    {
        if (Pending.What != EvNothing) {
            event = Pending;
            Pending = Event{};
            ShiftState = PendingShift;
            shift = ShiftState;
            return true;
        }
        MouseRecord record;
        if (Events().GetMouse(record)) {
            event = Event::FromMouseRecord(record);
            ShiftState = Events().ShiftState();
            shift = ShiftState;
            return true;
        }
        uint16_t code = 0;
        uint8_t keyShift = 0;
        if (Events().GetKey(code, keyShift)) {
            event = Event::ForKey(code);
            ShiftState = keyShift;
            shift = keyShift;
            return true;
        }
        return false;
    }

    void Fetch(Event& event, uint8_t& shift)
    {
        event = Event{};
        shift = 0;
        for (;;) {
            if (TakeInput(event, shift)) {
                EmptyFetches = 0;
                return;
            }
            if (!RunNextStep())
                break;
        }
        // Nothing left: end the runs in progress.
        ++EmptyFetches;
        if (::TopView)
            ::TopView->EndModal(CmCancel);
        EndModal(CmCancel);
        if (EmptyFetches > 20) {
            // Something loops for input that will never come: let it finish.
            Starved = true;
            event = (EmptyFetches % 2) ? Event::ForMouse(EvMouseUp, 0, Events().MouseX(), Events().MouseY())
                                       : Event::ForKey(KbEnter);
        }
    }
};

class KitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClock(&Clock);
        Events().Reset();
        Events().ShowPointer(); // visible, as after the application's start
        Memory::SetLimit(-1);
        ResetClassColours();
        ColourScheme = SchemeColour;
        ::TopView = nullptr;
        ASSERT_EQ(StartGraphics(-1), Bgi::GrOk);
        ASSERT_TRUE(LoadKitFont());
        SelectKitFont();
        Gfx().ClearDevice();
        HideCountAtStart = Events().PointerHideCount();
    }

    void TearDown() override
    {
        EXPECT_FALSE(Root.Starved) << "a view waited for input after the script ended";
        EXPECT_EQ(Events().PointerHideCount(), HideCountAtStart) << "unbalanced pointer hide/show";
        if (HasFailure()) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            Shot(std::string("fail-") + info->test_suite_name() + "-" + info->name());
        }
        ::TopView = nullptr;
        Memory::SetLimit(-1);
        SetClock(nullptr);
    }

    static bool LoadKitFont()
    {
        std::ifstream in(VEL52_BINARY_DIR "/kitfont.bin", std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        BitmapFont font;
        if (!font.Load(bytes))
            return false;
        Gfx().InstallUserFont("EQUI", font);
        return true;
    }

    // Writes the screen to kit-NAME.png in the tests' directory.
    static void Shot(const std::string& name) { WritePng(Gfx().Screen(), "kit-" + name + ".png"); }

    static uint8_t Pixel(int x, int y) { return Gfx().Screen().At(x, y); }
    static std::vector<uint8_t> ScreenPixels() { return Gfx().Screen().Pixels; }

    // A background in which every pixel differs from its neighbours, so that any
    // pixel put back in the wrong place shows.
    static void PaintPattern()
    {
        Framebuffer& fb = Gfx().Screen();
        for (int y = 0; y < fb.Height; ++y)
            for (int x = 0; x < fb.Width; ++x)
                fb.Pixels[static_cast<size_t>(y) * fb.Width + x] = static_cast<uint8_t>((x * 7 + y * 3 + x / 5) % 16);
        ++fb.Version;
    }

    VirtualClock Clock;
    TestRoot Root;
    int HideCountAtStart = 0;
};
