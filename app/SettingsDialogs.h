// The dialogs that change the program's settings: the serial line (which COM port
// the programmer hangs on), the processor type (which chip sits in the socket) and
// the preferences (six switches). Each writes what it changes into Config and saves
// it, so every choice survives the program. The command functions are what the
// program's dispatch calls for Settings > Serial line, Processor > Type and
// Settings > Preferences.
#pragma once

#include "kit/Dialog.h"
#include "kit/ListViewer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CheckBox;
class RadioButtons;

// Help contexts of the dialogs (the status line shows their hints).
inline constexpr uint16_t HcSerialLine = 10020;
inline constexpr uint16_t HcPreferences = 10050; // the check boxes have 10051-10056
inline constexpr uint16_t HcProcessorType = 10100;

// The title of the processor window, by which it is found and replaced.
inline constexpr uint32_t StrProcessorWindowTitle = 11030; // "Selected processor :"

// --- the serial line -----------------------------------------------------------------

class SerialLineDialog : public Dialog {
public:
    SerialLineDialog();

    // Shows the configured port, runs the dialog and, after OK, takes the chosen
    // port into Config. A port that changed is saved at once and, with Reopen,
    // the old port is closed and the new one opened.
    uint16_t Execute() override;

    RadioButtons* PortButtons; // "COM 1", "COM 2": value 0 or 1; owned by the dialog
    // Close the old port and open the new one when the port changes. Cleared by the
    // first start, which opens the port itself afterwards.
    bool Reopen = true;
};

// --- the processor type --------------------------------------------------------------

// One processor type the list offers: its signature codes and its name.
struct ProcessorEntry {
    static constexpr size_t MaxTypeName = 20;

    uint8_t DeviceCode = 0;
    uint8_t ManufacturerCode = 0;
    std::string TypeName; // shown in the list and in the processor window
};

// The six types in list order, their names from the string list (12022-12032).
std::vector<ProcessorEntry> ProcessorEntries();

// The list of the processor type dialog: each row shows an entry's TypeName.
class ProcessorListViewer : public ListViewer {
public:
    using EntryCollection = ItemCollection<ProcessorEntry>;

    ProcessorListViewer(const Rect& bounds, int rows);

    void GetText(std::string& text, int index, int maxLength) override;

    // The entry at the index, or nullptr (no list, or out of range).
    const ProcessorEntry* EntryAt(int index) const;
    // Focuses the item; an item below the fifth row is shown on the fourth row.
    void FocusItem(int index);
};

class ProcessorTypeDialog : public Dialog {
public:
    static constexpr int VisibleRows = 5;

    // The six entries, the one of CurrentDevice focused (else the first).
    ProcessorTypeDialog();
    // Detaches the entries from the list first, which disposes of them.
    ~ProcessorTypeDialog() override;

    // The focused entry, or nullptr when the list is empty.
    const ProcessorEntry* FocusedEntry() const;
    // The dialog's behaviour; a double click on an entry is OK for it.
    void HandleEvent(Event& event) override;

    ProcessorListViewer* ProcessorList; // owned by the dialog
};

// --- the preferences -------------------------------------------------------------------

class PreferencesDialog : public Dialog {
public:
    static constexpr int BoxCount = 6;

    PreferencesDialog();

    // Each box shows its Config field.
    void LoadData() override;
    // After OK: the boxes into Config (saved); the mouse speed and the menu-on-Alt
    // switch take effect at once, and the pointer goes to the screen's centre.
    void StoreData(uint16_t command) override;

    // In the order of the dialog, top to bottom; owned by the dialog.
    CheckBox* KeepProcessorBox;
    CheckBox* BufferShownBox;
    CheckBox* MenuOnAltBox;
    CheckBox* KeepMasksBox;
    CheckBox* MouseFasterBox;
    CheckBox* CheckLineBox;

    std::array<CheckBox*, BoxCount> Boxes() const;
};

// --- the commands ------------------------------------------------------------------------

// 1020 CmSerialLine: the serial line dialog; Config is saved after OK.
void SerialLineCommand();
// 1010 CmProcessorType: the processor type dialog; after OK the chosen type is the
// current processor, shown in a new processor window and kept in Config.
void ProcessorTypeCommand();
// 1022 CmPreferences: the preferences dialog.
void PreferencesCommand();
