// The user interface in use, and the one used until the program installs its own:
// messages go to standard error in UTF-8, every question gets the answer of Esc
// (Cancel, or OK when OK is the only button), and nothing ever waits for input.
#include "userport/UserInterface.h"

#include "platform/Kamenicky.h"

#include <cstdio>

namespace {

class StandardErrorUser final : public UserInterface {
public:
    std::string Text(int) override { return {}; }

    uint16_t MessageBox(const std::string& text, uint16_t flags) override
    {
        static const char* const kinds[] = {"Warning", "Error", "Information", "Confirm"};
        std::string shown = KamenickyToUtf8(text);
        // CR breaks the lines of a message box; a terminal wants LF.
        for (char& c : shown)
            if (c == '\r')
                c = '\n';
        std::fprintf(stderr, "%s: %s\n", kinds[flags & MfKindMask], shown.c_str());
        std::fflush(stderr);
        return (flags & MfYesNoCancel) ? CmCancel : CmOK;
    }

    void OpenWaitNotice(const std::string&) override {}
    void CloseWaitNotice() override {}
    void OpenProgress(const std::string&) override {}
    void OpenWorking() override {}
    void SetProgress(int) override {}
    void CloseProgress() override {}
    bool EscPressed() override { return false; }
    int ChooseLockBits(LockDialog) override { return -1; }
};

StandardErrorUser defaultUser;
UserInterface* currentUser = &defaultUser;

} // namespace

UserInterface& User()
{
    return *currentUser;
}

// nullptr puts the standard-error interface back.
void SetUser(UserInterface* ui)
{
    currentUser = ui ? ui : &defaultUser;
}
