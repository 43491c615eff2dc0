// The serial line, device list, processor type and preferences dialogs and their commands.
#include "app/SettingsDialogs.h"

#include "app/AppState.h"
#include "config/Config.h"
#include "kit/Button.h"
#include "kit/CheckBox.h"
#include "kit/Commands.h"
#include "kit/Desktop.h"
#include "kit/Drawing.h"
#include "kit/Globals.h"
#include "kit/RadioButtons.h"
#include "link/LinkContext.h"
#include "link/PortDevice.h"
#include "link/PortSettings.h"
#include "link/Processor.h"
#include "platform/Kamenicky.h"
#include "services/FileList.h"
#include "services/MessageBox.h"
#include "services/ModalRun.h"
#include "services/Resources.h"
#include "windows/ListingWindow.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// String numbers.
constexpr uint32_t StrSerialLineTitle = 14000;
constexpr uint32_t StrCom1 = 14005;
constexpr uint32_t StrCom2 = 14006;
constexpr uint32_t StrProcessorTypeTitle = 12000;
constexpr uint32_t StrPreferencesTitle = 15000;
constexpr uint32_t StrFirstPreference = 15005; // then every 5th number, one per box

// The serial line dialog's device lines: beside the port buttons, one per row.
constexpr int DeviceX = 116;
constexpr const char* DeviceButtonTitle = "~D~evice...";
constexpr size_t DeviceNameColumn = 10; // "ttyUSB0   usb-FTDI_..."

// The variable that overrides a port's device: VEL52_COM1 for index 0.
std::string PortVariable(int index)
{
    return "VEL52_COM" + std::to_string(index + 1);
}

// The text in `width` characters, padded; a longer one keeps its end after "...".
std::string FitKeepingEnd(std::string text, size_t width)
{
    if (text.size() > width)
        text = "..." + text.substr(text.size() - (width - 3));
    text.resize(width, ' ');
    return text;
}

std::string LastPart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DeviceRow(std::string name, const std::string& detail)
{
    if (name.size() < DeviceNameColumn)
        name.resize(DeviceNameColumn, ' ');
    else
        name += ' ';
    return name + detail;
}

// Whether two names lead to the same device (a /dev/serial/by-id link and its tty).
bool SameDevice(const std::string& a, const std::string& b)
{
    std::error_code error;
    return a.rfind('/', 0) == 0 && b.rfind('/', 0) == 0 && std::filesystem::equivalent(a, b, error);
}

// The row of the device in the list: its own name, else another name of it (a port
// set to /dev/ttyUSB0 finds that adapter's stable name); else the first row.
int RowOfDevice(const std::vector<SerialDeviceChoice>& choices, const std::string& device)
{
    auto found = std::find_if(choices.begin(), choices.end(),
                              [&](const SerialDeviceChoice& choice) { return choice.Device == device; });
    if (found == choices.end())
        found = std::find_if(choices.begin(), choices.end(),
                             [&](const SerialDeviceChoice& choice) { return SameDevice(choice.Device, device); });
    return found == choices.end() ? 0 : static_cast<int>(found - choices.begin());
}

// Focuses the row, scrolled to stand on the list's last row when it lies below it.
void FocusRow(ListViewer& list, int index)
{
    list.Focused = index;
    list.PrevFocused = index;
    list.TopItem = std::max(0, index - (list.Rows - 1));
    list.CursorRow = index - list.TopItem;
    list.DrawMask = View::DmAll;
}

// The six preferences in the order of the dialog: each box's Config field.
bool& PreferenceField(int index)
{
    switch (index) {
    case 0: return Config.KeepProcessor;
    case 1: return Config.BufferAlwaysShown;
    case 2: return Config.MenuOnAlt;
    case 3: return Config.KeepMasks;
    case 4: return Config.MouseFaster;
    default: return Config.CheckLine;
    }
}

// The chosen type becomes the current processor: a new processor window names it
// (the old one goes), and Config keeps it for the next start.
void SelectProcessor(const ProcessorEntry& entry)
{
    ProcessorSelection& chip = TheAppState().Link().Chip;
    chip.Device = entry.DeviceCode;
    chip.Manufacturer = entry.ManufacturerCode;
    TheAppState().ShowProcessorWindow(entry.TypeName);
    Config.ManufacturerCode = static_cast<uint16_t>(chip.Manufacturer);
    Config.DeviceCode = static_cast<uint16_t>(chip.Device);
    Config.ProcessorName = entry.TypeName.substr(0, ProcessorNameCapacity);
    SaveConfig();
}

} // namespace

