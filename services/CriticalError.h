// The critical error handler: the answer to the file layer's system-error hook. A
// drive that is not ready, a read or write fault, a full disk: the user sees the
// error in words with the drive letter and "Retry ?", and chooses Yes (try the
// operation again) or No / Esc (let it fail, so that the program's own message
// follows). A read-only file system gets no box, only the program's message. The
// application installs CriticalError as the system-error function once its event
// drivers run.
#pragma once

#include "services/MessageBox.h"

#include <cstdint>
#include <string>

// The question box: a warning with Yes and No, titled "Critical DOS error !", in the
// message box colours, its background always kept in memory (never in a temporary
// file: the file layer is what failed). It runs on the application's event source
// directly.
class CriticalErrorBox : public MessageDialog {
public:
    static constexpr const char* TitleText = "Critical DOS error !";

    explicit CriticalErrorBox(const std::string& message);

    // Show; fetch events straight from the application and handle them until the
    // box ends; Hide. Unlike a window's run it keeps its size rectangles.
    uint16_t Execute() override;
    void GetEvent(Event& event) override;
};

// The text of a critical-error code 0-15 with the drive letter put in for "%c" (code
// 0 = drive A), then a CR and "Retry ?". Codes outside 0-15 read as code 14.
std::string CriticalErrorMessage(int code, int drive);

// The system-error function: 0 retry, 1 fail. It fails at once, showing nothing,
// when the platform's fail-all flag is set, and for a write-protected medium (a
// read-only file system), which the failed operation reports as a file error.
int CriticalError(int code, int drive);
