// The run of vel52-cli.
#include "cli/OperationSequence.h"

#include "buffer/DumpFile.h"
#include "cli/ImageChecksum.h"
#include "cli/ImageExtent.h"
#include "cli/SerialNumberFile.h"
#include "cli/SharedRun.h"
#include "cli/TerminalUserInterface.h"
#include "link/BlockReply.h"
#include "link/ChipOperations.h"
#include "link/LinkContext.h"
#include "link/Processor.h"
#include "link/Protocol.h"
#include "platform/DeviceAccess.h"
#include "platform/Kamenicky.h"
#include "platform/Utility.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Exactly `digits` hex digits, capital or small.
bool IsHex(const std::string& text, size_t digits)
{
    return text.size() == digits && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

// What opens a device closed to this user: the group to join, a new login, or
// no group at all (a device open to its owner alone).
std::string PermissionAdvice(const std::string& path)
{
    DeviceAccess access = DeviceAccess::Of(path);
    const std::string& group = access.Group();
    switch (access.What()) {
    case DeviceAccess::Remedy::JoinGroup:
        return path + " belongs to the group " + group + ": join it with\n  sudo usermod -aG " + group +
               " $USER\nand log in again.";
    case DeviceAccess::Remedy::LogInAgain:
        return "You are in the group " + group + " of " + path +
               ", but this login began before you joined it:\nlog out and in again (or start a shell with: newgrp " +
               group + ").";
    case DeviceAccess::Remedy::NoGroupHelps: break;
    }
    std::string owner = access.Owner().empty() ? "its owner" : access.Owner();
    return path + " opens for " + owner +
           " alone: no group helps. A udev rule can give it to a group\n"
           "(for example: SUBSYSTEM==\"tty\", GROUP=\"dialout\", MODE=\"0660\"), or run as " +
           owner + ".";
}

// Text after the last CR LF is dropped: "a\r\nb" gives the one line "a".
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
    // No lock step at all. Operations skips LockChip for this choice, so the value does not reach
    // SetLockBits.
    return -1;
}

// How an operation ended, in the words of the production log.
std::string ResultWord(ExitCode code, const char* operation)
{
    switch (code) {
    case ExitCode::Success: return "ok";
    case ExitCode::Usage: return "refused";
    case ExitCode::File: return "file error";
    case ExitCode::NoCommunication: return "no answer";
    case ExitCode::WrongProgrammer: return "wrong programmer or chip";
    // Mismatch is also the fallback of the blank check, where it means that the chip holds data,
    // so the operation's name picks the word.
    case ExitCode::Mismatch: return std::string(operation) == "blank-check" ? "not blank" : "differences";
    case ExitCode::ProgrammerError: return "programmer error";
    case ExitCode::Interrupted: return "interrupted";
    }
    return "failed";
}

} // namespace

OperationSequence::OperationSequence(SharedRun& shared, TerminalUserInterface& ui, std::ostream& results,
                                     const std::string& port, int portNumber)
    : shared_(shared), options_(shared.Options()), ui_(ui), results_(results), chip_(&shared.Chip()), portOption_(port),
      portNumber_(portNumber), link_(chipBuffer_, &ui)
{
    link_.Chip.Select(*chip_);
    // --yes goes on with another chip, never with none: a socket that reads FF FF FF
    // would take a write of anything and read back blank.
    link_.RefuseEmptySocket = true;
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
    // The handler set in the constructor captured this object, and the user interface lives on
    // after it, so the handler has to go.
    ui_.SetDetail(nullptr);
}

// --- the line ------------------------------------------------------------------------------

