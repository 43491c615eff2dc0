// A whole vel52-cli run: the files prepared once, then the chips of each port
// (-P once: on this thread, with the terminal's bar and prompt; -P several
// times: a gang, one thread, link context and user interface per port, their
// lines tagged with the port and, on a terminal, one progress line per port
// below them), the summary, and the exit code: 0 when every
// chip passed, else the code of the first failure in port order.
#pragma once

#include "cli/CliOptions.h"
#include "cli/ExitCode.h"
#include "cli/ProductionLoop.h"
#include "cli/TerminalUserInterface.h"

#include <ostream>
#include <string>
#include <vector>

class SharedRun;

class ProductionRun {
public:
    // `io` is the standard streams; `results` standard output (or error, when
    // standard output carries a read image).
    ProductionRun(const CliOptions& options, TerminalUserInterface& ui, TerminalIo io, std::ostream& results);

    ExitCode Run();

    // How each port is named in messages and the log: as given, with its place
    // in the list ("sim#2") when a name comes more than once.
    static std::vector<std::string> PortTags(const std::vector<std::string>& ports);

private:
    bool ChooseWait(ProductionLoop::Wait& wait, size_t ports);
    ExitCode Single(SharedRun& shared, ProductionLoop::Wait wait);
    ExitCode Gang(SharedRun& shared, ProductionLoop::Wait wait);
    bool ShowsGang() const;

    const CliOptions& options_;
    TerminalUserInterface& ui_;
    TerminalIo io_;
    std::ostream& results_;
};
