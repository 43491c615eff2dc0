// The Read & write dialog (Processor > Read & Write, the "7400_OP" button): a column
// of the eight processor operations. The user picks one and confirms, the operation
// runs (it shows its own progress and messages), and the dialog comes back with the
// same operation preselected, until Esc. Show opens the processor's read-out in a
// window of its own, Verify the list of differences; Read refreshes the buffer window.
#pragma once

#include "kit/Dialog.h"

#include <cstdint>

class RadioButtons;

// The operations in the order of the dialog.
enum class ChipOperation : uint8_t { Show, Read, Program, Verify, LockBits, Erase, BlankCheck, Auto };

// Help contexts: the dialog's, and its items' (10001-10008).
inline constexpr uint16_t HcReadWrite = 10000;

class ReadWriteDialog : public Dialog {
public:
    static constexpr int ItemCount = 8;
    // Without a buffer window Program, Verify and Auto cannot be chosen.
    static constexpr uint32_t AllOperations = 0xFFFFFFFF;
    static constexpr uint32_t WithoutBuffer = 0x00FFFF73;

    ReadWriteDialog();

    RadioButtons* Operations; // owned by the dialog; has the focus
};

// 1012 CmReadWrite: the dialog and its loop.
void ReadWriteCommand();
// Carries out one operation of the dialog.
void RunChipOperation(ChipOperation operation);
