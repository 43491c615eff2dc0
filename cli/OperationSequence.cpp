// The run of vel52-cli.
#include "cli/OperationSequence.h"

#include "cli/TerminalUserInterface.h"
#include "buffer/DumpFile.h"
#include "link/ChipOperations.h"
#include "link/LinkContext.h"
#include "link/Processor.h"
#include "link/Protocol.h"
#include "platform/Kamenicky.h"
#include "platform/Utility.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr int CliPort = 1; // the line layer's port number; the device is ours to choose

std::vector<std::string> CrLfLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The lock selection as the lock-bit dialog numbers it: the steps 1 .. index + 1
// are sent. The 1051/2051 group has two lock bits, so "all" is its second choice.
int LockIndex(LockChoice choice, bool group51)
{
    switch (choice) {
    case LockChoice::Bit1: return 0;
    case LockChoice::Bits12: return 1;
    case LockChoice::All: return group51 ? 2 : 1;
    case LockChoice::None: break;
    }
    return -1;
}

} // namespace

OperationSequence::OperationSequence(const CliOptions& options, TerminalUserInterface& ui, std::ostream& results)
    : options_(options), ui_(ui), results_(results), link_(chipBuffer_, &ui)
{
    // -e and -w have asked for the erase already.
    ui_.PreAnswer(LinkText::EraseQuestion, CmYes);
    if (options_.Yes)
        ui_.PreAnswer(LinkText::CannotVerifyType, CmYes, "--yes");
    else
        ui_.SetHint(LinkText::CannotVerifyType, "--yes goes on anyway");
    ui_.SetDetail([this](int number) { return Detail(number); });
}

OperationSequence::~OperationSequence()
{
    CloseLine();
    ui_.SetDetail(nullptr);
}

ExitCode OperationSequence::Run()
{
    ExitCode code = Prepare();
    if (code != ExitCode::Success)
        return code;
    code = OpenLine();
    if (code == ExitCode::Success)
        code = Operations();
    CloseLine();
    return code;
}

// --- before the programmer ---------------------------------------------------------------------

ExitCode OperationSequence::Prepare()
{
    chip_ = FindProcessorType(options_.Chip);
    link_.Chip.Select(*chip_);
    int address = options_.Address.value_or(0);
    if (!options_.WriteFile.empty()) {
        writeFile_ = ImageFile(options_.WriteFile, options_.Format, ImageFile::Use::Load);
        ExitCode code = writeFile_.Load(ui_, address, link_.Chip.FlashSize(), chip_->Name, writeImage_);
        if (code != ExitCode::Success)
            return code;
    }
    if (!options_.VerifyFile.empty()) {
        verifyFile_ = ImageFile(options_.VerifyFile, options_.Format, ImageFile::Use::Load);
        ExitCode code = verifyFile_.Load(ui_, address, link_.Chip.FlashSize(), chip_->Name, verifyImage_);
        if (code != ExitCode::Success)
            return code;
    }
    if (!options_.ReadFile.empty()) {
        readFile_ = ImageFile(options_.ReadFile, options_.Format, ImageFile::Use::Save);
        ExitCode code = readFile_.CheckWritable(ui_);
        if (code != ExitCode::Success)
            return code;
    }
    chipBuffer_.fill(0xFF);
    return ExitCode::Success;
}

ExitCode OperationSequence::OpenLine()
{
    port_ = PortChoice::From(options_.Port);
    lines_ = std::make_shared<RecordedLines>();
    link_.Line.Driver().SetDeviceOpener([this](int) {
        SerialOpenResult opened = port_.Open(chip_->Name);
        if (opened.Device)
            opened.Device = std::make_unique<LineRecorder>(std::move(opened.Device), lines_);
        return opened;
    });
    link_.Port = CliPort;
    link_.Line.SetInterruptSource([this] { return ui_.InterruptCount(); });
    // A line lost in the middle of a run ends it: opened again it could be
    // another programmer, or a new simulator with a chip of its own.
    link_.ReopenPort = false;
    if (!link_.Line.Open(CliPort)) {
        DescribeOpenFailure();
        return ExitCode::NoCommunication;
    }
    lineOpen_ = true;
    ui_.SetHint(LinkText::NoCommunication, "no answer on " + port_.Shown());
    ui_.SetHint(LinkText::NoCommunicationBlock, "no answer on " + port_.Shown());
    if (options_.Verifies()) {
        std::string error;
        if (!work_.Enter(error)) {
            ui_.Error("no working directory for the comparison: " + error);
            return ExitCode::File;
        }
    }
    return ExitCode::Success;
}

