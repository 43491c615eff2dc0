// The window list dialog.
#include "services/WindowListDialog.h"

#include "kit/Commands.h"
#include "kit/Desktop.h"
#include "kit/Window.h"
#include "services/FileList.h"
#include "services/ModalRun.h"
#include "services/Resources.h"

#include <vector>

WindowListDialog::WindowListDialog(const Desktop& desktop) : Dialog(Rect(1, 1, 350, 170), GetString(StrTitle))
{
    Options |= Centred;
    AddOKButton(*this);
    auto list = std::make_unique<FileList>(Rect(11, 25, 340, 137), ListRows);
    std::vector<FileEntry> entries;
    // The top window is the last in Windows, so walking backwards puts it in the first row.
    for (auto it = desktop.Windows.rbegin(); it != desktop.Windows.rend(); ++it)
        entries.push_back({(*it)->Title.substr(0, MaxTitle), 0});
    list->SetEntries(std::move(entries));
    // The dialog takes ownership here; TitleList only refers to the list.
    TitleList = &Insert(std::move(list));
}

WindowListDialog::~WindowListDialog()
{
    // The destructor body runs before the base class is destroyed, so the list it owns still
    // exists here.
    if (TitleList)
        TitleList->SetList(nullptr);
}

std::string WindowListDialog::SelectedTitle() const
{
    const FileEntry* entry = TitleList ? TitleList->FocusedEntry() : nullptr;
    return entry ? entry->Name.substr(0, MaxTitle) : std::string();
}

uint16_t RunWindowList(Desktop& desktop)
{
    WindowListDialog dialog(desktop);
    const uint16_t result = RunModal(dialog);
    if (result == CmOK)
        desktop.BringToFrontByTitle(dialog.SelectedTitle());
    return result;
}
