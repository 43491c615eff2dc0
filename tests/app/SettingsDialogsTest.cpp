// The serial line, device list, processor type and preferences dialogs: their
// controls and geometry, what they write into Config, VEL52.CFG and the user's port
// file, the port reopened at once, the processor list's scrolling rule and the new
// processor window, the mouse and the menu switch acting at once.
#include "tests/app/AppCommandFixture.h"
#include "tests/support/Own.h"

#include "app/ChipWindow.h"
#include "app/SettingsDialogs.h"
#include "kit/Button.h"
#include "kit/CheckBox.h"
#include "kit/Desktop.h"
#include "kit/RadioButtons.h"
#include "kit/ScaledText.h"
#include "link/PortSettings.h"
#include "services/FileList.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// The settings reopen ports: every open reaches a fake line.
class SettingsTest : public AppCommandTest {
protected:
    // The fake lines go in after the base SetUp and before any test body runs. From then on Opened
    // collects the port numbers opened and Lines the fake lines behind them, which the tests read
    // to tell a reopened port from one left alone.
    void SetUp() override
    {
        AppCommandTest::SetUp();
        UseFakeLines();
    }

    // What the processor window's chip shows: five spaces and the type's name.
    static std::string ProcessorLabel()
    {
        // The cast gives null both when there is no processor window and when it is of another
        // type. The text returned then cannot equal a real label, which starts with five spaces,
        // so a comparison fails readably and nothing is dereferenced.
        auto* chip = dynamic_cast<ChipWindow*>(ProcessorWindow());
        return chip ? chip->Label->Text : std::string("<none>");
    }
};

using SerialLineTest = SettingsTest;
using ProcessorTypeTest = SettingsTest;
using PreferencesTest = SettingsTest;

// --- the serial line ------------------------------------------------------------------

TEST_F(SerialLineTest, ShowsBothPortsWithTheConfiguredOneChosen)
{
    // ComPort counts from 1 and the buttons from 0, so port 2 has to appear as Sel 1.
    Config.ComPort = 2;
    AtTop<SerialLineDialog>([this](SerialLineDialog& dialog) {
        EXPECT_EQ(dialog.Title, "Serial line");
        EXPECT_EQ(dialog.Bounds.Width(), 480);
        EXPECT_EQ(dialog.Bounds.Height(), 120);
        EXPECT_EQ(dialog.Bounds.AX, (TheDesktop->Bounds.Width() - 480) / 2) << "centred";
        EXPECT_EQ(dialog.GetHelpCtx(), HcSerialLine);
        EXPECT_EQ(Relative(*dialog.PortButtons), Rect(20, 30, 100, 62));
        // The count is asserted before Items is indexed. A failed ASSERT leaves just this step;
        // the Esc queued after it still closes the dialog.
        ASSERT_EQ(dialog.PortButtons->ItemCount(), 2);
        EXPECT_EQ(dialog.PortButtons->Items[0].Text, "COM 1");
        EXPECT_EQ(dialog.PortButtons->Items[1].Text, "COM 2");
        EXPECT_EQ(dialog.PortButtons->Sel, 1);
        EXPECT_EQ(dialog.Current, dialog.PortButtons) << "the arrows choose at once";
        std::vector<Button*> buttons = ChildrenOf<Button>(dialog);
        ASSERT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0]->Caption, "<OK>");
        EXPECT_EQ(Relative(*buttons[0]), Rect(213, 97, 271, 113));
        EXPECT_EQ(buttons[1], dialog.DeviceButton);
        EXPECT_EQ(dialog.DeviceButton->Caption, "<Device...>");
        EXPECT_EQ(dialog.DeviceButton->Command, CmSerialDevice);
        EXPECT_EQ(Relative(*dialog.DeviceButton), Rect(350, 70, 460, 86));
        Snapshot("serial-line");
    });
    Root.Key(KbEsc);
    SerialLineCommand();
}

TEST_F(SerialLineTest, ChangingThePortClosesTheOldOneAndOpensTheNewOneAtOnce)
{
    // COM2 is chosen and opened first, so that the command has an open port to release.
    TheAppState().ChoosePort(2);
    ASSERT_TRUE(TheAppState().Link().Line.Open());
    // Clearing the record leaves just the opens made by the command.
    Opened.clear();
    ASSERT_EQ(Lines.size(), 1u);
    Root.Key(KbUp);
    Root.Key(KbEnter);
    SerialLineCommand();
    EXPECT_EQ(Config.ComPort, 1);
    EXPECT_EQ(TheAppState().Link().Line.PortName(), "COM1") << "the operations talk on the port chosen";
    EXPECT_TRUE(TheAppState().Link().Line.IsOpen());
    EXPECT_EQ(Opened, std::vector<int>{1});
    // The record of the old line stays in Lines after the port has let go of it, so its destroyed
    // flag can still be read. The front entry is COM2, the back one the line opened by the
    // command.
    EXPECT_TRUE(Lines.front()->destroyed) << "COM2 is released";
    EXPECT_EQ(Lines.back()->settings.Baud, 19200u);
    EXPECT_EQ(StoredConfig().ComPort, 1);
}

TEST_F(SerialLineTest, TheSamePortIsOnlySaved)
{
    Config.ComPort = 1;
    ASSERT_TRUE(TheAppState().Link().Line.Open());
    // With the record emptied after the first open, any entry found later would be a reopen by the
    // command.
    Opened.clear();
    // The file has to be absent beforehand; otherwise finding it afterwards would not show that
    // the command wrote it, as nothing in the configuration changes.
    ASSERT_FALSE(Exists(ConfigFileName));
    Root.Key(KbEnter);
    SerialLineCommand();
    EXPECT_TRUE(Opened.empty()) << "the port was not reopened";
    EXPECT_TRUE(TheAppState().Link().Line.IsOpen());
    ASSERT_TRUE(Exists(ConfigFileName)) << "the command saves the file";
    EXPECT_EQ(StoredConfig().ComPort, 1);
}