// --- SerialLineDialog ------------------------------------------------------------------

SerialLineDialog::SerialLineDialog() : Dialog(Rect(1, 1, 481, 121), GetString(StrSerialLineTitle))
{
    HelpCtx = HcSerialLine;
    auto ports = std::make_unique<RadioButtons>(Rect(20, 30, 100, 62));
    ports->AddItem(GetString(StrCom1));
    ports->AddItem(GetString(StrCom2));
    PortButtons = &Insert(std::move(ports));
    DeviceButton = &Add<Button>(Rect(350, 70, 460, 86), DeviceButtonTitle, CmSerialDevice);
    AddOKButton(*this);
    // Inserting the OK button made it current: one step back is the ports, which
    // take the focus, so the arrow keys choose at once and Enter confirms.
    FocusNext(Direction::Backward);
}

uint16_t SerialLineDialog::Execute()
{
    const int old = Config.ComPort;
    PortButtons->SetSel(std::clamp(old - 1, 0, PortButtons->ItemCount() - 1));
    chosen_ = {};
    PortSettings settings;
    settings.Load();
    ReportPortFile(settings);
    const uint16_t result = Dialog::Execute();
    if (result != CmOK)
        return result;
    const int chosen = PortButtons->Sel + 1;
    const std::string deviceBefore = PortDevice::ComPortDevice(chosen);
    KeepChosenDevices();
    // The port is chosen here: the link talks on it from the next operation on.
    TheAppState().ChoosePort(chosen);
    const bool deviceChanged = PortDevice::ComPortDevice(chosen) != deviceBefore;
    if ((chosen != old || deviceChanged) && Reopen) {
        SerialLine& line = TheAppState().Link().Line;
        line.Close();
        // A port that does not open is not reported here: the next operation
        // finds no programmer and says so.
        line.Open();
    }
    if (chosen != old)
        SaveConfig();
    return result;
}

void SerialLineDialog::HandleEvent(Event& event)
{
    Dialog::HandleEvent(event);
    if (event.What == EvCommand && event.Command == CmSerialDevice) {
        ClearEvent(event);
        ChooseDevice();
    }
}

void SerialLineDialog::Draw()
{
    const uint16_t mask = DrawMask;
    Dialog::Draw();
    if (mask != 0)
        PaintDeviceLines();
}

void SerialLineDialog::ChooseDevice()
{
    const int index = PortButtons->Sel;
    std::string current = chosen_[index].empty() ? PortDevice::ComPortDevice(index + 1) : chosen_[index];
    SerialDeviceDialog list(index + 1, current, SerialDeviceChoices(Ports.Find()));
    if (RunModal(list) != CmOK || list.ChosenDevice().empty())
        return;
    chosen_[index] = list.ChosenDevice();
    PaintDeviceLines();
    const std::string variable = PortVariable(index);
    const char* set = std::getenv(variable.c_str());
    if (set && *set)
        MessageBox(variable + " is set: it wins\rover the device chosen here.", MfInformationOK);
}

std::string SerialLineDialog::DeviceLine(int index) const
{
    const std::string variable = PortVariable(index);
    const char* set = std::getenv(variable.c_str());
    std::string device = set && *set ? std::string(set) : chosen_[index];
    if (device.empty())
        device = PortDevice::ComPortDevice(index + 1);
    std::string line;
    Utf8ToKamenicky(device == "sim" ? "simulator" : device, line);
    if (set && *set)
        line += " (" + variable + ")";
    return FitKeepingEnd(line, DeviceColumns);
}

void SerialLineDialog::PaintDeviceLines()
{
    if (!HasState(Shown))
        return;
    for (int index = 0; index < PortCount; ++index)
        DrawTextAtOnBar(*this, DeviceX, 32 + RadioButtons::RowHeight * index, DeviceLine(index),
                        GetColor(ColourRole::Text));
}

void SerialLineDialog::ReportPortFile(const PortSettings& settings) const
{
    const std::vector<PortSettings::IgnoredLine>& ignored = settings.Ignored();
    if (!settings.Error().empty()) {
        MessageBox(("ports.conf: " + settings.Error()).substr(0, 31) + "\rDevices chosen now are not\rkept.",
                   MfWarningOK);
    } else if (ignored.size() == 1) {
        MessageBox("ports.conf: line " + std::to_string(ignored.front().Number) +
                       " ignored\r(not COM1= or COM2= and a\rdevice). It stays in the file.",
                   MfWarningOK);
    } else if (!ignored.empty()) {
        MessageBox("ports.conf: " + std::to_string(ignored.size()) +
                       " lines ignored\r(not COM1= or COM2= and a\rdevice). They stay in the file.",
                   MfWarningOK);
    }
}