void OperationSequence::DescribeOpenFailure()
{
    SerialOpenStatus status = link_.Line.LastOpenStatus(CliPort);
    std::string text = std::string("cannot open ") + port_.Shown() + ": " + SerialOpenErrorText(status.Error);
    if (!status.Detail.empty())
        text += " (" + status.Detail + ")";
    switch (status.Error) {
    case SerialOpenError::PermissionDenied:
        text += "\nSerial devices belong to the group dialout: join it with\n"
                "  sudo usermod -aG dialout $USER\nand log in again.";
        break;
    case SerialOpenError::Busy:
        text += "\nAnother program is using the port: end it and try again.";
        break;
    case SerialOpenError::NoSuchDevice:
    case SerialOpenError::NotATerminal:
        text += "\nvel52-cli --list-ports lists the serial devices of this machine.";
        break;
    case SerialOpenError::SimulatorMissing:
        text += "\nVEL52_SIM names the simulator program when it is not beside vel52-cli.";
        break;
    default:
        break;
    }
    ui_.Error(text);
}

void OperationSequence::CloseLine()
{
    if (lineOpen_)
        link_.Line.Close(CliPort);
    lineOpen_ = false;
    link_.Line.CloseAll();
}

// --- the operations ----------------------------------------------------------------------------

ExitCode OperationSequence::Operations()
{
    using Operation = ExitCode (OperationSequence::*)();
    struct Planned {
        bool Wanted;
        Operation Run;
    };
    const Planned plan[] = {
        {options_.Identify, &OperationSequence::IdentifyChip},
        {options_.Erase, &OperationSequence::EraseChip},
        {options_.BlankCheck, &OperationSequence::BlankCheckChip},
        {!options_.WriteFile.empty(), &OperationSequence::WriteChip},
        {!options_.VerifyFile.empty(), &OperationSequence::VerifyChip},
        {!options_.ReadFile.empty(), &OperationSequence::ReadChip},
        {options_.Lock != LockChoice::None, &OperationSequence::LockChip},
    };
    for (const Planned& step : plan) {
        if (!step.Wanted)
            continue;
        // Ctrl-C between two operations: the one before has ended in order.
        if (ui_.Interrupted())
            return ExitCode::Interrupted;
        ExitCode code = (this->*step.Run)();
        if (code != ExitCode::Success)
            return code;
    }
    return ExitCode::Success;
}

ExitCode OperationSequence::Step(const std::function<bool()>& call, ExitCode fallback)
{
    ui_.BeginStep();
    return Conclude(call(), fallback);
}

ExitCode OperationSequence::Conclude(bool success, ExitCode fallback, Silence silence)
{
    ui_.EndStep(success);
    if (success)
        return ExitCode::Success;
    if (ui_.Interrupted())
        return ExitCode::Interrupted;
    if (!ui_.StepShowedAnything() && silence == Silence::Unexplained)
        return ReportUnexplainedReply();
    return ui_.StepFailure().value_or(fallback);
}

// The operations end silently on a reply they do not understand (a signature
// without "S", an erase reply without "O"): the user is told what came back.
ExitCode OperationSequence::ReportUnexplainedReply()
{
    std::string command = lines_ ? lines_->LastCommand() : std::string();
    std::string answer = lines_ ? lines_->LastAnswer() : std::string();
    std::string letters = command.substr(0, 2);
    std::string text = "the programmer's reply to " + (letters.empty() ? std::string("the command") : letters) +
        " is not understood: " + (answer.empty() ? std::string("nothing came back") : "\"" + KamenickyToUtf8(answer) + "\"");
    ui_.Error(text + " (on " + port_.Shown() + ")");
    return ExitCode::NoCommunication;
}

ExitCode OperationSequence::IdentifyChip()
{
    ExitCode code = Step([this] { return Identify(link_) > 0; }, ExitCode::NoCommunication);
    if (code != ExitCode::Success)
        return code;
    results_ << "Programmer: " << KamenickyToUtf8(lines_->LastReplyTo("OT")) << "\n"
             << "Signature:  " << SignatureText(lines_->LastReplyTo("OS")) << "\n"
             << std::flush;
    return ExitCode::Success;
}

ExitCode OperationSequence::EraseChip()
{
    ExitCode code = Step([this] { return EraseProcessor(link_, true); }, ExitCode::NoCommunication);
    erased_ = code == ExitCode::Success;
    return code;
}

ExitCode OperationSequence::BlankCheckChip()
{
    return Step([this] { return BlankCheck(link_, true); }, ExitCode::Mismatch);
}

ExitCode OperationSequence::WriteChip()
{
    if (!options_.NoErase && !erased_) {
        ExitCode code = EraseChip();
        if (code != ExitCode::Success)
            return code;
    }
    if (ui_.Interrupted())
        return ExitCode::Interrupted;
    chipBuffer_ = writeImage_;
    erased_ = false;
    verified_ = false;
    ExitCode code = Step([this] { return ProgramProcessor(link_); }, ExitCode::NoCommunication);
    if (code != ExitCode::Success || options_.NoVerify)
        return code;
    if (ui_.Interrupted())
        return ExitCode::Interrupted;
    return Compare(writeImage_, writeFile_);
}

