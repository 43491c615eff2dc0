// The chips of one port of a vel52-cli run: the line opened once, then for each
// chip the operations in their fixed order (identify, erase, blank check, write
// with its verify, verify, checksum, read, lock) until one fails, each noted in
// the chip's record for the log; the line closed. A chip's result is the exit
// code of its first failure. Each port has a sequence (and a link context) of
// its own; the files come loaded from the run they share.
#pragma once

#include "buffer/Buffer.h"
#include "cli/CliOptions.h"
#include "cli/ExitCode.h"
#include "cli/ImageFile.h"
#include "cli/LineRecorder.h"
#include "cli/PortChoice.h"
#include "cli/ProductionLog.h"
#include "cli/WorkDirectory.h"
#include "link/LinkContext.h"

#include <functional>
#include <memory>
#include <ostream>

class SharedRun;
class TerminalUserInterface;
struct ProcessorType;

class OperationSequence {
public:
    // `results` takes the identification, the checksums and the list of
    // differences (standard output); messages and progress go through the user
    // interface. `port` is the -P value (empty: the configured port);
    // `portNumber` counts the ports of the run from 1.
    OperationSequence(SharedRun& shared, TerminalUserInterface& ui, std::ostream& results, const std::string& port,
                      int portNumber = 1);
    ~OperationSequence();
    OperationSequence(const OperationSequence&) = delete;
    OperationSequence& operator=(const OperationSequence&) = delete;

    // What the serial trace adds to the port's name: a gang's "#2" for the
    // second of two ports given alike.
    void SetTraceSuffix(std::string suffix) { traceSuffix_ = std::move(suffix); }
    ExitCode OpenLine();
    void CloseLine();
    // The operations on the chip in the socket; `record` gets their results.
    ExitCode Chip(ChipRecord& record);

    // What the socket holds, by one signature exchange that asks nothing:
    // Unreadable when a reply came but is no signature (damaged on the line).
    enum class Socket : uint8_t { Expected, Other, Empty, Unreadable, NoAnswer };
    Socket Look();
    const std::string& PortShown() const { return port_.Shown(); }

private:
    ExitCode Operations();
    ExitCode Timed(const char* name, ExitCode (OperationSequence::*operation)());

    ExitCode IdentifyChip();
    ExitCode EraseChip();
    ExitCode BlankCheckChip();
    ExitCode WriteChip();
    ExitCode VerifyChip();
    // The comparison of -w and -v: the blocks --verify=image chose (every
    // block without it), then with blank-rest a blank check of the rest.
    ExitCode Compare(const BufferImage& image, const ImageFile& file);
    ExitCode CompareBlocks(const BufferImage& image, const ImageFile& file);
    ExitCode BlankCheckRest();
    ExitCode ReadChip();
    ExitCode ChecksumChip();
    ExitCode ReadAndSum(BufferImage& image);
    ExitCode LockChip();
    ExitCode ChipImage();

    // One call of a chip operation as a step: its messages say why it failed;
    // when they do not, `fallback` does.
    ExitCode Step(const std::function<bool()>& call, ExitCode fallback);
    // A step that failed without a word met a reply it did not understand, except
    // where the silence is the result (a comparison that found differences).
    enum class Silence : uint8_t { Unexplained, IsTheResult };
    ExitCode Conclude(bool success, ExitCode fallback, Silence silence = Silence::Unexplained);
    ExitCode ReportUnexplainedReply();
    long ListDifferences(const ImageFile& file);
    std::string SignatureText(const std::string& reply) const;
    std::string WhatToCheck() const;
    std::string Detail(int number) const;
    std::string BlockDetail() const;
    void DescribeOpenFailure();

    SharedRun& shared_;
    const CliOptions& options_;
    TerminalUserInterface& ui_;
    std::ostream& results_;
    const ProcessorType* chip_ = nullptr;
    std::string portOption_;
    int portNumber_;
    std::string traceSuffix_;

    // What this chip gets: the image with its serial number, when it has one.
    BufferImage chipImage_{};
    ChipRecord* record_ = nullptr;

    // The chip operations run on the buffer of this run, on a link of their own.
    BufferImage chipBuffer_{};
    LinkContext link_;
    PortChoice port_;
    std::shared_ptr<RecordedLines> lines_;
    WorkDirectory work_;

    bool erased_ = false;   // erased in this run, nothing programmed since
    bool verified_ = false; // the chip matched its file in this run
};