void SerialLineDialog::KeepChosenDevices()
{
    if (std::all_of(chosen_.begin(), chosen_.end(), [](const std::string& device) { return device.empty(); }))
        return;
    PortSettings settings;
    settings.Load();
    for (int index = 0; index < PortCount; ++index)
        if (!chosen_[index].empty())
            settings.SetDevice(index + 1, chosen_[index]);
    if (!settings.Save())
        MessageBox("The device is not kept in\rports.conf:\r" + settings.Error().substr(0, 31), MfErrorOK);
}

// --- SerialDeviceDialog ------------------------------------------------------------------

std::vector<SerialDeviceChoice> SerialDeviceChoices(const std::vector<SerialPortEntry>& ports)
{
    std::vector<SerialDeviceChoice> choices;
    for (const SerialPortEntry& port : ports) {
        const std::string name = LastPart(port.Device);
        if (port.ById.empty())
            choices.push_back({port.Device, DeviceRow(name, port.Device)});
        for (const std::string& link : port.ById)
            choices.push_back({link, DeviceRow(name, LastPart(link))});
    }
    choices.push_back({"sim", DeviceRow("sim", "the programmer simulator")});
    return choices;
}

SerialDeviceDialog::SerialDeviceDialog(int port, const std::string& current, std::vector<SerialDeviceChoice> choices)
    : Dialog(Rect(1, 1, 480, 170), "Device of COM" + std::to_string(port)), Choices(std::move(choices))
{
    Options |= Centred;
    HelpCtx = HcSerialLine;
    AddOKButton(*this);
    auto list = std::make_unique<FileList>(Rect(11, 25, 468, 137), ListRows);
    std::vector<FileEntry> rows;
    for (const SerialDeviceChoice& choice : Choices) {
        std::string row;
        Utf8ToKamenicky(choice.Row, row);
        rows.push_back({row, 0});
    }
    list->SetEntries(std::move(rows));
    FocusRow(*list, RowOfDevice(Choices, current));
    DeviceList = &Insert(std::move(list));
}

SerialDeviceDialog::~SerialDeviceDialog()
{
    if (DeviceList)
        DeviceList->SetList(nullptr);
}

std::string SerialDeviceDialog::ChosenDevice() const
{
    const int focused = DeviceList ? DeviceList->Focused : -1;
    if (focused < 0 || focused >= static_cast<int>(Choices.size()) || focused >= DeviceList->ItemCount())
        return {};
    return Choices[static_cast<size_t>(focused)].Device;
}

void SerialDeviceDialog::HandleEvent(Event& event)
{
    const bool doubleClick = event.What == EvMouseDown && event.Double;
    const Point where = event.Where;
    Dialog::HandleEvent(event);
    if (doubleClick && DeviceList->IsOnFocusedItem(where)) {
        Event command = Event::ForCommand(CmOK);
        PutEvent(command);
    }
}

// --- ProcessorTypeDialog ----------------------------------------------------------------

std::vector<ProcessorEntry> ProcessorEntries()
{
    std::vector<ProcessorEntry> entries;
    for (const ProcessorType& type : ProcessorTypes())
        entries.push_back({type.DeviceCode, static_cast<uint8_t>(ManufacturerAtmel),
                           std::string(type.Name).substr(0, ProcessorEntry::MaxTypeName)});
    return entries;
}

ProcessorListViewer::ProcessorListViewer(const Rect& bounds, int rows) : ListViewer(bounds, rows) {}

void ProcessorListViewer::GetText(std::string& text, int index, int maxLength)
{
    const ProcessorEntry* entry = EntryAt(index);
    text = entry ? entry->TypeName.substr(0, static_cast<size_t>(std::max(maxLength, 0))) : std::string();
}

const ProcessorEntry* ProcessorListViewer::EntryAt(int index) const
{
    const auto* entries = dynamic_cast<const EntryCollection*>(List.get());
    if (!entries || index < 0 || index >= entries->Count())
        return nullptr;
    return &entries->At(index);
}

