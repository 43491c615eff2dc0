// A scripted stand-in for the user, for tests of code that talks through
// UserInterface: queued answers for message boxes and the lock-bit dialog, a script
// of Esc presses, and a log of everything shown (message texts with their flags,
// wait notices, progress windows and their values) in the order it happened.
//
//     ScriptedUser user;              // installs itself as User() ...
//     user.answers.push_back(CmYes);  // ... answers the first question with Yes
//     RunSomething();
//     ASSERT_EQ(user.messages.size(), 1u);
//     EXPECT_EQ(user.messages[0].text, user.Text(13058));
//     EXPECT_EQ(user.messages[0].flags, MfErrorOK);
//
// Numbered texts: Text(n) gives what SetText stored, else "[n]", so a test can
// compare a message with user.Text(n) without a resource file.
#pragma once

#include "userport/UserInterface.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class ScriptedUser : public UserInterface {
public:
    struct Message {
        std::string text;
        uint16_t flags = 0;
        uint16_t answer = 0;
    };

    // Installs this object as User() for its lifetime when `install` is true; the
    // previous interface comes back on destruction.
    explicit ScriptedUser(bool install = true) : installed_(install)
    {
        if (installed_) {
            previous_ = &User();
            SetUser(this);
        }
    }
    ~ScriptedUser() override
    {
        if (installed_)
            SetUser(previous_);
    }
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    // --- the script -------------------------------------------------------------

    // Answers for MessageBox, taken in order. When the queue is empty, `answerHook`
    // decides if set; else the box gets the answer a user pressing Esc would give:
    // Cancel when the box has a Yes, No or Cancel button, OK when it has only OK.
    std::deque<uint16_t> answers;
    std::function<uint16_t(const std::string& text, uint16_t flags)> answerHook;

    // Choices for ChooseLockBits (0-based index, -1 for leaving the dialog); -1 when
    // the queue is empty.
    std::deque<int> lockChoices;

    // EscPressed answers: one entry per call, false once the queue is empty. escHook,
    // if set, is asked instead with the 1-based number of the call.
    std::deque<bool> escScript;
    std::function<bool(int call)> escHook;
    // Makes the n-th call of EscPressed (1-based, counted from now on) report Esc.
    void PressEscAtPoll(int n)
    {
        escScript.assign(static_cast<size_t>(n > 0 ? n - 1 : 0), false);
        escScript.push_back(true);
    }

    void SetText(int number, std::string text) { texts_[number] = std::move(text); }

    // --- what was shown ---------------------------------------------------------

    std::vector<Message> messages;
    std::vector<std::string> waitNotices;    // every text OpenWaitNotice showed
    std::vector<std::string> progressTitles; // every title a progress window opened with
    std::vector<int> progressValues;         // every SetProgress value, in order
    std::vector<LockDialog> lockDialogs;
    int escPolls = 0;

    // The whole conversation in order, one entry per call:
    //   "message 0401: text", "wait: text", "wait closed", "progress: title",
    //   "progress 40", "progress closed", "lock 1 -> 2"
    std::vector<std::string> log;

    // Open windows right now (a close without an open leaves them at 0).
    bool waitOpen = false;
    bool progressOpen = false;
    // Closes that found nothing open: the code under test closed twice.
    int strayWaitCloses = 0;
    int strayProgressCloses = 0;

    // The texts of all messages, for compact assertions.
    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> result;
        for (const Message& m : messages)
            result.push_back(m.text);
        return result;
    }

    void ClearRecord()
    {
        messages.clear();
        waitNotices.clear();
        progressTitles.clear();
        progressValues.clear();
        lockDialogs.clear();
        log.clear();
        escPolls = 0;
        strayWaitCloses = strayProgressCloses = 0;
    }

    // --- UserInterface ----------------------------------------------------------

    std::string Text(int number) override
    {
        auto it = texts_.find(number);
        return it != texts_.end() ? it->second : "[" + std::to_string(number) + "]";
    }

    uint16_t MessageBox(const std::string& text, uint16_t flags) override
    {
        uint16_t answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        } else if (answerHook) {
            answer = answerHook(text, flags);
        } else {
            answer = (flags & MfYesNoCancel) ? CmCancel : CmOK;
        }
        messages.push_back({text, flags, answer});
        log.push_back("message " + Hex4(flags) + ": " + text);
        return answer;
    }

    void OpenWaitNotice(const std::string& text) override
    {
        waitNotices.push_back(text);
        waitOpen = true;
        log.push_back("wait: " + text);
    }
    void CloseWaitNotice() override
    {
        if (!waitOpen)
            ++strayWaitCloses;
        waitOpen = false;
        log.push_back("wait closed");
    }

    void OpenProgress(const std::string& title) override
    {
        progressTitles.push_back(title);
        progressOpen = true;
        log.push_back("progress: " + title);
    }
    void OpenWorking() override { OpenProgress(Text(2152)); }
    void SetProgress(int percent) override
    {
        progressValues.push_back(percent);
        log.push_back("progress " + std::to_string(percent));
    }
    void CloseProgress() override
    {
        if (!progressOpen)
            ++strayProgressCloses;
        progressOpen = false;
        log.push_back("progress closed");
    }

    bool EscPressed() override
    {
        ++escPolls;
        bool pressed = false;
        if (escHook) {
            pressed = escHook(escPolls);
        } else if (!escScript.empty()) {
            pressed = escScript.front();
            escScript.pop_front();
        }
        return pressed;
    }

    int ChooseLockBits(LockDialog kind) override
    {
        lockDialogs.push_back(kind);
        int choice = -1;
        if (!lockChoices.empty()) {
            choice = lockChoices.front();
            lockChoices.pop_front();
        }
        log.push_back("lock " + std::to_string(static_cast<int>(kind)) + " -> " + std::to_string(choice));
        return choice;
    }

private:
    static std::string Hex4(uint16_t value)
    {
        static const char digits[] = "0123456789ABCDEF";
        std::string s(4, '0');
        for (int i = 3; i >= 0; --i, value >>= 4)
            s[static_cast<size_t>(i)] = digits[value & 0xF];
        return s;
    }

    std::map<int, std::string> texts_;
    bool installed_;
    UserInterface* previous_ = nullptr;
};
