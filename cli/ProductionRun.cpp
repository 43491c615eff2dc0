// The run of vel52-cli over its ports.
#include "cli/ProductionRun.h"

#include "cli/GangDisplay.h"
#include "cli/OperationSequence.h"
#include "cli/SharedRun.h"
#include "cli/TaggedLines.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// One port of a gang: its lines, its user interface, and how it ended. On a
// terminal the lines and the progress go to the gang's display; elsewhere the
// lines go out plain, tagged, one per event.
struct PortRun {
    // Used when no display is shown. Both kinds of line get the same mutex, because messages and
    // results of all ports may end up in the same terminal or file.
    PortRun(std::ostream& messages, std::ostream& results, std::mutex& lines, const std::string& tag, TerminalIo io,
            bool quiet)
        : MessageLines(messages, lines, "[" + tag + "] "), ResultLines(results, lines, "[" + tag + "] "),
          Messages(&MessageLines), Results(&ResultLines), Ui(Plain(io, Messages), quiet), Tag(tag)
    {
    }

    // Used when the gang's display is shown. The sinks keep a reference to the display, so it must
    // outlive this object. Both branches of the choice must have one type, hence the explicit Sink
    // around the lambda.
    PortRun(GangDisplay& display, size_t port, bool resultsShown, std::ostream& results, std::mutex& lines,
            const std::string& tag, TerminalIo io, bool quiet)
        : MessageLines([&display](const std::string& line) { display.Message(line); }, "[" + tag + "] "),
          ResultLines(resultsShown ? TaggedLines::Sink([&display](const std::string& line) { display.Result(line); })
                                   : PlainSink(results, lines),
                      "[" + tag + "] "),
          Messages(&MessageLines), Results(&ResultLines), Ui(Shown(Plain(io, Messages), display, port), quiet), Tag(tag)
    {
    }

    // Several ports share the terminal: plain lines, no bars, no questions.
    static TerminalIo Plain(TerminalIo io, std::ostream& messages)
    {
        // io is a copy, so the caller's terminal settings stay as they were for the other ports.
        io.Messages = &messages;
        io.MessagesOnTerminal = false;
        io.CanAsk = false;
        return io;
    }

    static TerminalIo Shown(TerminalIo io, GangDisplay& display, size_t port)
    {
        // The callback runs long after this function has returned, so port is captured by value;
        // the display is captured by reference and lives in Gang.
        io.Progress = [&display, port](const std::string& operation, int percent) {
            display.Progress(port, operation, percent);
        };
        io.ChipDone = [&display, port](const std::string& outcome) { display.ChipDone(port, outcome); };
        return io;
    }

    // Results to a stream that is no terminal (a pipe, a file) stay plain lines.
    static TaggedLines::Sink PlainSink(std::ostream& target, std::mutex& lines)
    {
        // The line, its newline and the flush happen under one lock, so ports cannot split each
        // other's lines and a reader of the pipe gets each line at once.
        return [&target, &lines](const std::string& line) {
            std::lock_guard<std::mutex> hold(lines);
            target << line << '\n' << std::flush;
        };
    }

    // Members are built in this order whatever the constructors list: the line buffers first, then
    // the streams writing into them, then the user interface that is handed Messages. Reordering
    // them would pass on objects not yet built.
    TaggedLines MessageLines;
    TaggedLines ResultLines;
    std::ostream Messages;
    std::ostream Results;
    TerminalUserInterface Ui;
    std::string Tag;
    ExitCode Code = ExitCode::Success;
    ChipTally Tally;
};

// Runs on the port's own thread and stores its outcome only in its own run, which Gang reads after
// the join. When the line does not open, Tally keeps its initial state.
void RunPort(SharedRun& shared, const std::string& port, int number, ProductionLoop::Wait wait, PortRun& run)
{
    OperationSequence sequence(shared, run.Ui, run.Results, port, number);
    // PortTags puts the suffix behind the port name, so cutting off the name's length leaves "#2"
    // of "sim#2" and nothing of a unique name. The min keeps substr from throwing if a tag were
    // shorter than its port.
    sequence.SetTraceSuffix(run.Tag.substr(std::min(port.size(), run.Tag.size()))); // "#2" of a repeated name
    run.Code = sequence.OpenLine();
    if (run.Code != ExitCode::Success)
        return;
    ProductionLoop loop(shared, sequence, run.Ui, run.Tag, wait);
    run.Code = loop.Run();
    // The line is closed whether or not the loop succeeded; the loop's code is already kept.
    sequence.CloseLine();
    run.Tally = loop.Tally();
}

std::string Outcome(ExitCode code)
{
    return code == ExitCode::Success
               ? "passed"
               : "FAILED (" + ProductionLoop::Reason(code) + ", exit code " + std::to_string(ExitStatus(code)) + ")";
}

} // namespace

