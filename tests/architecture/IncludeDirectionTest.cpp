// The direction of every #include between the product's folders. Each folder may
// include its own files, the folders its row of the table names and, through
// them, everything below; a file that reaches past that fails the test, named
// with its line and the include. The table is the one docs/ARCHITECTURE.md
// shows, and the test holds the two to the same arrows: to let a folder use
// another, or to forbid it, change its row here and there.
#include "platform/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace fs = std::filesystem;

namespace {

struct Layer {
    std::string Folder;
    std::vector<std::string> Uses; // the arrows out of the folder
};
using Rules = std::vector<Layer>;

// The arrows, from the top down. A subfolder that has no row of its own
// (app/main, cli/main) belongs to its parent's.
const Rules& ProductRules()
{
    static const Rules rules = {
        {"app", {"shell", "windows", "services", "link", "config", "buffer"}},
        {"cli", {"link", "config", "buffer", "resfile", "records"}},
        // The record database (and libpq, which is no folder of ours).
        {"records", {"platform"}},
        // The kit's application framework: root group, main loop, graphics
        // start-up, help, demo, window list.
        {"shell", {"windows", "services", "kit"}},
        {"windows", {"services", "buffer"}},
        {"services", {"kit", "resfile", "userport"}},
        {"link", {"buffer", "userport"}},
        {"config", {"userport"}},
        {"buffer", {"userport"}},
        // userport for the message-box answer codes that commands carry.
        {"kit", {"platform/display", "userport"}},
        {"resfile", {"platform"}},
        {"userport", {"platform"}},
        {"platform/display", {"platform"}},
        {"platform", {}},
        // The tools: programs of the build beside the product.
        {"tools/kitapp", {"shell"}},
        {"tools/sim", {"platform"}},
        {"tools/rescomp", {"resfile"}},
        {"tools/fontconv", {"platform/display"}},
        {"tools/iconsheet", {"platform/display"}},
        {"tools/showcase", {"platform/display"}},
        // The help file's converter.
        {"resources", {"platform"}},
        // The browser edition's start: the program and the simulator in the page.
        {"web", {"app", "tools/sim"}},
    };
    return rules;
}

// Folders of the tree that hold no product code.
const std::set<std::string> NotProduct = {"tests", "bench", "fuzz"};

// Each folder with everything it may include, itself first.
std::map<std::string, std::set<std::string>> Reach(const Rules& rules)
{
    std::map<std::string, std::vector<std::string>> arrows;
    for (const Layer& layer : rules)
        arrows[layer.Folder] = layer.Uses;
    std::map<std::string, std::set<std::string>> reach;
    for (const Layer& layer : rules) {
        std::set<std::string>& seen = reach[layer.Folder];
        std::vector<std::string> open{layer.Folder};
        while (!open.empty()) {
            const std::string folder = open.back();
            open.pop_back();
            if (seen.insert(folder).second)
                open.insert(open.end(), arrows[folder].begin(), arrows[folder].end());
        }
    }
    return reach;
}

// The folder of the table a path lies in (the longest row that is a prefix of
// it), empty when none.
std::string FolderOf(const std::string& path, const Rules& rules)
{
    std::string best;
    for (const Layer& layer : rules) {
        const std::string& folder = layer.Folder;
        if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/' &&
            folder.size() > best.size())
            best = folder;
    }
    return best;
}

bool IsSource(const fs::path& path)
{
    static const std::set<std::string> extensions = {".h", ".hpp", ".c", ".cpp", ".inc"};
    return extensions.count(path.extension().string()) != 0;
}

// A build tree inside the source tree (its generated files are no product code).
bool IsBuildTree(const fs::path& directory)
{
    return fs::exists(directory / "CMakeCache.txt");
}