ExitCode OperationSequence::OpenLine()
{
    // The serial number file is first read at the first chip's reservation: a
    // name that cannot be it (a named pipe, a device) is refused before the
    // programmer is asked anything.
    std::string error;
    if (!options_.SerialFile.empty() && !SerialNumberFile::Check(options_.SerialFile, error)) {
        ui_.Error(error);
        return ExitCode::File;
    }
    port_ = PortChoice::From(portOption_, portNumber_);
    link_.Line.SetPortName(port_.TraceName() + traceSuffix_);
    lines_ = std::make_shared<RecordedLines>();
    link_.Line.SetInterruptSource([this] { return ui_.InterruptCount(); });
    // A line lost in the middle of a run ends it: opened again it could be
    // another programmer, or a new simulator with a chip of its own.
    link_.ReopenPort = false;
    SerialOpenResult opened = port_.Open(chip_->Name);
    if (opened.Device)
        opened.Device = std::make_unique<LineRecorder>(std::move(opened.Device), lines_);
    if (!link_.Line.Open(std::move(opened))) {
        DescribeOpenFailure();
        return ExitCode::NoCommunication;
    }
    ui_.SetHint(LinkText::NoCommunication, "no answer on " + port_.Shown());
    ui_.SetHint(LinkText::NoCommunicationBlock, "no answer on " + port_.Shown());
    if (options_.Verifies()) {
        if (!work_.Create(error)) {
            ui_.Error("no private directory for the comparison: " + error);
            return ExitCode::File;
        }
        link_.DifferenceFile = work_.DifferenceFile();
    }
    return ExitCode::Success;
}

void OperationSequence::DescribeOpenFailure()
{
    SerialOpenStatus status = link_.Line.LastOpenStatus();
    std::string text = std::string("cannot open ") + port_.Shown() + ": " + SerialOpenErrorText(status.Error);
    if (!status.Detail.empty())
        text += " (" + status.Detail + ")";
    switch (status.Error) {
    case SerialOpenError::PermissionDenied: text += "\n" + PermissionAdvice(port_.Path()); break;
    case SerialOpenError::Busy: text += "\nAnother program is using the port: end it and try again."; break;
    case SerialOpenError::NoSuchDevice:
    case SerialOpenError::NotATerminal:
        text += "\nvel52-cli --list-ports lists the serial devices of this machine.";
        break;
    case SerialOpenError::SimulatorMissing:
        text += "\nVEL52_SIM names the simulator program when it is not beside vel52-cli.";
        break;
    default: break;
    }
    ui_.Error(text);
}

void OperationSequence::CloseLine()
{
    link_.Line.Close();
}

// --- the operations ----------------------------------------------------------------------------

ExitCode OperationSequence::Chip(ChipRecord& record)
{
    record_ = &record;
    chipBuffer_.fill(0xFF);
    erased_ = false;
    verified_ = false;
    link_.BlockLimit.reset();
    link_.BlankFrom.reset();
    if (lines_)
        lines_->Forget();
    ExitCode code = Operations();
    std::string signature = lines_ ? lines_->LastReplyTo("OS") : std::string();
    if (ReplyAt(signature, 2) == 'S')
        record.Signature = ReplyField(signature, 3, 6);
    record.ExitCode = ExitStatus(code);
    record_ = nullptr;
    return code;
}

ExitCode OperationSequence::Operations()
{
    using Operation = ExitCode (OperationSequence::*)();
    struct Planned {
        bool Wanted;
        const char* Name; // in the log; none for the identification
        Operation Run;
    };
    // The order of the rows is the order of the run. The lock comes last because it needs the
    // verified_ set by a comparison before it, and because a locked chip can no longer be read.
    const Planned plan[] = {
        {options_.Identify, nullptr, &OperationSequence::IdentifyChip},
        {options_.Erase, "erase", &OperationSequence::EraseChip},
        {options_.BlankCheck, "blank-check", &OperationSequence::BlankCheckChip},
        {!options_.WriteFile.empty(), "write", &OperationSequence::WriteChip},
        {!options_.VerifyFile.empty(), "verify", &OperationSequence::VerifyChip},
        // -r shows the same checksums for what it read.
        {options_.Checksum && options_.ReadFile.empty(), "checksum", &OperationSequence::ChecksumChip},
        {!options_.ReadFile.empty(), "read", &OperationSequence::ReadChip},
        {options_.Lock != LockChoice::None, "lock", &OperationSequence::LockChip},
    };
    for (const Planned& step : plan) {
        if (!step.Wanted)
            continue;
        // Ctrl-C between two operations: the one before has ended in order.
        if (ui_.Interrupted())
            return ExitCode::Interrupted;
        // The identification has no name and so leaves no entry in the record's list of
        // operations.
        ExitCode code = step.Name ? Timed(step.Name, step.Run) : (this->*step.Run)();
        if (code != ExitCode::Success)
            return code;
    }
    return ExitCode::Success;
}

