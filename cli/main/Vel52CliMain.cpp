// vel52-cli: the command-line programmer. Drives the programmer with the same
// link and buffer code as the program, for scripts, Makefiles and production
// benches; see CliUsageText() for what it does.
#include "cli/CliOptions.h"
#include "cli/ExitCode.h"
#include "cli/PortList.h"
#include "cli/ProductionRun.h"
#include "cli/ProgramTexts.h"
#include "cli/ReportRun.h"
#include "cli/Terminal.h"
#include "cli/TerminalUserInterface.h"
#include "link/SerialTrace.h"
#include "platform/Version.h"
#include "resfile/ResourceStore.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

uint64_t SteadyMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TerminalIo StandardStreams()
{
    TerminalIo io;
    io.Messages = &std::cerr;
    io.MessagesOnTerminal = Terminal::IsTerminal(stderr);
    io.Width = Terminal::Width(stderr);
    // A question goes to standard error: asked only when the user sees it there
    // (with `2>log` the run would wait on a prompt that went into the log).
    io.CanAsk = Terminal::IsTerminal(stdin) && io.MessagesOnTerminal;
    io.ReadAnswer = Terminal::ReadAnswer;
    io.InterruptCount = Terminal::InterruptCount;
    io.NowMs = SteadyMs;
    io.Text = [](int number) { return GetString(static_cast<uint32_t>(number)); };
    return io;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    CliOptions options;
    std::string error;
    if (!ParseCliOptions(arguments, options, error)) {
        std::cerr << "vel52-cli: " << error << "\nTry 'vel52-cli --help'.\n";
        return ExitStatus(ExitCode::Usage);
    }
    if (options.Help) {
        std::cout << CliUsageText();
        return ExitStatus(ExitCode::Success);
    }
    if (options.Version) {
        std::cout << "vel52-cli " << ProgramVersion() << "\n";
        return ExitStatus(ExitCode::Success);
    }
    if (options.ListPorts) {
        std::cout << PortList().Listing();
        return ExitStatus(ExitCode::Success);
    }
    if (!ProgramTexts::Open(error)) {
        std::cerr << "vel52-cli: " << error << "\n";
        return ExitStatus(ExitCode::File);
    }
    if (!options.TraceFile.empty() && !TheSerialTrace().OpenFile(options.TraceFile, error)) {
        std::cerr << "vel52-cli: " << error << "\n";
        return ExitStatus(ExitCode::File);
    }
    if (options.Verbose)
        TheSerialTrace().MirrorTo(stderr);
    Terminal::CatchInterrupt();
    ExitCode code = ExitCode::Success;
    {
        TerminalIo io = StandardStreams();
        // With "-r -" standard output carries the image alone.
        bool resultsOnError = options.ReadFile == "-";
        io.ResultsOnTerminal = resultsOnError ? io.MessagesOnTerminal : Terminal::IsTerminal(stdout);
        TerminalUserInterface ui(io, options.Quiet);
        SetUser(&ui);
        if (!options.ReportSource.empty()) {
            code = ReportRun(options, ui, std::cout).Run();
        } else {
            ProductionRun run(options, ui, io, resultsOnError ? std::cerr : std::cout);
            code = run.Run();
        }
        // Said once, whatever the operation said before: which stop ended the
        // run (the exit status tells it too, as 128 + the signal).
        if (code == ExitCode::Interrupted)
            ui.Warning("the run was interrupted by " + Terminal::InterruptName());
        SetUser(nullptr);
    }
    Terminal::ReleaseInterrupt();
    ProgramTexts::Close();
    TheSerialTrace().Stop();
    if (code == ExitCode::Interrupted)
        return 128 + Terminal::InterruptSignal(); // as the shell reports a signal
    return ExitStatus(code);
}