TEST_F(SerialLineTest, WithoutReopenThePortIsOnlyChosenAndSaved)
{
    // The first start asks for the port before any port is open.
    Config.ComPort = 2;
    // The dialog is run directly instead of through SerialLineCommand, so the stored port at the
    // end can only come from the dialog's own save.
    SerialLineDialog dialog;
    // This has to be set before the dialog runs: with it off, OK stores the port but leaves the
    // line closed.
    dialog.Reopen = false;
    Root.Key(KbUp);
    Root.Key(KbEnter);
    EXPECT_EQ(TheDesktop->ExecView(&dialog), CmOK);
    EXPECT_EQ(Config.ComPort, 1);
    EXPECT_TRUE(Opened.empty());
    EXPECT_FALSE(TheAppState().Link().Line.IsOpen());
    EXPECT_EQ(StoredConfig().ComPort, 1) << "the dialog saves a changed port itself";
}

TEST_F(SerialLineTest, EscChangesNothing)
{
    Config.ComPort = 2;
    ASSERT_TRUE(TheAppState().Link().Line.Open());
    Opened.clear();
    // The arrow has already moved the choice to COM1 when Esc arrives, so the test shows that a
    // moved button does not reach Config until the dialog is confirmed.
    Root.Key(KbUp);
    Root.Key(KbEsc);
    SerialLineCommand();
    EXPECT_EQ(Config.ComPort, 2);
    EXPECT_TRUE(TheAppState().Link().Line.IsOpen());
    EXPECT_TRUE(Opened.empty());
    EXPECT_FALSE(Exists(ConfigFileName));
}

TEST_F(SerialLineTest, AHotLetterChoosesThePort)
{
    Config.ComPort = 1;
    Root.Key('2');
    Root.Key(KbEnter);
    SerialLineCommand();
    EXPECT_EQ(Config.ComPort, 2);
    // No port was open before the command, yet the new one is: changing the port opens it whether
    // or not the old one was in use.
    EXPECT_EQ(Opened, std::vector<int>{2});
}

// --- the device of a port -----------------------------------------------------------------

// A machine's serial devices under the test's directory, as /sys/class/tty, /dev
// and /dev/serial/by-id show them, and the user's port file.
class SerialDeviceTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The variables win over the port file, so values inherited from the shell that starts the
        // tests would change the results.
        unsetenv("VEL52_COM1");
        unsetenv("VEL52_COM2");
        // Both directories exist but are empty, which is a machine without serial devices. Tests
        // that need some add them with Adapter.
        std::filesystem::create_directories(WorkDir / "sys");
        std::filesystem::create_directories(WorkDir / "dev/serial/by-id");
    }
    void TearDown() override
    {
        // The environment belongs to the process and would carry over into later tests, also when
        // a test fails before its own cleanup.
        unsetenv("VEL52_COM1");
        SettingsTest::TearDown();
    }

    // A terminal with hardware behind it, with a stable name when one is given.
    void Adapter(const std::string& name, const std::string& byId = "")
    {
        // The "device" entry is what marks a terminal with hardware behind it. The node under dev
        // is an empty ordinary file, enough for a path to list and for a link to point at.
        std::filesystem::create_directories(WorkDir / "sys" / name / "device");
        WriteFile(Dev(name), "");
        // The link target is relative to the link's own directory: from dev/serial/by-id, two
        // steps up lead to dev, where the terminal's file lies.
        if (!byId.empty())
            std::filesystem::create_symlink("../../" + name, ById(byId));
    }
    // The list is made anew from the directories at each call, so adapters have to be added before
    // RunDialog.
    SerialPortList Machine() const
    {
        return SerialPortList((WorkDir / "sys").string(), (WorkDir / "dev/serial/by-id").string(),
                              (WorkDir / "dev").string());
    }
    std::string Dev(const std::string& name) const { return (WorkDir / "dev" / name).string(); }
    std::string ById(const std::string& name) const { return (WorkDir / "dev/serial/by-id" / name).string(); }

    // This names the path without creating it. A test that wants a file there makes the parent
    // directory first, and one that expects no file checks that it is missing.
    std::filesystem::path PortFile() const { return ConfigHome / "vel52" / "ports.conf"; }
    // Runs the serial line dialog over the made-up machine, as the command would.
    uint16_t RunDialog()
    {
        SerialLineDialog dialog;
        // The made-up machine replaces the dialog's port list before it runs; otherwise the rows
        // would depend on the computer running the tests.
        dialog.Ports = Machine();
        const uint16_t result = TheDesktop->ExecView(&dialog);
        // The dialog is run without the command around it, so the save that follows OK is done
        // here.
        if (result == CmOK)
            SaveConfig();
        return result;
    }
};