ExitCode OperationSequence::Timed(const char* name, ExitCode (OperationSequence::*operation)())
{
    // A steady clock, so that setting the system time during a run does not distort the duration.
    // Calls can nest: WriteChip times its erase from within its own timing, so the erase is
    // entered before the write and the write's time includes it.
    auto start = std::chrono::steady_clock::now();
    ExitCode code = (this->*operation)();
    if (record_) {
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        record_->Operations.push_back({name, ResultWord(code, name), took.count()});
    }
    return code;
}

ExitCode OperationSequence::Step(const std::function<bool()>& call, ExitCode fallback)
{
    // BeginStep here pairs with the EndStep in Conclude. WriteChip, BlankCheckChip and the others
    // come through here; Compare and LockChip make the pair themselves because they need more than
    // one call's result.
    ui_.BeginStep();
    return Conclude(call(), fallback);
}

ExitCode OperationSequence::Conclude(bool success, ExitCode fallback, Silence silence)
{
    ui_.EndStep(success);
    // Success is tested before the interruption: a step that finished in spite of Ctrl-C counts as
    // done, and Operations stops before the next one.
    if (success)
        return ExitCode::Success;
    if (ui_.Interrupted())
        return ExitCode::Interrupted;
    // A failure with nothing shown would leave the user without a reason, so the last reply is
    // quoted, unless the caller says that silence is the result.
    if (!ui_.StepShowedAnything() && silence == Silence::Unexplained)
        return ReportUnexplainedReply();
    // The failure noted during the step is more exact than the caller's fallback and goes first.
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
                       " is not understood: " +
                       (answer.empty() ? std::string("nothing came back") : "\"" + KamenickyToUtf8(answer) + "\"");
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
    // WriteChip relies on this twice: to leave out a second erase and to leave out the blank tail
    // of the image.
    erased_ = code == ExitCode::Success;
    return code;
}

ExitCode OperationSequence::BlankCheckChip()
{
    // The check can fail on a chip that simply holds data, hence Mismatch as the fallback where
    // the other steps take NoCommunication.
    return Step([this] { return BlankCheck(link_, true); }, ExitCode::Mismatch);
}

// The image this chip gets: with a serial number, a number reserved for it
// first (spent whatever happens to the chip) and written into a copy.
ExitCode OperationSequence::ChipImage()
{
    // A fresh copy for each chip: the shared image stays as loaded, and the previous chip's serial
    // number does not carry over.
    chipImage_ = shared_.WriteImage();
    if (!options_.Serial)
        return ExitCode::Success;
    uint64_t number = 0;
    std::string error;
    std::string bytes;
    if (!shared_.ReserveSerial(number, error)) {
        ui_.Error("--serial: " + error);
        return ExitCode::File;
    }
    // Noted before the number is placed in the image, so a number that is spent but then fails to
    // fit still shows in the record.
    if (record_)
        record_->SerialNumber = number;
    if (!shared_.SerialImage(number, chipImage_, bytes, error)) {
        ui_.Error("--serial: " + error);
        return ExitCode::File;
    }
    if (record_)
        record_->SerialText = bytes;
    return ExitCode::Success;
}

ExitCode OperationSequence::WriteChip()
{
    // Done before the erase, so that a serial number that cannot be had leaves the chip's contents
    // alone.
    ExitCode code = ChipImage();
    if (code != ExitCode::Success)
        return code;
    // An erase already done by -e counts; erasing again would only cost time and wear.
    if (!options_.NoErase && !erased_) {
        code = Timed("erase", &OperationSequence::EraseChip);
        if (code != ExitCode::Success)
            return code;
    }
    if (ui_.Interrupted())
        return ExitCode::Interrupted;
    // ProgramProcessor takes its data from the link's buffer. chipImage_ is kept apart, for
    // Compare to load again afterwards.
    chipBuffer_ = chipImage_;
    // Just erased, the blank tail already holds what the image has there.
    if (erased_)
        link_.BlockLimit = ImageExtent::BlocksToWrite(chipImage_, static_cast<size_t>(link_.Chip.FlashSize()));
    // Cleared before programming starts, so that a write that fails halfway leaves the chip
    // neither blank nor verified in the eyes of later steps.
    erased_ = false;
    verified_ = false;
    code = Step([this] { return ProgramProcessor(link_); }, ExitCode::NoCommunication);
    // The limit was for writing. Left in place, it would also shorten the comparison that follows.
    link_.BlockLimit.reset();
    // With NoVerify the write succeeds but verified_ stays false, so a lock is refused unless a
    // separate verify matches first.
    if (code != ExitCode::Success || options_.NoVerify)
        return code;
    if (ui_.Interrupted())
        return ExitCode::Interrupted;
    return Compare(chipImage_, shared_.WriteFile());
}

