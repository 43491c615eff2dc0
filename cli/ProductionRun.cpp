// The run of vel52-cli over its ports.
#include "cli/ProductionRun.h"

#include "cli/OperationSequence.h"
#include "cli/SharedRun.h"
#include "cli/TaggedLines.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// One port of a gang: its lines, its user interface, and how it ended.
struct PortRun {
    PortRun(std::ostream& messages, std::ostream& results, std::mutex& lines, const std::string& tag, TerminalIo io, bool quiet)
        : MessageLines(messages, lines, "[" + tag + "] "), ResultLines(results, lines, "[" + tag + "] "),
          Messages(&MessageLines), Results(&ResultLines), Ui(Plain(io, Messages), quiet), Tag(tag)
    {
    }

    // Several ports share the terminal: plain lines, no bars, no questions.
    static TerminalIo Plain(TerminalIo io, std::ostream& messages)
    {
        io.Messages = &messages;
        io.MessagesOnTerminal = false;
        io.CanAsk = false;
        return io;
    }

    TaggedLines MessageLines;
    TaggedLines ResultLines;
    std::ostream Messages;
    std::ostream Results;
    TerminalUserInterface Ui;
    std::string Tag;
    ExitCode Code = ExitCode::Success;
    ChipTally Tally;
};

} // namespace

ProductionRun::ProductionRun(const CliOptions& options, TerminalUserInterface& ui, TerminalIo io, std::ostream& results)
    : options_(options), ui_(ui), io_(std::move(io)), results_(results)
{
}

std::vector<std::string> ProductionRun::PortTags(const std::vector<std::string>& ports)
{
    std::vector<std::string> tags;
    for (size_t i = 0; i < ports.size(); ++i) {
        bool repeated = std::count(ports.begin(), ports.end(), ports[i]) > 1;
        tags.push_back(repeated ? ports[i] + "#" + std::to_string(i + 1) : ports[i]);
    }
    return tags;
}

bool ProductionRun::ChooseWait(ProductionLoop::Wait& wait, size_t ports)
{
    using Wait = ProductionLoop::Wait;
    if (!options_.Repeat)
        wait = Wait::Once;
    else if (options_.AutoDetect)
        wait = Wait::AutoDetect;
    else if (ports == 1 && ui_.CanAsk())
        wait = Wait::Prompt;
    else if (options_.Count)
        wait = Wait::None;
    else {
        ui_.Error(ports == 1 ? "--repeat asks for the next chip on a terminal: without one, --auto-detect or --count N is needed"
                             : "--repeat with several ports needs --auto-detect (or --count N): one terminal cannot ask for every port");
        return false;
    }
    return true;
}

ExitCode ProductionRun::Run()
{
    SharedRun shared(options_);
    ExitCode code = shared.Prepare(ui_, results_);
    if (code != ExitCode::Success)
        return code;
    size_t ports = std::max<size_t>(1, options_.Ports.size());
    ProductionLoop::Wait wait = ProductionLoop::Wait::Once;
    if (!ChooseWait(wait, ports))
        return ExitCode::Usage;
    return ports == 1 ? Single(shared, wait) : Gang(shared, wait);
}

ExitCode ProductionRun::Single(SharedRun& shared, ProductionLoop::Wait wait)
{
    OperationSequence sequence(shared, ui_, results_, options_.Port);
    ExitCode code = sequence.OpenLine();
    if (code != ExitCode::Success)
        return code;
    ProductionLoop loop(shared, sequence, ui_, options_.Port.empty() ? sequence.PortShown() : options_.Port, wait);
    code = loop.Run();
    sequence.CloseLine();
    if (wait != ProductionLoop::Wait::Once)
        ui_.Note("Summary: " + loop.Tally().Summary());
    return code;
}

ExitCode ProductionRun::Gang(SharedRun& shared, ProductionLoop::Wait wait)
{
    std::vector<std::string> tags = PortTags(options_.Ports);
    std::mutex lines;
    std::vector<std::unique_ptr<PortRun>> runs;
    for (const std::string& tag : tags)
        runs.push_back(std::make_unique<PortRun>(*io_.Messages, results_, lines, tag, io_, options_.Quiet));
    {
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < runs.size(); ++i) {
            threads.emplace_back([&, i] {
                PortRun& run = *runs[i];
                OperationSequence sequence(shared, run.Ui, run.Results, options_.Ports[i], static_cast<int>(i + 1));
                run.Code = sequence.OpenLine();
                if (run.Code != ExitCode::Success)
                    return;
                ProductionLoop loop(shared, sequence, run.Ui, run.Tag, wait);
                run.Code = loop.Run();
                sequence.CloseLine();
                run.Tally = loop.Tally();
            });
        }
    } // every port done
    ExitCode first = ExitCode::Success;
    for (const std::unique_ptr<PortRun>& run : runs) {
        std::string line = run->Code == ExitCode::Success ? "passed" : "FAILED (" + ProductionLoop::Reason(run->Code) +
            ", exit code " + std::to_string(ExitStatus(run->Code)) + ")";
        if (run->Tally.Chips > 0 && wait != ProductionLoop::Wait::Once)
            line += "; " + run->Tally.Summary();
        ui_.Note("Summary " + run->Tag + ": " + line);
        if (first == ExitCode::Success)
            first = run->Code;
    }
    return first;
}