// The rule of the dialog: an item beyond the fifth row is scrolled to the fourth
// row, so the rows around it stay in view; the others leave the list at its top.
void ProcessorListViewer::FocusItem(int index)
{
    Focused = index;
    PrevFocused = index;
    TopItem = index > 4 ? index - 3 : 0;
    CursorRow = index - TopItem;
    DrawMask = DmAll;
}

ProcessorTypeDialog::ProcessorTypeDialog() : Dialog(Rect(1, 1, 192, 145), GetString(StrProcessorTypeTitle))
{
    HelpCtx = HcProcessorType;
    auto list = std::make_unique<ProcessorListViewer>(Rect(20, 25, 170, 105), VisibleRows);
    std::vector<ProcessorEntry> entries = ProcessorEntries();
    int focused = 0;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].DeviceCode == TheAppState().Link().Chip.Device)
            focused = static_cast<int>(i);
    list->SetList(std::make_unique<ProcessorListViewer::EntryCollection>(std::move(entries)));
    list->FocusItem(focused);
    ProcessorList = &Insert(std::move(list));
    AddOKButton(*this);
    // The list takes the focus from the button, so the arrows choose at once.
    FocusNext(Direction::Backward);
}

ProcessorTypeDialog::~ProcessorTypeDialog()
{
    ProcessorList->SetList(nullptr);
}

const ProcessorEntry* ProcessorTypeDialog::FocusedEntry() const
{
    return ProcessorList->EntryAt(ProcessorList->Focused);
}

void ProcessorTypeDialog::HandleEvent(Event& event)
{
    const bool doubleClick = event.What == EvMouseDown && event.Double;
    const Point where = event.Where;
    Dialog::HandleEvent(event);
    // The first click focused the entry: the second one on it confirms, as OK.
    if (doubleClick && ProcessorList->IsOnFocusedItem(where)) {
        Event command = Event::ForCommand(CmOK);
        PutEvent(command);
    }
}

// --- PreferencesDialog -----------------------------------------------------------------

PreferencesDialog::PreferencesDialog() : Dialog(Rect(1, 1, 280, 195), GetString(StrPreferencesTitle))
{
    HelpCtx = HcPreferences;
    std::array<CheckBox*, BoxCount> boxes{};
    for (int k = 0; k < BoxCount; ++k) {
        boxes[k] = AddCheckBox(*this, 10, 30 + 22 * k, GetString(StrFirstPreference + 5 * k));
        boxes[k]->HelpCtx = static_cast<uint16_t>(HcPreferences + 1 + k);
    }
    KeepProcessorBox = boxes[0];
    BufferShownBox = boxes[1];
    MenuOnAltBox = boxes[2];
    KeepMasksBox = boxes[3];
    MouseFasterBox = boxes[4];
    CheckLineBox = boxes[5];
    AddOKButton(*this);
    // From the button (inserted last) on to the first box.
    FocusNext(Direction::Backward);
}

std::array<CheckBox*, PreferencesDialog::BoxCount> PreferencesDialog::Boxes() const
{
    return {KeepProcessorBox, BufferShownBox, MenuOnAltBox, KeepMasksBox, MouseFasterBox, CheckLineBox};
}

void PreferencesDialog::LoadData()
{
    const auto boxes = Boxes();
    for (int k = 0; k < BoxCount; ++k)
        boxes[k]->SetChecked(PreferenceField(k));
}

void PreferencesDialog::StoreData(uint16_t command)
{
    if (command != CmOK)
        return;
    const auto boxes = Boxes();
    for (int k = 0; k < BoxCount; ++k)
        PreferenceField(k) = boxes[k]->Checked;
    SaveConfig();
    TheAppState().SetMouseFaster(Config.MouseFaster);
    TheAppState().SetMenuOnAlt(Config.MenuOnAlt);
    SetupMouse();
}

// --- the commands ----------------------------------------------------------------------

void SerialLineCommand()
{
    auto dialog = std::make_unique<SerialLineDialog>();
    if (RunModal(*dialog) == CmOK)
        SaveConfig();
}

void ProcessorTypeCommand()
{
    auto dialog = std::make_unique<ProcessorTypeDialog>();
    if (RunModal(*dialog) == CmCancel)
        return;
    if (const ProcessorEntry* entry = dialog->FocusedEntry())
        SelectProcessor(*entry);
}

void PreferencesCommand()
{
    auto dialog = std::make_unique<PreferencesDialog>();
    RunModal(*dialog);
}