ExitCode OperationSequence::VerifyChip()
{
    return Compare(shared_.VerifyImage(), shared_.VerifyFile());
}

ExitCode OperationSequence::Compare(const BufferImage& image, const ImageFile& file)
{
    ExitCode code = CompareBlocks(image, file);
    if (code != ExitCode::Success || !options_.VerifyBlankRest)
        return code;
    size_t chipSize = static_cast<size_t>(link_.Chip.FlashSize());
    int imageBlocks = ImageExtent::BlocksToWrite(image, chipSize);
    if (imageBlocks >= ImageExtent::BlocksOfChip(chipSize))
        return code; // the image's blocks are the whole chip: nothing is left
    if (ui_.Interrupted())
        return ExitCode::Interrupted;
    link_.BlankFrom = imageBlocks;
    code = Timed("blank-check", &OperationSequence::BlankCheckRest);
    link_.BlankFrom.reset();
    verified_ = code == ExitCode::Success;
    return code;
}

// The rest of the chip past the image's blocks, which --verify=image left out:
// old bytes there are an erase that did not take.
ExitCode OperationSequence::BlankCheckRest()
{
    ui_.BeginStep();
    bool blank = BlankCheck(link_, false);
    ExitCode code = Conclude(blank, ExitCode::Mismatch);
    if (code == ExitCode::Mismatch) {
        auto from = static_cast<uint32_t>(*link_.BlankFrom * BlockBytes);
        ui_.Error("the chip is not blank past the image (from " + NumberToHex(from, 4) +
                  "h): its erase did not take there");
    }
    return code;
}

ExitCode OperationSequence::CompareBlocks(const BufferImage& image, const ImageFile& file)
{
    chipBuffer_ = image;
    if (options_.VerifyImageOnly)
        link_.BlockLimit = ImageExtent::BlocksToWrite(image, static_cast<size_t>(link_.Chip.FlashSize()));
    uint16_t mark = ScanNotStarted;
    ui_.BeginStep();
    bool same = CompareWithBuffer(link_, true, mark);
    link_.BlockLimit.reset();
    // Differences are listed after the step, not shown in it: silence is the result
    // once the comparison started.
    ExitCode code = Conclude(same, ExitCode::Mismatch, mark == 0 ? Silence::IsTheResult : Silence::Unexplained);
    verified_ = code == ExitCode::Success;
    // The differences found are worth seeing also when the comparison stopped.
    long differences = (!verified_ && mark == 0) ? ListDifferences(file) : 0;
    if (record_ && mark == 0)
        record_->Differences = (record_->Differences ? *record_->Differences : 0) + differences;
    return code;
}

