// rescomp: builds the program's resource file from the sources under resources/,
// and appends a resource file to an executable.
//
//   rescomp build --output FILE --strings FILE --palettes FILE --adapters FILE
//                 --icons DIR [--font FILE] [--require-icons]
//   rescomp attach EXECUTABLE RESOURCEFILE
#include "resfile/ResourceFile.h"
#include "tools/rescomp/ResourceCompiler.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds a resource file from text sources and an optional font, or appends a finished one to an
// executable. Build sends each text source through Source, which reads, translates and reports,
// gathers the results as items, and composes and writes only when all of them succeeded, so a bad
// source leaves the earlier output untouched. Attach works on both files in memory and replaces
// the executable at the end. The bool helpers that take sources print their own message through
// Fail, so their callers just return 1.
std::optional<std::vector<uint8_t>> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

std::string AsText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Writes beside the target and renames, so a failed run never leaves half a file.
bool WriteFileAtomically(const fs::path& path, const std::vector<uint8_t>& bytes,
                         std::optional<fs::perms> perms = std::nullopt)
{
    // The suffix goes after the full name, so X.RES is written as X.RES.part in the same
    // directory; a rename within one directory does not have to cross file systems.
    const fs::path temporary = path.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing before the test matters: buffered bytes may reach the disk only now, and a full
        // disk would otherwise go unnoticed. The same test also catches a file that could not be
        // opened.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    // Set while the file still has its temporary name, so that an executable does not appear under
    // its own name without its execute bits.
    if (perms)
        fs::permissions(temporary, *perms, error);
    fs::rename(temporary, path, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

// Returns the exit code, so that Build, Attach and main can report and leave in one statement; the
// bool helpers ignore the value.
int Fail(const std::string& message)
{
    std::cerr << "rescomp: " << message << "\n";
    return 1;
}

struct BuildOptions {
    std::map<std::string, std::string> Files; // --output, --strings, ...
    // Turns a missing icon file from a warning into a failure; a malformed icon fails either way.
    bool RequireIcons = false;
};

bool ParseBuildOptions(int argc, char** argv, BuildOptions& options)
{
    // Starts at 2 because argv[1] is the command word itself.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--require-icons") {
            options.RequireIcons = true;
        } else if (arg.rfind("--", 0) == 0 && i + 1 < argc) {
            // Stored without the dashes: "--icons DIR" becomes Files["icons"] = "DIR". The name is
            // not checked against a list, and an option given twice keeps its last value.
            options.Files[arg.substr(2)] = argv[++i];
        } else {
            return false;
        }
    }
    // After this check Build and AddIcons may look these names up without testing for them. "font"
    // is not among them; AddFont handles its absence.
    for (const char* needed : {"output", "strings", "palettes", "adapters", "icons"})
        if (!options.Files.count(needed))
            return false;
    return true;
}

// Reads a text source and translates it; false (with the message printed) on error.
template <class Translate>
bool Source(const std::string& path, Translate translate, std::vector<uint8_t>& data)
{
    const auto bytes = ReadFile(path);
    if (!bytes) {
        Fail("cannot read " + path);
        return false;
    }
    std::string error;
    // The text is a temporary that lives until translate returns. The translators take views of
    // it, so what they put in data must be bytes of its own.
    if (!translate(AsText(*bytes), data, error)) {
        Fail(path + ": " + error);
        return false;
    }
    return true;
}

// Goes by the fixed key list and not by the directory's contents: the items come in the same order
// on each run, and other files in the directory are ignored.
bool AddIcons(const BuildOptions& options, std::vector<ResourceItem>& items)
{
    for (const std::string& key : ResourceCompiler::IconKeys()) {
        // The file is named after the icon: icons/ic3D_7400.txt.
        const fs::path path = fs::path(options.Files.at("icons")) / (key + ".txt");
        if (!fs::exists(path)) {
            if (options.RequireIcons) {
                Fail("icon " + key + " is missing: " + path.string());
                return false;
            }
            std::cerr << "rescomp: warning: icon " << key << " is missing (" << path.string()
                      << "); the resource file is built without it\n";
            continue;
        }
        ResourceItem item{key, 990, {}};
        if (!Source(path.string(), ResourceCompiler::ParseIcon, item.Data))
            return false;
        items.push_back(std::move(item));
    }
    return true;
}

