// The window list (Alt-0): a small modal dialog listing the titles of the windows on
// the desktop, the top window first, so that the user can bring one to the front by
// name. The application runs it when the desktop holds more than one window.
//
// Layout, relative to the dialog's corner (349 x 169, centred):
//   (11, 25)-(340, 137)   the titles, 7 rows
//   (147, 146)-(205, 162) "O~K~"
#pragma once

#include "kit/Dialog.h"

#include <string>

class Desktop;
class FileList;

class WindowListDialog : public Dialog {
public:
    static constexpr uint32_t StrTitle = 2030; // "Windows"
    static constexpr int ListRows = 7;
    static constexpr size_t MaxTitle = 79;

    // Builds the dialog and lists the titles of the desktop's windows, top first.
    explicit WindowListDialog(const Desktop& desktop);
    // Empties the title list (disposing of its entries) before the dialog goes.
    ~WindowListDialog() override;

    // The title of the focused entry (at most 79 characters); empty when none.
    std::string SelectedTitle() const;

    FileList* TitleList = nullptr; // owned by the dialog
};

// Runs the list of the desktop's windows (on the dialog host, services/ModalRun.h)
// and brings the chosen window to the front when the list ends with OK. Returns
// the ending command.
uint16_t RunWindowList(Desktop& desktop);
