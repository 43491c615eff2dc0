// Runs a program of the build as a process for the end-to-end tests: its own working
// directory and environment additions, standard output (and error) collected, the
// exit code, and a generous limit after which a hung process is killed (a safety
// net, never a timing assertion). With `terminal`, the process gets a
// pseudo-terminal as its standard input and output, as from a shell.
#pragma once

#include "tests/support/ChildProcess.h"

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct ProcessResult {
    int ExitCode = -1;  // -1 when it did not end by itself
    std::string Output; // standard output and standard error
    bool TimedOut = false;
};

struct ProcessOptions {
    std::string WorkingDirectory;
    std::vector<std::pair<std::string, std::string>> Environment; // set in the child
    std::vector<std::string> Unset;                               // removed in the child
    bool Terminal = false;
    int LimitMs = 60000;
    std::string Input; // written to a terminal's input once the process runs
};

inline ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {})
{
    using testsupport::ChildStream;
    // As the child would set them one after the other, then unset the others.
    std::map<std::string, std::string> set;
    for (const auto& [name, value] : options.Environment)
        set[name] = value;
    for (const std::string& name : options.Unset)
        set.erase(name);
    testsupport::ChildOptions child;
    child.Directory(options.WorkingDirectory).Environment(testsupport::EnvironmentWith(set, options.Unset));
    if (options.Terminal)
        child.OnTerminal();
    else
        child.In(ChildStream::Null()).Out(ChildStream::Pipe()).Err(ChildStream::SameAsOutput());
    ProcessResult result;
    testsupport::ChildProcess process(argv, child);
    if (!process.Started())
        return result;
    if (options.Terminal && !options.Input.empty())
        process.Write(options.Input);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.LimitMs);
    result.Output = process.ReadAll(std::chrono::milliseconds(options.LimitMs));
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const std::optional<int> code = process.WaitFor(std::max(left, std::chrono::milliseconds(0)));
    result.TimedOut = !code;
    if (code && *code >= 0)
        result.ExitCode = *code;
    return result; // a process that did not end is killed with its object
}
