// The dialogs that change the program's settings: the serial line (which COM port
// the programmer hangs on, and which device each port leads to), the processor type
// (which chip sits in the socket) and the preferences (six switches). Each writes
// what it changes into Config and saves it, so every choice survives the program;
// the devices are the user's own and go into the user's port file
// (link/PortSettings.h), VEL52.CFG keeping its layout. The command functions are
// what the program's dispatch calls for Settings > Serial line, Processor > Type
// and Settings > Preferences.
#pragma once

#include "kit/Dialog.h"
#include "kit/ListViewer.h"
#include "platform/SerialPortList.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Button;
class CheckBox;
class FileList;
class PortSettings;
class RadioButtons;

// Help contexts of the dialogs (the status line shows their hints).
inline constexpr uint16_t HcSerialLine = 10020;
inline constexpr uint16_t HcPreferences = 10050; // the check boxes have 10051-10056
inline constexpr uint16_t HcProcessorType = 10100;

// --- the serial line -----------------------------------------------------------------

// The command of the serial line dialog's Device button.
inline constexpr uint16_t CmSerialDevice = 1021;

// The serial line dialog: which port the programmer hangs on, and where each leads.
//
// Layout, relative to the dialog's corner (480 x 120, centred):
//   (20, 30)-(100, 62)    "COM ~1~", "COM ~2~"
//   (116, 32), (116, 48)  the device of each port, 42 characters
//   (350, 70)-(460, 86)   "~D~evice..."
//   (213, 97)-(271, 113)  "O~K~"
class SerialLineDialog : public Dialog {
public:
    static constexpr int PortCount = 2;
    static constexpr int DeviceColumns = 42; // a longer device keeps its end, which tells it apart

    SerialLineDialog();

    // Shows the configured port and where each port leads, runs the dialog and,
    // after OK, takes the chosen port into Config and keeps the devices chosen
    // with Device... in the user's port file. A port that changed is saved at once
    // and, with Reopen, the old port is closed and the new one opened; so is the
    // port when the device it leads to changed.
    uint16_t Execute() override;
    // Device... (its button or hot letter) chooses the device of the selected port.
    void HandleEvent(Event& event) override;
    // The dialog, then the device line of each port.
    void Draw() override;

    // The device list for the selected port; its choice is shown and kept after OK.
    void ChooseDevice();
    // The device line beside port 0 or 1 as painted, DeviceColumns wide: "simulator"
    // or the device, with "(VEL52_COMn)" when the environment sets it.
    std::string DeviceLine(int index) const;

    RadioButtons* PortButtons; // "COM 1", "COM 2": value 0 or 1; owned by the dialog
    Button* DeviceButton;      // "Device...": owned by the dialog
    // Close the old port and open the new one when the port changes. Cleared by the
    // first start, which opens the port itself afterwards.
    bool Reopen = true;
    // Where Device... looks for the machine's serial devices (moved by tests).
    SerialPortList Ports;

private:
    void PaintDeviceLines();
    // Shows the ignored lines of the port file, or why it cannot be read.
    void ReportPortFile(const PortSettings& settings) const;
    // Writes the devices chosen in this run into the port file, saying so when
    // that failed.
    void KeepChosenDevices();

    std::array<std::string, PortCount> chosen_; // chosen with Device... in this run, else empty
};

// --- the device of a port --------------------------------------------------------------

// One device the device list offers: what the port is to lead to, and its row.
struct SerialDeviceChoice {
    std::string Device; // a /dev/serial/by-id name, else the /dev name; "sim" for the simulator
    std::string Row;    // "ttyUSB0   usb-FTDI_FT232R_USB_UART_A10KZP3F-if00-port0"
};

// The rows of the device list: each device by its stable names (one row each;
// its /dev name when it has none), then the simulator, which is there without
// any device too.
std::vector<SerialDeviceChoice> SerialDeviceChoices(const std::vector<SerialPortEntry>& ports);

// The device list of Settings > Serial line > Device: a modal dialog of the
// devices, the port's present one focused. Enter, OK or a double click takes the
// focused row, Esc nothing.
//
// Layout, relative to the dialog's corner (479 x 169, centred):
//   (11, 25)-(468, 137)   the devices, 7 rows
//   (212, 146)-(270, 162) "O~K~"
class SerialDeviceDialog : public Dialog {
public:
    static constexpr int ListRows = 7;

    // The choices listed for COM `port`, the one of `current` focused (else the first).
    SerialDeviceDialog(int port, const std::string& current, std::vector<SerialDeviceChoice> choices);
    // Empties the list (disposing of its entries) before the dialog goes.
    ~SerialDeviceDialog() override;

    // The device of the focused row; empty when the list is empty.
    std::string ChosenDevice() const;
    // A double click on a row is OK for it.
    void HandleEvent(Event& event) override;

    FileList* DeviceList = nullptr; // owned by the dialog
    std::vector<SerialDeviceChoice> Choices;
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