// Leaving out --font is allowed and only warns, but a font that was named and cannot be read or is
// too large stops the build.
bool AddFont(const BuildOptions& options, std::vector<ResourceItem>& items)
{
    const auto font = options.Files.find("font");
    if (font == options.Files.end()) {
        std::cerr << "rescomp: warning: no kit font given; EquidistantFont is left out\n";
        return true;
    }
    const auto bytes = ReadFile(font->second);
    if (!bytes) {
        Fail("cannot read " + font->second);
        return false;
    }
    ResourceItem item{"EquidistantFont", 997, {}};
    std::string error;
    if (!ResourceCompiler::ComposeFont(*bytes, item.Data, error)) {
        Fail(font->second + ": " + error);
        return false;
    }
    items.push_back(std::move(item));
    return true;
}

int Build(int argc, char** argv)
{
    BuildOptions options;
    if (!ParseBuildOptions(argc, argv, options))
        return Fail("usage: rescomp build --output FILE --strings FILE --palettes FILE "
                    "--adapters FILE --icons DIR [--font FILE] [--require-icons]");

    std::vector<ResourceItem> items;
    ResourceItem strings{"Strings", 52, {}};
    // Joins two steps into the one call Source expects. The map between them is needed because
    // ComposeStringList finds runs of consecutive numbers, which takes all the strings in
    // ascending order.
    const auto parseStrings = [](const std::string& text, std::vector<uint8_t>& data, std::string& error) {
        std::map<uint16_t, std::string> texts;
        if (!ResourceCompiler::ParseStrings(text, texts, error))
            return false;
        data = ResourceCompiler::ComposeStringList(texts);
        return true;
    };
    if (!Source(options.Files["strings"], parseStrings, strings.Data))
        return 1;
    items.push_back(std::move(strings));

    ResourceItem palettes{"Palettes", 999, {}};
    if (!Source(options.Files["palettes"], ResourceCompiler::ParsePalettes, palettes.Data))
        return 1;
    items.push_back(std::move(palettes));

    ResourceItem drivers{"BGIdrivers", 998, {}};
    if (!Source(options.Files["adapters"], ResourceCompiler::ParseAdapters, drivers.Data))
        return 1;
    items.push_back(std::move(drivers));

    if (!AddIcons(options, items) || !AddFont(options, items))
        return 1;

    std::string error;
    // The items are given away here and must not be used afterwards.
    const auto container = ResourceFile::Compose(std::move(items), error);
    if (!container)
        return Fail(error);
    if (!WriteFileAtomically(options.Files["output"], *container))
        return Fail("cannot write " + options.Files["output"]);
    return 0;
}

// Appends the resource file to the executable with the trailer that locates it.
// Resources appended before are replaced, so running it twice changes nothing.
int Attach(const std::string& executable, const std::string& resources)
{
    auto program = ReadFile(executable);
    const auto container = ReadFile(resources);
    if (!program)
        return Fail("cannot read " + executable);
    if (!container)
        return Fail("cannot read " + resources);
    ResourceFile check;
    // Checked before the program's bytes are changed, so a wrong second argument cannot end up
    // inside the executable.
    if (check.Open(std::make_unique<MemorySource>(*container), 0, container->size()) != ResourceFile::Status::Ok)
        return Fail(resources + " is not a valid resource file");

    MemorySource source(*program);
    uint64_t start = 0;
    uint64_t length = 0;
    // Cuts the program back to where the earlier resources began. If 200 bytes were appended to a
    // 1000-byte program, it shrinks to 1000 again, which drops the old trailer as well.
    if (ResourceFile::FindTrailer(source, start, length) == ResourceFile::TrailerStatus::Found)
        program->resize(start);
    // The trailer stores both numbers in 32 bits; a sum that fits means that each of them fits.
    // Tested after the cut, so replaced resources do not count.
    if (program->size() + container->size() > 0xFFFFFFFFu)
        return Fail(executable + " is too large");
    // Must be made before the inserts: program->size() is at this point the offset at which the
    // container will start.
    const auto trailer =
        ResourceFile::Trailer(static_cast<uint32_t>(program->size()), static_cast<uint32_t>(container->size()));
    program->insert(program->end(), container->begin(), container->end());
    program->insert(program->end(), trailer.begin(), trailer.end());

    std::error_code error;
    // The executable is replaced by a newly created file, which would not have the old one's
    // permissions by itself, so they are read first and handed over.
    const fs::perms perms = fs::status(executable, error).permissions();
    if (error || !WriteFileAtomically(executable, *program, perms))
        return Fail("cannot write " + executable);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "build")
        return Build(argc, argv);
    // Exactly two operands are required, so argv[2] and argv[3] exist; any other count ends in the
    // usage message.
    if (command == "attach" && argc == 4)
        return Attach(argv[2], argv[3]);
    return Fail("usage: rescomp build ... | rescomp attach EXECUTABLE RESOURCEFILE");
}