TEST_F(SerialDeviceTest, EachPortShowsTheDeviceItLeadsTo)
{
    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZP3F-if00-port0";
    struct Case {
        std::string file;     // ports.conf, or none when empty
        std::string variable; // VEL52_COM1, or unset when empty
        std::string com1;
        std::string com2;
    };
    // Row three shows the variable winning over the file. Long names lose their beginning, as the
    // end tells devices apart: with the variable's name, 3 dots + 26 characters + 13 for "
    // (VEL52_COM1)" make 42; without it, 3 + 39 make 42 as well.
    const Case cases[] = {
        {"", "", "/dev/ttyS0", "/dev/ttyS1"},
        {"COM1=sim\nCOM2=/dev/ttyUSB0\n", "", "simulator", "/dev/ttyUSB0"},
        {"COM1=sim\n", "/dev/ttyACM0", "/dev/ttyACM0 (VEL52_COM1)", "/dev/ttyS1"},
        {"", byId, "..." + byId.substr(byId.size() - 26) + " (VEL52_COM1)", "/dev/ttyS1"},
        {"COM2=" + byId + "\n", "", "/dev/ttyS0", "..." + byId.substr(byId.size() - 39)},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        // Each case starts without the file of the one before. Taking an error code keeps a failed
        // removal from throwing.
        std::filesystem::remove(PortFile(), ignored);
        if (!c.file.empty()) {
            std::filesystem::create_directories(PortFile().parent_path());
            WriteFile(PortFile().string(), c.file);
        }
        if (!c.variable.empty())
            setenv("VEL52_COM1", c.variable.c_str(), 1);
        else
            unsetenv("VEL52_COM1");
        // A fresh dialog for each case, built after the file and the variable are in place, so
        // that nothing is carried over from the case before.
        SerialLineDialog dialog;
        std::string com1 = c.com1, com2 = c.com2;
        // The dialog returns lines padded with blanks to the full width, so the expected texts are
        // filled up in the same way.
        com1.resize(SerialLineDialog::DeviceColumns, ' ');
        com2.resize(SerialLineDialog::DeviceColumns, ' ');
        EXPECT_EQ(dialog.DeviceLine(0), com1) << c.file << c.variable;
        EXPECT_EQ(dialog.DeviceLine(1), com2) << c.file << c.variable;
    }
}

