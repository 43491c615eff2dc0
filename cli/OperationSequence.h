// One run of vel52-cli: the files checked and loaded, the line opened, the
// operations run in their fixed order (identify, erase, blank check, write with
// its verify, verify, read, lock) until one fails, the line closed. The result is
// the exit code of the first failure.
#pragma once

#include "cli/CliOptions.h"
#include "cli/ExitCode.h"
#include "cli/ImageFile.h"
#include "cli/LineRecorder.h"
#include "cli/PortChoice.h"
#include "cli/WorkDirectory.h"
#include "buffer/Buffer.h"
#include "link/LinkContext.h"

#include <functional>
#include <memory>
#include <ostream>

class TerminalUserInterface;
struct ProcessorType;

class OperationSequence {
public:
    // `results` takes the identification and the list of differences (standard
    // output); messages and progress go through the user interface.
    OperationSequence(const CliOptions& options, TerminalUserInterface& ui, std::ostream& results);
    ~OperationSequence();
    OperationSequence(const OperationSequence&) = delete;
    OperationSequence& operator=(const OperationSequence&) = delete;

    ExitCode Run();

private:
    ExitCode Prepare();
    ExitCode OpenLine();
    void CloseLine();
    ExitCode Operations();

    ExitCode IdentifyChip();
    ExitCode EraseChip();
    ExitCode BlankCheckChip();
    ExitCode WriteChip();
    ExitCode VerifyChip();
    ExitCode Compare(const BufferImage& image, const ImageFile& file);
    ExitCode ReadChip();
    ExitCode LockChip();

    // One call of a chip operation as a step: its messages say why it failed;
    // when they do not, `fallback` does.
    ExitCode Step(const std::function<bool()>& call, ExitCode fallback);
    // A step that failed without a word met a reply it did not understand, except
    // where the silence is the result (a comparison that found differences).
    enum class Silence : uint8_t { Unexplained, IsTheResult };
    ExitCode Conclude(bool success, ExitCode fallback, Silence silence = Silence::Unexplained);
    ExitCode ReportUnexplainedReply();
    void ListDifferences(const ImageFile& file);
    std::string SignatureText(const std::string& reply) const;
    std::string Detail(int number) const;
    std::string BlockDetail() const;
    void DescribeOpenFailure();

    const CliOptions& options_;
    TerminalUserInterface& ui_;
    std::ostream& results_;
    const ProcessorType* chip_ = nullptr;

    ImageFile writeFile_;
    ImageFile verifyFile_;
    ImageFile readFile_;
    BufferImage writeImage_{};
    BufferImage verifyImage_{};

    // The chip operations run on the buffer of this run, on a link of their own.
    BufferImage chipBuffer_{};
    LinkContext link_;
    PortChoice port_;
    std::shared_ptr<RecordedLines> lines_;
    bool lineOpen_ = false;
    WorkDirectory work_;

    bool erased_ = false;   // erased in this run, nothing programmed since
    bool verified_ = false; // the chip matched its file in this run
};
