// The command line of vel52-cli as outside input: the fuzz data split at NUL bytes
// into arguments. Parsing never crashes; it either refuses with a reason, or gives
// options that hold together: a known chip, an operation to run, an address only
// with a binary file and within the buffer, --lock only with a verify. The same
// arguments parse the same way twice.
#include "cli/CliOptions.h"
#include "link/Processor.h"
#include "records/ConnectionText.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> SplitArguments(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\0')
            arguments.emplace_back();
        else
            arguments.back().push_back(static_cast<char>(data[i]));
    }
    return arguments;
}

bool SameOptions(const CliOptions& a, const CliOptions& b)
{
    return a.Chip == b.Chip && a.Port == b.Port && a.Identify == b.Identify && a.Erase == b.Erase &&
           a.BlankCheck == b.BlankCheck && a.WriteFile == b.WriteFile && a.VerifyFile == b.VerifyFile &&
           a.ReadFile == b.ReadFile && a.Lock == b.Lock && a.NoErase == b.NoErase && a.NoVerify == b.NoVerify &&
           a.Address == b.Address && a.Format == b.Format && a.Yes == b.Yes && a.Quiet == b.Quiet && a.Help == b.Help &&
           a.Version == b.Version && a.ListPorts == b.ListPorts && a.Ports == b.Ports && a.Checksum == b.Checksum &&
           a.VerifyImageOnly == b.VerifyImageOnly && a.LogFile == b.LogFile && a.SerialFile == b.SerialFile &&
           a.SerialOverwrite == b.SerialOverwrite && a.Repeat == b.Repeat && a.Count == b.Count &&
           a.AutoDetect == b.AutoDetect && a.TraceFile == b.TraceFile && a.Verbose == b.Verbose &&
           a.Serial.has_value() == b.Serial.has_value() && a.SerialLayout.has_value() == b.SerialLayout.has_value() &&
           a.SerialDb == b.SerialDb && a.SerialName == b.SerialName && a.LogDb == b.LogDb &&
           a.ReportSource == b.ReportSource && a.HtmlFile == b.HtmlFile;
}

void CheckAccepted(const CliOptions& options)
{
    // A connection string that was taken holds no password.
    for (const std::string* conninfo : {&options.SerialDb, &options.LogDb, &options.ReportSource}) {
        std::string error;
        if (!conninfo->empty() && IsConnectionString(*conninfo) && !ConnectionText::Check(*conninfo, error))
            std::abort();
    }
    if (options.Help || options.Version || options.ListPorts)
        return; // these answer without a chip
    if (!options.ReportSource.empty()) {
        if (!options.Chip.empty() || !options.WriteFile.empty() || options.Serial)
            std::abort(); // a report programs nothing
        return;
    }
    if (!options.HtmlFile.empty())
        std::abort(); // only with --report
    if (!FindProcessorType(options.Chip))
        std::abort();
    const bool anyOperation = options.Identify || options.Erase || options.BlankCheck || options.Checksum ||
                              !options.WriteFile.empty() || !options.VerifyFile.empty() || !options.ReadFile.empty() ||
                              options.Lock != LockChoice::None;
    if (!anyOperation)
        std::abort();
    if (options.Lock != LockChoice::None && !options.Verifies())
        std::abort();
    if (options.Address && (*options.Address < 0 || *options.Address > 0x1FFF))
        std::abort();
    if ((options.NoErase || options.NoVerify) && options.WriteFile.empty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> arguments = SplitArguments(data, size);
    CliOptions options;
    std::string error;
    const bool accepted = ParseCliOptions(arguments, options, error);
    if (accepted)
        CheckAccepted(options);
    else if (error.empty())
        std::abort(); // a refusal always says why

    CliOptions again;
    std::string againError;
    if (ParseCliOptions(arguments, again, againError) != accepted || againError != error ||
        (accepted && !SameOptions(options, again)))
        std::abort();
    for (const std::string& argument : arguments)
        (void)FormatOf(argument, FileFormat::ByExtension);
    return 0;
}