// The source files of the product below `root`, relative to it.
std::vector<std::string> ProductSources(const fs::path& root)
{
    std::vector<std::string> files;
    for (const fs::directory_entry& top : fs::directory_iterator(root)) {
        const std::string name = top.path().filename().string();
        if (!top.is_directory() || name.front() == '.' || NotProduct.count(name) || IsBuildTree(top.path()))
            continue;
        for (auto it = fs::recursive_directory_iterator(top.path()); it != fs::recursive_directory_iterator(); ++it) {
            if (it->is_directory() && IsBuildTree(it->path()))
                it.disable_recursion_pending();
            else if (it->is_regular_file() && IsSource(it->path()))
                files.push_back(fs::relative(it->path(), root).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string Joined(const std::set<std::string>& folders)
{
    std::string text;
    for (const std::string& folder : folders)
        text += (text.empty() ? "" : ", ") + folder;
    return text;
}

// Every include of the product below `root` that the rules do not allow, as
// "FILE:LINE: what is wrong".
std::vector<std::string> IncludeViolations(const fs::path& root, const Rules& rules)
{
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    const auto reach = Reach(rules);
    std::vector<std::string> violations;
    for (const std::string& file : ProductSources(root)) {
        const std::string folder = FolderOf(file, rules);
        if (folder.empty()) {
            violations.push_back(file + ": its folder has no row in the table of allowed includes");
            continue;
        }
        std::ifstream in(root / file);
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            std::smatch match;
            if (!std::regex_search(line, match, include))
                continue;
            const std::string target = match[2];
            const std::string targetFolder = FolderOf(target, rules);
            const std::string where = file + ":" + std::to_string(number) + ": ";
            if (targetFolder.empty()) {
                // <...> is a system or library header unless it names a folder of ours.
                if (match[1] == "\"" || NotProduct.count(target.substr(0, target.find('/'))))
                    violations.push_back(where + "includes \"" + target + "\", which is in no product folder");
            } else if (reach.at(folder).count(targetFolder) == 0) {
                violations.push_back(where + folder + " may not include " + target + " (it may use " +
                                     Joined(reach.at(folder)) + ")");
            }
        }
    }
    return violations;
}

// The arrows docs/ARCHITECTURE.md lists in its table of folders, a row each:
// | `folder` | `used`, `used` ... | why |
std::map<std::string, std::set<std::string>> DocumentedArrows(const fs::path& document)
{
    static const std::regex row(R"(^\|\s*`([a-z/]+)`\s*\|([^|]*)\|)");
    static const std::regex folderName(R"(`([a-z/]+)`)");
    std::map<std::string, std::set<std::string>> arrows;
    std::ifstream in(document);
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, row))
            continue;
        std::set<std::string>& uses = arrows[match[1]];
        const std::string right = match[2];
        for (std::sregex_iterator it(right.begin(), right.end(), folderName), end; it != end; ++it)
            uses.insert((*it)[1]);
    }
    return arrows;
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

TEST(IncludeDirection, EveryIncludeOfTheProductGoesWhereTheTableAllows)
{
    const std::vector<std::string> violations = IncludeViolations(VEL52_SOURCE_DIR, ProductRules());
    EXPECT_TRUE(violations.empty()) << violations.size() << " include(s) against the direction:" << Lines(violations);
    EXPECT_FALSE(ProductSources(VEL52_SOURCE_DIR).empty());
}

TEST(IncludeDirection, TheTableHasNoCycleAndNamesOnlyItsOwnFolders)
{
    const auto reach = Reach(ProductRules());
    for (const Layer& layer : ProductRules()) {
        for (const std::string& used : layer.Uses) {
            EXPECT_TRUE(reach.count(used)) << layer.Folder << " uses " << used << ", which has no row";
            if (reach.count(used)) {
                EXPECT_EQ(reach.at(used).count(layer.Folder), 0u)
                    << layer.Folder << " and " << used << " use each other";
            }
        }
    }
}

TEST(IncludeDirection, TheArchitectureDocumentShowsTheSameArrows)
{
    const auto documented = DocumentedArrows(VEL52_SOURCE_DIR "/docs/ARCHITECTURE.md");
    std::map<std::string, std::set<std::string>> table;
    for (const Layer& layer : ProductRules())
        table[layer.Folder] = std::set<std::string>(layer.Uses.begin(), layer.Uses.end());
    for (const auto& [folder, uses] : table) {
        ASSERT_TRUE(documented.count(folder)) << "docs/ARCHITECTURE.md has no row for " << folder;
        EXPECT_EQ(Joined(documented.at(folder)), Joined(uses)) << folder;
    }
    for (const auto& [folder, uses] : documented)
        EXPECT_TRUE(table.count(folder)) << "docs/ARCHITECTURE.md has a row for " << folder << ", the table none";
}

// A small tree of its own with the faults planted: each is reported with its
// file, line and include, and what is allowed or not product code passes.
TEST(IncludeDirection, AFaultyTreeIsReportedFileByFile)
{
    const ScratchDirectory scratch("vel52-includes");
    ASSERT_TRUE(scratch.Valid());
    const fs::path root = scratch.Path();
    const auto write = [&](const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    };
    write("app/main/Main.cpp", "#include \"app/Program.h\"\n#include \"kit/View.h\"\n#include <vector>\n");
    write("kit/View.h", "#pragma once\n#include \"platform/Clock.h\"\n  #  include \"windows/HelpWindow.h\"\n");
    write("link/Line.cpp", "#include <SDL.h>\n#include \"tests/support/ScriptedUser.h\"\n");
    write("cli/Run.cpp", "#include <platform/display/Graphics.h>\n");
    write("gadget/Gadget.cpp", "#include \"platform/Clock.h\"\n");
    write("tests/kit/ViewTest.cpp", "#include \"app/Program.h\"\n");
    write("build/CMakeCache.txt", "");
    write("build/platform/Version.cpp", "#include \"app/Program.h\"\n");

    // A table of its own, so that the product's can change without this test.
    const Rules rules = {{"app", {"windows", "link"}},
                         {"windows", {"kit"}},
                         {"kit", {"platform/display"}},
                         {"cli", {"link"}},
                         {"link", {"platform"}},
                         {"platform/display", {"platform"}},
                         {"platform", {}}};
    EXPECT_EQ(Lines(IncludeViolations(root, rules)),
              Lines({"cli/Run.cpp:1: cli may not include platform/display/Graphics.h (it may use cli, link, platform)",
                     "gadget/Gadget.cpp: its folder has no row in the table of allowed includes",
                     "kit/View.h:3: kit may not include windows/HelpWindow.h (it may use kit, platform, "
                     "platform/display)",
                     "link/Line.cpp:2: includes \"tests/support/ScriptedUser.h\", which is in no product folder"}));
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