TEST_F(SerialDeviceTest, TheListOffersEveryStableNameThenTheSimulator)
{
    struct Case {
        std::vector<SerialPortEntry> ports;
        std::vector<std::pair<std::string, std::string>> choices; // device, row
    };
    // The short name fills ten columns: "ttyS0" gets five blanks and "sim" seven. A longer one
    // such as "ttyUSB1000000" is not cut and gets a single blank. A terminal with two stable names
    // gives two rows, one without any is offered by its own path, and the simulator comes last,
    // even when it is alone.
    const Case cases[] = {
        {{}, {{"sim", "sim       the programmer simulator"}}},
        {{{"/dev/ttyS0", {}},
          {"/dev/ttyUSB0", {"/dev/serial/by-id/usb-FTDI_A1-if00-port0", "/dev/serial/by-id/usb-FTDI_A1-if01-port0"}}},
         {{"/dev/ttyS0", "ttyS0     /dev/ttyS0"},
          {"/dev/serial/by-id/usb-FTDI_A1-if00-port0", "ttyUSB0   usb-FTDI_A1-if00-port0"},
          {"/dev/serial/by-id/usb-FTDI_A1-if01-port0", "ttyUSB0   usb-FTDI_A1-if01-port0"},
          {"sim", "sim       the programmer simulator"}}},
        {{{"/dev/ttyUSB1000000", {}}},
         {{"/dev/ttyUSB1000000", "ttyUSB1000000 /dev/ttyUSB1000000"}, {"sim", "sim       the programmer simulator"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> choices;
        // The choices are copied into pairs so that whole lists can be compared, order included.
        for (const SerialDeviceChoice& choice : SerialDeviceChoices(c.ports))
            choices.emplace_back(choice.Device, choice.Row);
        EXPECT_EQ(choices, c.choices);
    }
}

// The choice is the user's, kept in ports.conf: a new reader (the next start, or
// vel52-cli) finds it, VEL52.CFG keeps its layout, and the port leads there at once.
TEST_F(SerialDeviceTest, ADeviceChosenInTheListIsKeptAcrossARestart)
{
    // The adapters are added in the opposite order to the rows expected below, so the order of the
    // list does not hang on the order of creation.
    Adapter("ttyUSB0", "usb-FTDI_FT232R_A10KZP3F-if00-port0");
    Adapter("ttyACM0");
    Config.ComPort = 1;
    ASSERT_TRUE(TheAppState().Link().Line.Open());
    Opened.clear();
    // The hot letter opens the device list on top of the serial line dialog. The steps below
    // therefore alternate between the two, and each needs a key of its own to close.
    Root.Key('d');
    AtTop<SerialDeviceDialog>([this](SerialDeviceDialog& list) {
        EXPECT_EQ(list.Title, "Device of COM1");
        EXPECT_EQ(list.Bounds.Width(), 479);
        EXPECT_EQ(Relative(*list.DeviceList), Rect(11, 25, 468, 137));
        EXPECT_EQ(list.DeviceList->Rows, SerialDeviceDialog::ListRows);
        const std::vector<FileEntry> rows = list.DeviceList->Entries();
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].Name, "ttyACM0   " + Dev("ttyACM0"));
        EXPECT_EQ(rows[1].Name, "ttyUSB0   usb-FTDI_FT232R_A10KZP3F-if00-port0");
        EXPECT_EQ(rows[2].Name, "sim       the programmer simulator");
        EXPECT_EQ(list.Current, list.DeviceList);
        // Nothing is configured, so COM1 leads to /dev/ttyS0, which this machine does not have;
        // the focus falls back to row 0.
        EXPECT_EQ(list.ChosenDevice(), Dev("ttyACM0")) << "COM1 leads to no listed device: the first";
        Snapshot("serial-device-list");
    });
    Root.Key(KbDown);
    // This Enter takes the row and closes the list. The choice is now held by the serial line
    // dialog and written when that one is confirmed.
    Root.Key(KbEnter);
    AtTop<SerialLineDialog>([this](SerialLineDialog& dialog) {
        EXPECT_EQ(dialog.DeviceLine(0).substr(0, 3), "...");
        // The stable name has 35 characters, so the 39 that remain after the dots begin with
        // "-id/" and the whole name stays readable.
        EXPECT_NE(dialog.DeviceLine(0).find("id/usb-FTDI_FT232R_A10KZP3F-if00-port0"), std::string::npos);
        EXPECT_FALSE(Exists(PortFile().string())) << "kept only after OK";
        Snapshot("serial-line-device-chosen");
    });
    Root.Key(KbEnter);
    ASSERT_EQ(RunDialog(), CmOK);

    // A separate reader loads the file from disk, so the check does not rest on anything the
    // running program remembers.
    PortSettings restarted(PortFile().string());
    ASSERT_TRUE(restarted.Load());
    EXPECT_EQ(restarted.Device(1), ById("usb-FTDI_FT232R_A10KZP3F-if00-port0"));
    EXPECT_EQ(restarted.Device(2), "");
    // The running program resolves COM1 to the new device as well, without a restart.
    EXPECT_EQ(PortDevice::ComPortDevice(1), ById("usb-FTDI_FT232R_A10KZP3F-if00-port0"));
    // The directory did not exist before; it is created with access for its owner alone.
    EXPECT_EQ(std::filesystem::status(PortFile().parent_path()).permissions(), std::filesystem::perms::owner_all);
    EXPECT_EQ(StoredConfig().ComPort, 1);
    // The size is unchanged, so the device went into the port file and not into the configuration
    // record.
    EXPECT_EQ(ReadFile(ConfigFileName).size(), ConfigRecordSize);
    // The port number is still 1: a changed device is reason enough to reopen.
    EXPECT_EQ(Opened, std::vector<int>{1}) << "COM1 opened anew on its new device";

    // The next run shows it and focuses it in the list.
    AtTop<SerialLineDialog>([](SerialLineDialog& dialog) {
        EXPECT_NE(dialog.DeviceLine(0).find("-if00-port0"), std::string::npos) << dialog.DeviceLine(0);
    });
    Root.Key('d');
    // Row 1 is the adapter chosen in the first run, no longer the fallback to row 0.
    AtTop<SerialDeviceDialog>([](SerialDeviceDialog& list) { EXPECT_EQ(list.DeviceList->Focused, 1); });
    // One Esc for the list and one for the dialog beneath it.
    Root.Key(KbEsc);
    Root.Key(KbEsc);
    EXPECT_EQ(RunDialog(), CmCancel);
}

TEST_F(SerialDeviceTest, APortSetToATtyFocusesTheStableNameOfIt)
{
    // This adapter takes row 0, so a list that merely fell back to the first row would fail the
    // check.
    Adapter("ttyACM0");
    Adapter("ttyUSB0", "usb-FTDI_A1-if00-port0");
    // The variable names the plain terminal while the row holds the stable link to it. The two
    // texts differ, so the match has to follow the link.
    setenv("VEL52_COM1", Dev("ttyUSB0").c_str(), 1);
    Config.ComPort = 1;
    Root.Key('d');
    AtTop<SerialDeviceDialog>(
        [this](SerialDeviceDialog& list) { EXPECT_EQ(list.ChosenDevice(), ById("usb-FTDI_A1-if00-port0")); });
    Root.Key(KbEsc);
    Root.Key(KbEsc);
    EXPECT_EQ(RunDialog(), CmCancel);
}

TEST_F(SerialDeviceTest, WithoutDevicesTheSimulatorIsTheChoice)
{
    Config.ComPort = 2;
    Root.Key('d');
    AtTop<SerialDeviceDialog>([this](SerialDeviceDialog& list) {
        EXPECT_EQ(list.Title, "Device of COM2");
        EXPECT_EQ(list.DeviceList->ItemCount(), 1);
        Snapshot("serial-device-list-empty");
    });
    // The first Enter takes the only row, the second confirms the serial line dialog.
    Root.Key(KbEnter);
    Root.Key(KbEnter);
    ASSERT_EQ(RunDialog(), CmOK);
    // The leading line break in the search makes sure that the entry starts a line of its own.
    EXPECT_NE(ReadFile(PortFile().string()).find("\nCOM2=sim\n"), std::string::npos) << ReadFile(PortFile().string());
    EXPECT_EQ(PortDevice::ComPortDevice(2), "sim");
    // The port number stays 2 and no line was open before; the change of device alone leads to the
    // open.
    EXPECT_EQ(Opened, std::vector<int>{2}) << "the port leads elsewhere: opened anew";
}

TEST_F(SerialDeviceTest, ADoubleClickTakesTheRow)
{
    Adapter("ttyUSB0");
    Config.ComPort = 1;
    Root.Key('d');
    AtTop<SerialDeviceDialog>([](SerialDeviceDialog& list) {
        // The clicks are injected from within the step because the row's place is known once the
        // list is on screen. Row 1 is the simulator, below the one adapter, while the focus starts
        // on row 0.
        const Rect r = list.DeviceList->RowRect(1);
        for (int i = 0; i < 2; ++i) {
            // A press and a release make one click, four pixels inside the row's corner; the loop
            // sends two of them.
            Events().InjectMouse(1, r.AX + 4, r.AY + 4);
            Events().InjectMouse(0, r.AX + 4, r.AY + 4);
        }
    });
    // The double click has already closed the list, so this Enter is for the serial line dialog.
    Root.Key(KbEnter);
    ASSERT_EQ(RunDialog(), CmOK);
    EXPECT_EQ(PortDevice::ComPortDevice(1), "sim");
}

// Esc in the list, or in the dialog after a choice, leaves the file as it was.
TEST_F(SerialDeviceTest, EscKeepsTheDeviceAsItWas)
{
    Config.ComPort = 1;
    // The first round leaves the list with Esc; the second takes the simulator there and then
    // drops the choice with Esc in the dialog. Both have to end with no file and COM1 on its
    // default device.
    for (uint16_t listKey : {KbEsc, KbEnter}) {
        Root.Key('d');
        Root.Key(listKey);
        Root.Key(KbEsc);
        EXPECT_EQ(RunDialog(), CmCancel);
        EXPECT_FALSE(Exists(PortFile().string()));
        EXPECT_EQ(PortDevice::ComPortDevice(1), "/dev/ttyS0");
    }
    EXPECT_TRUE(Opened.empty());
}

TEST_F(SerialDeviceTest, TheEnvironmentWinsOverTheChoiceAndTheDialogSaysSo)
{
    setenv("VEL52_COM1", "/dev/ttyUSB7", 1);
    Config.ComPort = 1;
    Root.Key('d');
    Root.Key(KbEnter); // the simulator, the only row
    // The warning appears as soon as the row is taken, before the serial line dialog is back on
    // top, so its answer is queued ahead of the next check.
    AnswerMessage();
    AtTop<SerialLineDialog>(
        [](SerialLineDialog& dialog) { EXPECT_EQ(dialog.DeviceLine(0).substr(0, 26), "/dev/ttyUSB7 (VEL52_COM1) "); });
    Root.Key(KbEnter);
    // The warning does not block the choice: the dialog still ends with OK and the file is
    // written.
    ASSERT_EQ(RunDialog(), CmOK);
    EXPECT_EQ(Messages, std::vector<std::string>{"VEL52_COM1 is set: it wins\rover the device chosen here."});
    PortSettings kept(PortFile().string());
    kept.Load();
    EXPECT_EQ(kept.Device(1), "sim") << "kept for a start without the variable";
    // The file now says "sim", but the variable still decides while it is set. The device in
    // effect has not changed, which is why nothing was reopened.
    EXPECT_EQ(PortDevice::ComPortDevice(1), "/dev/ttyUSB7");
    EXPECT_TRUE(Opened.empty()) << "COM1 still leads where it did";
    unsetenv("VEL52_COM1");
    // With the variable gone, the kept choice takes effect at once, so the environment is looked
    // up at each call and not remembered.
    EXPECT_EQ(PortDevice::ComPortDevice(1), "sim");
}

// Lines the program cannot take are named when the dialog opens and stay in the
// file when it is written again; a file that cannot be read is left alone.
TEST_F(SerialDeviceTest, AMalformedPortFileIsReportedAndKept)
{
    struct Case {
        std::string file;
        std::string message;
        bool kept; // the choice reaches the file
    };
    const std::string why = "\r(not COM1= or COM2= and a\rdevice). ";
    // The first two files hold lines that are not understood, in the singular and plural wording.
    // In the second the faulty line is one for COM2 itself, the port changed below. The third is
    // one byte over the size limit, so the whole file is refused.
    const Case cases[] = {
        {"COM1=sim\nCOM3=/dev/ttyUSB0\n", "ports.conf: line 2 ignored" + why + "It stays in the file.", true},
        {"garbage\nCOM2=ttyUSB0\n", "ports.conf: 2 lines ignored" + why + "They stay in the file.", true},
        {std::string(PortSettings::MaxFileSize + 1, '#'),
         "ports.conf: larger than 64 KB\rDevices chosen now are not\rkept.", false},
    };
    for (const Case& c : cases) {
        std::filesystem::create_directories(PortFile().parent_path());
        WriteFile(PortFile().string(), c.file);
        Messages.clear();
        // The report comes up as the dialog opens, before any key is taken, so its answer has to
        // be first in the script.
        AnswerMessage();
        Root.Key('2');
        Root.Key('d');
        Root.Key(KbEnter);
        Root.Key(KbEnter);
        // For the refused file a second message follows the final Enter, when the choice cannot be
        // written. Its answer therefore comes last.
        if (!c.kept)
            AnswerMessage();
        // The dialog ends with OK even when the device could not be kept.
        ASSERT_EQ(RunDialog(), CmOK);
        // Checked before front(), which must not be called on an empty vector.
        ASSERT_FALSE(Messages.empty());
        EXPECT_EQ(Messages.front(), c.message);
        const std::string after = ReadFile(PortFile().string());
        if (c.kept) {
            // The new entry is appended and the old text stays byte for byte, the ignored lines
            // included.
            EXPECT_EQ(after, c.file + "COM2=sim\n");
        } else {
            EXPECT_EQ(after, c.file) << "left as it was";
            ASSERT_EQ(Messages.size(), 2u);
            EXPECT_EQ(Messages[1], "The device is not kept in\rports.conf:\rcannot be read: left as it is");
        }
        // The port number is kept in the configuration and does not depend on the port file being
        // writable.
        EXPECT_EQ(Config.ComPort, 2);
    }
}

// --- the processor type -----------------------------------------------------------------

TEST_F(ProcessorTypeTest, ListsTheSixTypesWithTheirCodes)
{
    const std::vector<ProcessorEntry> entries = ProcessorEntries();
    ASSERT_EQ(entries.size(), 6u);
    const std::vector<std::string> names = {"AT89C51", "AT89C52", "AT89C1051", "AT89C2051", "AT89LV51", "AT89LV52"};
    const std::vector<int> codes = {0x51, 0x52, 0x11, 0x21, 0x61, 0x62};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].TypeName, names[i]);
        EXPECT_EQ(entries[i].DeviceCode, codes[i]) << names[i];
        EXPECT_EQ(entries[i].ManufacturerCode, 0x1E) << names[i];
        // The link identifies the chip by the same codes.
        const ProcessorType* type = FindProcessorType(entries[i].ManufacturerCode, entries[i].DeviceCode);
        // The null check stops the test before the pointer is used on the next line.
        ASSERT_NE(type, nullptr) << names[i];
        EXPECT_EQ(type->Name, names[i]);
    }
}

