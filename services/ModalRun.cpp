// The dialog host and the modal run on it.
#include "services/ModalRun.h"

#include "kit/Commands.h"
#include "kit/Desktop.h"
#include "kit/Globals.h"

namespace {

// Borrowed, never deleted here: whoever sets a host must replace it before that group is
// destroyed.
Group* dialogHost = nullptr;

} // namespace

Group* DialogHost()
{
    if (TheDesktop)
        return TheDesktop;
    return dialogHost;
}

void SetDialogHost(Group* host)
{
    dialogHost = host;
}

uint16_t RunModal(View& view)
{
    Group* host = DialogHost();
    return host ? host->ExecView(&view) : CmCancel;
}

uint16_t RunModal(std::unique_ptr<View> view)
{
    // The parameter owns the view, which therefore outlives the run.
    return view ? RunModal(*view) : CmCancel;
}