ExitCode OperationSequence::VerifyChip() { return Compare(verifyImage_, verifyFile_); }

ExitCode OperationSequence::Compare(const BufferImage& image, const ImageFile& file)
{
    chipBuffer_ = image;
    uint16_t mark = ScanNotStarted;
    ui_.BeginStep();
    bool same = CompareWithBuffer(link_, true, mark);
    // Differences are listed after the step, not shown in it: silence is the result
    // once the comparison started.
    ExitCode code = Conclude(same, ExitCode::Mismatch, mark == 0 ? Silence::IsTheResult : Silence::Unexplained);
    verified_ = code == ExitCode::Success;
    // The differences found are worth seeing also when the comparison stopped.
    if (!verified_ && mark == 0)
        ListDifferences(file);
    return code;
}

void OperationSequence::ListDifferences(const ImageFile& file)
{
    std::ifstream in(link_.DifferenceFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines = CrLfLines(text.str());
    if (lines.size() <= 2)
        return; // the header and the rule only
    for (const std::string& line : lines)
        results_ << KamenickyToUtf8(line) << "\n";
    results_ << std::flush;
    size_t count = lines.size() - 2;
    ui_.Error("the chip differs from " + file.Shown + " in " + std::to_string(count) +
        (count == 1 ? " byte" : " bytes") + " (listed on standard output)");
}

ExitCode OperationSequence::ReadChip()
{
    BufferImage image;
    image.fill(0xFF);
    ExitCode code = Step([this, &image] { return ReadProcessor(link_, image); }, ExitCode::NoCommunication);
    if (code != ExitCode::Success)
        return code;
    return readFile_.Save(ui_, image, link_.Chip.FlashSize());
}

ExitCode OperationSequence::LockChip()
{
    // Never lock what has not been compared: a locked chip cannot be read back.
    if (!verified_) {
        ui_.Error("--lock is refused: the chip has not been verified in this run");
        return ExitCode::Mismatch;
    }
    int index = LockIndex(options_.Lock, link_.Chip.Group51());
    ui_.BeginStep();
    bool identified = Identify(link_) > 0;
    bool locked = identified && SetLockBits(link_, index);
    if (locked)
        ui_.MessageBox(ui_.Text(LinkText::LockBitsSet), MfInformationOK);
    else if (identified && !ui_.StepFailure())
        ui_.MessageBox(ui_.Text(LinkText::NoAnswer), MfWarningOK);
    return Conclude(locked, ExitCode::NoCommunication);
}

// --- what the programmer said ---------------------------------------------------------------------

//   OR pp aaaa ssss    the block command the programmer gave no good reply to
std::string OperationSequence::BlockDetail() const
{
    const std::string& command = lines_->LastCommand();
    if (command.size() < 8 || (command.rfind("OR", 0) != 0 && command.rfind("OW", 0) != 0))
        return {};
    std::string answer = lines_->LastAnswer();
    return "No valid reply to " + command.substr(0, 2) + " for the block at " + command.substr(4, 4) + "h" +
        (answer.empty() ? std::string(" (nothing came back).") : ", the last one damaged: \"" + KamenickyToUtf8(answer) + "\".");
}

//   IS 1E 51 FF    positions 3-4 manufacturer, 5-6 device, 7-8 the programming-voltage byte
std::string OperationSequence::SignatureText(const std::string& reply) const
{
    std::string manufacturer = ReplyField(reply, 3, 2);
    std::string device = ReplyField(reply, 5, 2);
    std::string voltage = ReplyField(reply, 7, 2);
    std::string text = manufacturer + " " + device + " " + voltage;
    const ProcessorType* type = FindProcessorType(HexToNumber(manufacturer), HexToNumber(device));
    text += std::string(" (") + (type ? type->Name : "an unknown chip");
    if (voltage == "05")
        text += ", programmed at 5 V";
    else if (voltage == "FF")
        text += ", programmed at 12 V";
    return text + ")";
}

std::string OperationSequence::Detail(int number) const
{
    // The two questions have one text: the command tells which it was.
    if ((number == LinkText::NoCommunicationBlock || number == LinkText::NoCommunication) && lines_)
        return BlockDetail();
    if (number != LinkText::CannotVerifyType || !lines_)
        return {};
    std::string reply = lines_->LastReplyTo("OS");
    if (reply.empty())
        return {};
    return "The chip's signature is " + SignatureText(reply) + "; the " + chip_->Name + "'s is 1E " +
        NumberToHex(chip_->DeviceCode, 2) + ".";
}