TEST_F(ProcessorTypeTest, DialogLayout)
{
    // -1 stands for no processor selected; the list then starts on its first entry.
    TheAppState().Link().Chip.Device = -1;
    AtTop<ProcessorTypeDialog>([](ProcessorTypeDialog& dialog) {
        EXPECT_EQ(dialog.Title, "Processor type");
        EXPECT_EQ(dialog.Bounds.Width(), 191);
        EXPECT_EQ(dialog.Bounds.Height(), 144);
        EXPECT_EQ(dialog.GetHelpCtx(), HcProcessorType);
        EXPECT_EQ(Relative(*dialog.ProcessorList), Rect(20, 25, 170, 105));
        // Five rows share 105 - 25 = 80 pixels, 16 each. There are six types, so one is always out
        // of view and the scrolling rule below matters.
        EXPECT_EQ(dialog.ProcessorList->Rows, 5);
        EXPECT_EQ(dialog.Current, dialog.ProcessorList);
        EXPECT_EQ(dialog.ProcessorList->Focused, 0) << "no processor: the first one";
        std::string text;
        // Items count from 0, so 3 is the fourth type.
        dialog.ProcessorList->GetText(text, 3, 20);
        EXPECT_EQ(text, "AT89C2051");
        EXPECT_EQ(ChildrenOf<Button>(dialog).size(), 1u);
    });
    Root.Key(KbEsc);
    ProcessorTypeCommand();
}

