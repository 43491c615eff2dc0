// A scripted user for tests that drive views, dialogs or a whole application: a list
// of steps (a key, a shift change, a mouse change, a look at the view on top, an
// answer to a message box) run one at a time whenever the code under test has no
// input left. What happens when the script is used up is the host's business: the
// kit fixture's root ends the modal runs and itself, the applications end the modal
// view and quit.
//
//     class MyRoot : public Group, public ScriptedSession { ... };
//     root.Key(KbEnter);                       // queued, not yet injected
//     root.AtTop<Dialog>([](Dialog& d) { ... });
//     // in the host's input wait:
//     if (!RunNextStep()) EndEverything();
#pragma once

#include "kit/Globals.h"
#include "kit/View.h"
#include "platform/display/EventDriver.h"
#include "tests/support/MessageText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class ScriptedSession {
public:
    // --- the script -------------------------------------------------------------------
    void Step(std::function<void()> step) { Script.push_back(std::move(step)); }
    void Key(uint16_t code, uint8_t shift = 0)
    {
        Step([=] { Events().InjectKey(code, shift); });
    }
    // One key per character, as typed.
    void Type(const std::string& text)
    {
        for (char c : text)
            Key(static_cast<uint8_t>(c));
    }
    void Shift(uint8_t shift)
    {
        Step([=] { Events().SetShiftState(shift); });
    }
    void Press(int x, int y, uint8_t buttons = 1)
    {
        Step([=] { Events().InjectMouse(buttons, x, y); });
    }
    void MoveMouse(int x, int y)
    {
        Step([=] { Events().InjectMouse(Events().MouseButtons(), x, y); });
    }
    void Release(int x, int y)
    {
        Step([=] { Events().InjectMouse(0, x, y); });
    }
    void Click(int x, int y)
    {
        Press(x, y);
        Release(x, y);
    }

    // A step that looks at the modal view on top, which must be a T.
    template <class T, class F>
    void AtTop(F look)
    {
        Step([look] {
            auto* view = dynamic_cast<T*>(::TopView);
            if (!view) {
                ADD_FAILURE() << "the view on top is not the one expected";
                return;
            }
            look(*view);
        });
    }

    // Queues the answer to one box of type Box: the text it shows goes to `texts` (its
    // lines joined by CR, empty trailing lines dropped, "<no message box>" when the view
    // on top is no Box), its title to `titles` when given; then `key` answers it.
    template <class Box>
    void AnswerBox(std::vector<std::string>& texts, uint16_t key, std::vector<std::string>* titles = nullptr)
    {
        Step([&texts, titles] {
            auto* box = dynamic_cast<Box*>(::TopView);
            if (!box) {
                texts.push_back("<no message box>");
                return;
            }
            texts.push_back(MessageText(*box));
            if (titles)
                titles->push_back(box->Title);
        });
        Key(key);
    }

    // --- running ----------------------------------------------------------------------
    // Runs the next step; false when the script is used up.
    bool RunNextStep()
    {
        if (Script.empty())
            return false;
        auto step = std::move(Script.front());
        Script.pop_front();
        step();
        return true;
    }

    std::deque<std::function<void()>> Script;
};
