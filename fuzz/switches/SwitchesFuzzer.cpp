// Fuzzes the window program's command-line switches: the input is its
// parameters, separated by NUL bytes (a parameter cannot hold one). What the
// program makes of them is compared with the rules of shell/GraphicsApplication.h
// and shell/KitApplication.h, written out again here: a switch is a parameter
// that, after one leading "-" or "/", is the switch's word in any case (ASCII);
//  - the colour scheme is that of the last MONO, GRAY or COLOR (0, 1, 2), else
//    not chosen; only when the scan is asked for the colours;
//  - the graphics mode is that of the last parameter that starts with
//    GRAPHICMODE: the one character after the word, when it is a digit, else 0;
//    -1 without one;
//  - the demo: PLAY replays (and wins over DEMO), DEMO replays with pauses,
//    RECORD records when neither replays, else none; the demo file is there and
//    valid (in a directory of the target's own, in memory, the working directory
//    while the demo starts), so every choice takes effect.
#include "fuzz/Oracle.h"
#include "kit/Globals.h"
#include "platform/ScratchDirectory.h"
#include "platform/Utility.h"
#include "shell/KitApplication.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Expect(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr const char* DemoName = "FUZZDEMO";

// The demo file: the header and two records (a key, then nothing).
std::string DemoBytes()
{
    std::string bytes(DemoFile::Header);
    for (int record = 0; record < 2; ++record)
        bytes += std::string(static_cast<size_t>(DemoFile::RecordSize), static_cast<char>(record ? 0 : 0x10));
    return bytes;
}

const ScratchDirectory& DemoDirectory()
{
    static const ScratchDirectory scratch("vel52-fuzz-switches", ScratchDirectory::Place::Memory);
    return scratch;
}

void WriteDemoFile()
{
    const std::string bytes = DemoBytes();
    const std::string name = DemoDirectory().File(std::string(DemoName) + ".SRD");
    std::FILE* f = std::fopen(name.c_str(), "wb");
    Expect(f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fclose(f) == 0);
}

// The application as far as the switches go: nothing is started (no graphics,
// no resources); its demo file is ours.
class SwitchApp final : public KitApplication {
protected:
    std::string DemoStem() const override { return DemoName; }
};

// --- the reference ------------------------------------------------------------------

FUZZ_ORACLE std::string Word(std::string_view parameter)
{
    if (!parameter.empty() && (parameter[0] == '-' || parameter[0] == '/'))
        parameter.remove_prefix(1);
    std::string word(parameter);
    for (char& c : word)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return word;
}

FUZZ_ORACLE bool ReferenceHas(const std::vector<std::string>& parameters, std::string_view name)
{
    for (const std::string& parameter : parameters)
        if (Word(parameter) == name)
            return true;
    return false;
}

FUZZ_ORACLE uint8_t ReferenceScheme(const std::vector<std::string>& parameters)
{
    uint8_t scheme = SchemeUnset;
    for (const std::string& parameter : parameters) {
        const std::string word = Word(parameter);
        if (word == "MONO")
            scheme = SchemeMonochrome;
        else if (word == "GRAY")
            scheme = SchemeGrey;
        else if (word == "COLOR")
            scheme = SchemeColour;
    }
    return scheme;
}

FUZZ_ORACLE int ReferenceMode(const std::string& parameter)
{
    const std::string word = Word(parameter);
    const std::string_view key = "GRAPHICMODE";
    if (word.compare(0, key.size(), key) != 0)
        return -1;
    const char digit = word.size() > key.size() ? word[key.size()] : ' ';
    return digit >= '0' && digit <= '9' ? digit - '0' : 0;
}

FUZZ_ORACLE int ReferenceGraphMode(const std::vector<std::string>& parameters)
{
    int mode = -1;
    for (const std::string& parameter : parameters)
        if (const int m = ReferenceMode(parameter); m >= 0)
            mode = m;
    return mode;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SwitchApp app;
    static const bool ready = (WriteDemoFile(), true);
    (void)ready;

    std::vector<std::string> parameters;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; size > 0 && parameters.size() < 16;) {
        const size_t nul = input.find('\0', at);
        parameters.emplace_back(input.substr(at, nul == std::string_view::npos ? std::string_view::npos : nul - at));
        if (nul == std::string_view::npos)
            break;
        at = nul + 1;
    }
    std::vector<const char*> argv{"vel52"};
    for (const std::string& parameter : parameters)
        argv.push_back(parameter.c_str());
    SetCommandLine(static_cast<int>(argv.size()), argv.data());
    Expect(CommandLineParameters() == parameters);

    for (const char* name : {"MONO", "GRAY", "COLOR", "DEMO", "PLAY", "RECORD", "GRAPHICMODE"})
        Expect(HasSwitch(name) == ReferenceHas(parameters, name));
    for (const std::string& parameter : parameters)
        Expect(GraphicsApplication::GraphicModeSwitch(parameter) == ReferenceMode(parameter));

    ColourScheme = 77; // not a scheme: the scan without the colours leaves it
    app.ScanSwitches(false);
    Expect(ColourScheme == 77 && app.GraphMode == ReferenceGraphMode(parameters));
    app.ScanSwitches(true);
    Expect(ColourScheme == ReferenceScheme(parameters) && app.GraphMode == ReferenceGraphMode(parameters));

    const bool play = ReferenceHas(parameters, "PLAY"), demo = ReferenceHas(parameters, "DEMO");
    const uint8_t expected = play                                 ? KitApplication::DemoPlay
                             : demo                               ? KitApplication::DemoWithPauses
                             : ReferenceHas(parameters, "RECORD") ? KitApplication::DemoRecord
                                                                  : KitApplication::DemoOff;
    {
        const ScratchDirectory::Inside here(DemoDirectory());
        Expect(here.Entered());
        app.InitDemo();
        Expect(app.DemoMode == expected);
        app.DoneDemo();
        app.Demo.Close();
        app.DemoMode = KitApplication::DemoOff;
    }
    if (expected == KitApplication::DemoRecord)
        WriteDemoFile(); // the recording replaced it
    return 0;
}