ProductionRun::ProductionRun(const CliOptions& options, TerminalUserInterface& ui, TerminalIo io, std::ostream& results)
    : options_(options), ui_(ui), io_(std::move(io)), results_(results)
{
}

std::vector<std::string> ProductionRun::PortTags(const std::vector<std::string>& ports)
{
    std::vector<std::string> tags;
    for (size_t i = 0; i < ports.size(); ++i) {
        // The suffix is the place in the whole list, not a count of repeats: COM1, sim, sim
        // becomes COM1, sim#2, sim#3.
        bool repeated = std::count(ports.begin(), ports.end(), ports[i]) > 1;
        tags.push_back(repeated ? ports[i] + "#" + std::to_string(i + 1) : ports[i]);
    }
    return tags;
}

// The order of the tests decides. Without --repeat nothing else matters, auto-detection goes
// before the prompt, and one port that can ask prompts even when a count is given. On false, wait
// is left unchanged.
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
        ui_.Error(
            ports == 1
                ? "--repeat asks for the next chip on a terminal: without one, --auto-detect or --count N is needed"
                : "--repeat with several ports needs --auto-detect (or --count N): one terminal cannot ask for every "
                  "port");
        return false;
    }
    return true;
}

ExitCode ProductionRun::Run()
{
    SharedRun shared(options_);
    // Preparation is done once, before any port is opened or thread started, so its failure ends
    // the run with no chip touched.
    ExitCode code = shared.Prepare(ui_, results_);
    if (code != ExitCode::Success)
        return code;
    // An empty port list counts as one port and goes to Single, so Gang has at least two.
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
    // With no port named, the sequence is asked for the name, after the line has been opened.
    ProductionLoop loop(shared, sequence, ui_, options_.Port.empty() ? sequence.PortShown() : options_.Port, wait);
    code = loop.Run();
    sequence.CloseLine();
    if (wait != ProductionLoop::Wait::Once)
        ui_.Note("Summary: " + loop.Tally().Summary());
    return code;
}

// A display of one line per port when standard error is a terminal and nothing
// else writes there meanwhile (--verbose mirrors the serial trace; --quiet
// shows no progress).
bool ProductionRun::ShowsGang() const
{
    return io_.MessagesOnTerminal && !options_.Quiet && !options_.Verbose;
}

ExitCode ProductionRun::Gang(SharedRun& shared, ProductionLoop::Wait wait)
{
    std::vector<std::string> tags = PortTags(options_.Ports);
    // The mutex and the display are declared before the runs, whose sinks refer to them, and so
    // are destroyed after them.
    std::mutex lines;
    std::optional<GangDisplay> display; // outlives the ports' lines
    if (ShowsGang())
        display.emplace(*io_.Messages, results_, tags, io_.Width);
    // Each run is held by pointer because its streams point at its own buffers: it must not move
    // when the vector grows.
    std::vector<std::unique_ptr<PortRun>> runs;
    for (size_t i = 0; i < tags.size(); ++i) {
        if (display)
            runs.push_back(std::make_unique<PortRun>(*display, i, io_.ResultsOnTerminal, results_, lines, tags[i], io_,
                                                     options_.Quiet));
        else
            runs.push_back(std::make_unique<PortRun>(*io_.Messages, results_, lines, tags[i], io_, options_.Quiet));
    }
    {
        // A jthread joins in its destructor, so leaving this block waits for every port. After
        // that, codes and tallies can be read without a lock.
        std::vector<std::jthread> threads;
        // i is copied because the loop goes on counting while the thread runs; everything else is
        // shared by reference and outlives the join.
        for (size_t i = 0; i < runs.size(); ++i)
            threads.emplace_back([&, i] {
                PortRun& run = *runs[i];
                RunPort(shared, options_.Ports[i], static_cast<int>(i + 1), wait, run);
                if (display)
                    display->Finish(i, Outcome(run.Code));
            });
    } // every port done
    ExitCode first = ExitCode::Success;
    // Goes in port order, not in order of finishing: if ports 2 and 3 fail, port 2's code is
    // returned even when port 3 failed earlier.
    for (const std::unique_ptr<PortRun>& run : runs) {
        std::string line = Outcome(run->Code);
        // A port that did no chip, such as one whose line did not open, shows its outcome alone.
        if (run->Tally.Chips > 0 && wait != ProductionLoop::Wait::Once)
            line += "; " + run->Tally.Summary();
        line = "Summary " + run->Tag + ": " + line;
        if (display)
            display->Message(line);
        else
            ui_.Note(line);
        if (first == ExitCode::Success)
            first = run->Code;
    }
    return first;
}