long OperationSequence::ListDifferences(const ImageFile& file)
{
    std::ifstream in(link_.DifferenceFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines = CrLfLines(text.str());
    if (lines.size() <= 2)
        return 0; // the header and the rule only
    for (const std::string& line : lines)
        results_ << KamenickyToUtf8(line) << "\n";
    results_ << std::flush;
    size_t count = lines.size() - 2;
    ui_.Error("the chip differs from " + file.Shown + " in " + std::to_string(count) +
              (count == 1 ? " byte" : " bytes") + " (listed on standard output)");
    return static_cast<long>(count);
}

// The whole chip read into `image`, its checksums shown as those of an image.
ExitCode OperationSequence::ReadAndSum(BufferImage& image)
{
    image.fill(0xFF);
    ExitCode code = Step([this, &image] { return ReadProcessor(link_, image); }, ExitCode::NoCommunication);
    if (code != ExitCode::Success)
        return code;
    int size = link_.Chip.FlashSize();
    results_ << "Checksum:   " << ImageChecksum::Of(image, static_cast<size_t>(size)).Text() << " (the chip, " << size
             << " bytes)\n"
             << std::flush;
    return ExitCode::Success;
}

ExitCode OperationSequence::ReadChip()
{
    BufferImage image;
    ExitCode code = ReadAndSum(image);
    if (code != ExitCode::Success)
        return code;
    // A stop that came with the last block still means: leave no file behind.
    if (ui_.Interrupted())
        return ExitCode::Interrupted;
    return shared_.ReadFile().Save(ui_, image, link_.Chip.FlashSize());
}

ExitCode OperationSequence::ChecksumChip()
{
    BufferImage image;
    return ReadAndSum(image);
}

//   IS mm dd vv    the signature reply: manufacturer, device, voltage byte (hex)
OperationSequence::Socket OperationSequence::Look()
{
    std::string reply;
    if (!Exchange(link_, "OS" + link_.Chip.Param(), reply, LimitLineCheck))
        return Socket::NoAnswer;
    if (ReplyAt(reply, 2) != 'S' || !IsHex(ReplyField(reply, 3, 6), 6))
        return Socket::Unreadable;
    std::string code = ReplyField(reply, 3, 4);
    if (code == "FFFF")
        return Socket::Empty;
    bool same = HexToNumber(code.substr(0, 2)) == link_.Chip.Manufacturer &&
                HexToNumber(code.substr(2, 2)) == link_.Chip.Device;
    return same ? Socket::Expected : Socket::Other;
}

ExitCode OperationSequence::LockChip()
{
    // Never lock what has not been compared: a locked chip cannot be read back.
    if (!verified_) {
        ui_.Error("--lock is refused: the chip has not been verified in this run");
        return ExitCode::Mismatch;
    }
    int index = LockIndex(options_.Lock, link_.Chip.Group51());
    // Identification and locking form one step, so Conclude judges them together.
    ui_.BeginStep();
    // The chip is identified again right before the lock, which cannot be taken back by reading
    // and comparing later. If this fails, the && below keeps SetLockBits from being called.
    bool identified = Identify(link_) > 0;
    bool locked = identified && SetLockBits(link_, index);
    // A lock that failed without noting a reason gets the NoAnswer message; a failed
    // identification is left to Conclude.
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
           (answer.empty() ? std::string(" (nothing came back).")
                           : ", the last one damaged: \"" + KamenickyToUtf8(answer) + "\".");
}

//   IS 1E 51 FF    positions 3-4 manufacturer, 5-6 device, 7-8 the programming-voltage byte
std::string OperationSequence::SignatureText(const std::string& reply) const
{
    // "IS1E51FF" becomes "1E 51 FF", then in brackets the type's name, or "an unknown chip" when
    // the table has none, and "programmed at 12 V". Any voltage byte other than 05 and FF is shown
    // without a remark.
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

// Nothing (or nothing of the programmer's) came back to the identification.
std::string OperationSequence::WhatToCheck() const
{
    return "Nothing the programmer would say came back on " + port_.Shown() +
           ": check that the programmer is powered, that its cable is plugged in at both ends, and that this is "
           "its port (vel52-cli --list-ports lists the serial devices of this machine).";
}

std::string OperationSequence::Detail(int number) const
{
    if (number == CliText::NoChip)
        return std::string("The signature reads FF FF FF, as an empty socket does: put the ") + chip_->Name +
               " in (--yes does not go on without a chip).";
    if (!lines_)
        return {};
    // The two questions have one text: the command tells which it was.
    if (number == LinkText::NoCommunicationBlock || number == LinkText::NoCommunication) {
        std::string block = BlockDetail();
        return block.empty() ? WhatToCheck() : block;
    }
    if (number == LinkText::WrongVersion) {
        std::string reply = lines_->LastReplyTo("OT");
        return "The programmer answered \"" + KamenickyToUtf8(reply) +
               "\"; this program speaks with the firmware that answers \"IOVEL10\".";
    }
    if (number != LinkText::CannotVerifyType)
        return {};
    std::string reply = lines_->LastReplyTo("OS");
    if (reply.empty())
        return {};
    return "The chip's signature is " + SignatureText(reply) + "; the " + chip_->Name + "'s is 1E " +
           NumberToHex(chip_->DeviceCode, 2) + ".";
}