// The selected processor is focused; one below the fifth row stands on the fourth.
TEST_F(ProcessorTypeTest, TheSelectedProcessorIsFocusedAndScrolledIntoView)
{
    struct Case {
        int device;
        int focused;
        int topItem;
        int cursorRow;
    };
    // The cursor row is the focused item minus the top item. Item 4 still fits on the fifth row
    // with the list unscrolled. Item 5 does not, so the top moves to 2 and the item stands on row
    // 5 - 2 = 3. A code that is not in the list, 0x99, is treated like no processor.
    const Case cases[] = {
        {-1, 0, 0, 0},   {0x51, 0, 0, 0}, {0x52, 1, 0, 1}, {0x11, 2, 0, 2},
        {0x21, 3, 0, 3}, {0x61, 4, 0, 4}, {0x62, 5, 2, 3}, {0x99, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TheAppState().Link().Chip.Device = static_cast<int16_t>(c.device);
        // The dialog is not run: focus and scrolling are already settled when it has been
        // constructed, and each case needs a new one.
        ProcessorTypeDialog dialog;
        EXPECT_EQ(dialog.ProcessorList->Focused, c.focused) << std::hex << c.device;
        EXPECT_EQ(dialog.ProcessorList->TopItem, c.topItem) << std::hex << c.device;
        EXPECT_EQ(dialog.ProcessorList->CursorRow, c.cursorRow) << std::hex << c.device;
    }
}

// The same case as 0x62 in the table above, now as drawn: items 2 to 5 fill rows 0 to 3, which
// leaves row 4 empty.
TEST_F(ProcessorTypeTest, AT89LV52ShowsItemsTwoToFiveWithItOnTheFourthRow)
{
    TheAppState().Link().Chip.Device = 0x62;
    AtTop<ProcessorTypeDialog>([this](ProcessorTypeDialog& dialog) {
        const ListViewer& list = *dialog.ProcessorList;
        // The focused row (the fourth) has the focused colours, the fifth is blank.
        const Rect fourth = list.RowRect(3);
        EXPECT_GT(CountColour(fourth.AX, fourth.AY, fourth.BX, fourth.BY, ListViewerColours[11]), 0);
        Snapshot("processor-type-lv52");
    });
    Root.Key(KbEsc);
    ProcessorTypeCommand();
}

TEST_F(ProcessorTypeTest, ChoosingATypeSelectsItShowsItAndSavesIt)
{
    TheAppState().Link().Chip.Device = 0x51;
    // Three steps down from item 0, where 0x51 puts the focus, reach item 3, the AT89C2051.
    Root.Key(KbDown);
    Root.Key(KbDown);
    Root.Key(KbDown);
    Root.Key(KbEnter);
    ProcessorTypeCommand();
    EXPECT_EQ(TheAppState().Link().Chip.Device, 0x21);
    EXPECT_EQ(TheAppState().Link().Chip.Manufacturer, 0x1E);
    EXPECT_EQ(ProcessorLabel(), "     AT89C2051");
    ASSERT_NE(ProcessorWindow(), nullptr);
    EXPECT_EQ(TheDesktop->IndexOfTitle("Selected processor :"), 0);
    // Index 0 is the back of the desktop; with a buffer window open, that one is on top while the
    // processor window stays at 0.
    EXPECT_EQ(TheDesktop->Windows[0].get(), ProcessorWindow());
    // The flash size follows from the codes just set, so later operations work with the new type's
    // 2048 bytes.
    EXPECT_EQ(TheAppState().Link().Chip.FlashSize(), 2048);

    // Read back from the file, apart from Config, which is checked on its own below.
    const ConfigRecord stored = StoredConfig();
    EXPECT_EQ(stored.DeviceCode, 0x21);
    EXPECT_EQ(stored.ManufacturerCode, 0x1E);
    EXPECT_EQ(stored.ProcessorName, "AT89C2051");
    EXPECT_EQ(Config.ProcessorName, "AT89C2051");
}

// As in the file dialog: the first click focuses the entry, the second confirms it.
TEST_F(ProcessorTypeTest, ADoubleClickOnAnEntryConfirmsIt)
{
    // The focus starts on item 0, so the first click on row 3 has to move it before the second can
    // confirm.
    TheAppState().Link().Chip.Device = 0x51;
    AtTop<ProcessorTypeDialog>([](ProcessorTypeDialog& dialog) {
        const Rect r = dialog.ProcessorList->RowRect(3);
        for (int i = 0; i < 2; ++i) {
            Events().InjectMouse(1, r.AX + 4, r.AY + 4);
            Events().InjectMouse(0, r.AX + 4, r.AY + 4);
        }
    });
    ProcessorTypeCommand();
    EXPECT_EQ(TheAppState().Link().Chip.Device, 0x21) << "AT89C2051, the fourth entry";
    EXPECT_EQ(ProcessorLabel(), "     AT89C2051");
}

TEST_F(ProcessorTypeTest, ConfirmingTheSameTypeReplacesTheWindowAndSaves)
{
    TheAppState().Link().Chip.Device = 0x52;
    Root.Key(KbEnter);
    ProcessorTypeCommand();
    // Used for the null check alone. The second run replaces this window, so the pointer must not
    // be used after it.
    Window* first = ProcessorWindow();
    ASSERT_NE(first, nullptr);
    // The removal has to succeed, which shows that the first run saved. With the file gone, the
    // record read at the end can only come from the second run.
    ASSERT_TRUE(std::filesystem::remove(ConfigFileName));

    Root.Key(KbEnter);
    ProcessorTypeCommand();
    EXPECT_EQ(ProcessorLabel(), "     AT89C52");
    EXPECT_EQ(TheDesktop->WindowCount(), 1) << "the old window went";
    ASSERT_NE(ProcessorWindow(), nullptr);
    EXPECT_EQ(TheDesktop->Windows[0].get(), ProcessorWindow());
    EXPECT_EQ(StoredConfig().DeviceCode, 0x52);
}

TEST_F(ProcessorTypeTest, EscChangesNothing)
{
    TheAppState().Link().Chip.Device = -1;
    // The focus moves before Esc, so a list that selected on movement would be caught here.
    Root.Key(KbDown);
    Root.Key(KbEsc);
    ProcessorTypeCommand();
    EXPECT_EQ(TheAppState().Link().Chip.Device, -1);
    EXPECT_EQ(TheAppState().Link().Chip.Manufacturer, -1);
    EXPECT_EQ(ProcessorWindow(), nullptr);
    EXPECT_EQ(TheDesktop->WindowCount(), 0);
    EXPECT_FALSE(Exists(ConfigFileName));
}

TEST_F(ProcessorTypeTest, TheBufferWindowComesBackToTheFront)
{
    // The window shows this file, so it has to be there before ShowBufferWindow is called. One
    // line is enough.
    WriteFile("BUFFER.TMP", "0000  FF\r\n");
    TheAppState().ShowBufferWindow("B U F F E R");
    ListingWindow* buffer = BufferWindow();
    ASSERT_NE(buffer, nullptr);
    Root.Key(KbEnter);
    ProcessorTypeCommand();
    ASSERT_EQ(TheDesktop->WindowCount(), 2);
    // The processor window is new but goes to the back, and the buffer window, which was there
    // first, is on top again.
    EXPECT_EQ(TheDesktop->TopWindow(), buffer);
    EXPECT_EQ(TheDesktop->Windows[0].get(), ProcessorWindow());
}

// --- the preferences ----------------------------------------------------------------------

TEST_F(PreferencesTest, SixCheckBoxesWithTheirHints)
{
    const std::vector<std::string> captions = {
        "Keep processor selection  ", "Buffer always shown       ", "Set main menu on Alt      ",
        "Keep open file masks      ", "Mouse faster              ", "Check line at start-up    ",
    };
    // The queued steps write into this vector by reference. That works because PreferencesCommand
    // runs them all before the test function returns.
    std::vector<uint16_t> hints;
    AtTop<PreferencesDialog>([&](PreferencesDialog& dialog) {
        EXPECT_EQ(dialog.Title, "Preferences");
        EXPECT_EQ(dialog.Bounds.Width(), 279);
        EXPECT_EQ(dialog.Bounds.Height(), 194);
        EXPECT_EQ(dialog.HelpCtx, HcPreferences);
        const auto boxes = dialog.Boxes();
        for (int k = 0; k < PreferencesDialog::BoxCount; ++k) {
            EXPECT_EQ(boxes[k]->Caption, captions[k]);
            // Eight pixels a character and 40 more: each caption is padded to 26 characters, so
            // every box is 248 wide. They stand 22 apart and are 16 high; box 2 runs from 74 to
            // 90.
            const int width = 8 * static_cast<int>(captions[k].size()) + 40;
            EXPECT_EQ(Relative(*boxes[k]), Rect(10, 30 + 22 * k, 10 + width, 46 + 22 * k)) << k;
        }
        EXPECT_EQ(dialog.Current, dialog.KeepProcessorBox) << "the first box has the focus";
        Snapshot("preferences");
    });
    // Tab walks the boxes top to bottom, then the OK button, which has the dialog's.
    for (int k = 0; k <= PreferencesDialog::BoxCount; ++k) {
        AtTop<PreferencesDialog>([&](PreferencesDialog& dialog) { hints.push_back(dialog.GetHelpCtx()); });
        Root.Key(KbTab);
    }
    Root.Key(KbEsc);
    PreferencesCommand();
    EXPECT_EQ(hints, (std::vector<uint16_t>{10051, 10052, 10053, 10054, 10055, 10056, 10050}));
}

TEST_F(PreferencesTest, TheBoxesShowTheConfiguration)
{
    // The second pattern is the opposite of the first, so each box is seen both ticked and clear.
    // Neighbours differ as well, which exposes two adjacent boxes that are swapped.
    const bool patterns[][6] = {
        {true, false, true, false, true, false},
        {false, true, false, true, false, true},
    };
    for (const auto& pattern : patterns) {
        Config.KeepProcessor = pattern[0];
        Config.BufferAlwaysShown = pattern[1];
        Config.MenuOnAlt = pattern[2];
        Config.KeepMasks = pattern[3];
        Config.MouseFaster = pattern[4];
        Config.CheckLine = pattern[5];
        std::vector<bool> shown;
        AtTop<PreferencesDialog>([&](PreferencesDialog& dialog) {
            for (CheckBox* box : dialog.Boxes())
                shown.push_back(box->Checked);
        });
        // Each round opens a new dialog, so the boxes have to be filled from Config at that
        // moment. Esc leaves the pattern as it was set.
        Root.Key(KbEsc);
        PreferencesCommand();
        EXPECT_EQ(shown, std::vector<bool>(pattern, pattern + 6));
    }
}

TEST_F(PreferencesTest, OKStoresEveryBoxAndSaves)
{
    // The start values are the opposite of those expected at the end, so every box has to pass its
    // change on to its own field.
    Config.KeepProcessor = true;
    Config.BufferAlwaysShown = true;
    Config.MenuOnAlt = false;
    Config.KeepMasks = true;
    Config.MouseFaster = true;
    Config.CheckLine = false;
    // Space toggles the focused box; Tab moves on.
    for (int k = 0; k < PreferencesDialog::BoxCount; ++k) {
        Root.Key(' ');
        // After the sixth Tab the focus has left the boxes and is on the OK button.
        Root.Key(KbTab);
    }
    Root.Key(KbEnter);
    PreferencesCommand();
    EXPECT_FALSE(Config.KeepProcessor);
    EXPECT_FALSE(Config.BufferAlwaysShown);
    EXPECT_TRUE(Config.MenuOnAlt);
    EXPECT_FALSE(Config.KeepMasks);
    EXPECT_FALSE(Config.MouseFaster);
    EXPECT_TRUE(Config.CheckLine);
    // The whole record is compared, so a field that is set in memory but not written would show.
    EXPECT_EQ(StoredConfig(), Config);
    // The vector holds one entry for each call of the menu switch: it was called once, with the
    // new setting.
    EXPECT_EQ(MenuOnAlt, std::vector<bool>{true}) << "the menu switch follows at once";
    EXPECT_EQ(MouseDivisor, 8);
}

TEST_F(PreferencesTest, MouseFasterActsAtOnceAndCentresThePointer)
{
    Config.MouseFaster = false;
    // Away from the centre, so that the move checked below can be seen.
    Events().SetPointerPosition(5, 7);
    Root.Key('f'); // the hot letter of "Mouse faster"
    Root.Key(KbEnter);
    PreferencesCommand();
    EXPECT_TRUE(Config.MouseFaster);
    EXPECT_EQ(MouseDivisor, 4);
    int horizontal = 0;
    int vertical = 0;
    // Filled in through the two arguments. The smaller horizontal figure means that less mouse
    // travel is needed for the same distance; the vertical one stays at 8.
    Events().GetMickeys(horizontal, vertical);
    EXPECT_EQ(horizontal, 4) << "twice as fast as 8";
    EXPECT_EQ(vertical, 8);
    // The centre of a 640 by 480 screen, rounded down: 639 / 2 = 319 and 479 / 2 = 239.
    EXPECT_EQ(Events().MouseX(), 319);
    EXPECT_EQ(Events().MouseY(), 239);
    // OK calls the menu switch even though its box was not touched, with the value it already had.
    EXPECT_EQ(MenuOnAlt, std::vector<bool>{false});
}

TEST_F(PreferencesTest, EscChangesNothing)
{
    // A copy taken before the script, to compare the whole record with afterwards.
    const ConfigRecord before = Config;
    Events().SetPointerPosition(5, 7);
    // Two hot letters change boxes before Esc, so there is something to discard.
    Root.Key('f');
    Root.Key('a');
    Root.Key(KbEsc);
    PreferencesCommand();
    EXPECT_EQ(Config, before);
    EXPECT_FALSE(Exists(ConfigFileName));
    EXPECT_EQ(Events().MouseX(), 5) << "the pointer stays";
    // Empty means that the switch was not called at all, unlike after OK, where it is called even
    // with an unchanged value.
    EXPECT_TRUE(MenuOnAlt.empty());
    EXPECT_EQ(MouseDivisor, 8);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
