// The one way the program runs a modal view: on the dialog host, which is the
// desktop, or the application while there is no desktop. Two forms remain:
//
//     auto dialog = std::make_unique<ProcessorTypeDialog>();
//     if (RunModal(*dialog) == CmOK)           // run, then read the controls
//         Use(dialog->FocusedEntry());
//
//     RunModal(BuildAboutBox());               // run for the command only
//
// The kit's Group::ExecView is the mechanism under both; nothing above the kit
// calls it.
#pragma once

#include <cstdint>
#include <memory>

class Group;
class View;

// The group modal views run on: the desktop, or the host set below while there is
// no desktop (the application sets itself). nullptr when neither exists.
Group* DialogHost();
void SetDialogHost(Group* host);

// Runs the view modally on the dialog host and answers the command that ended
// it; CmCancel, without running it, when there is no host. The caller keeps the
// view and may read its controls afterwards.
uint16_t RunModal(View& view);
// The same for a view that is wanted for its command only: disposed of after the run.
uint16_t RunModal(std::unique_ptr<View> view);
