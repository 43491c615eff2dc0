// The programs as a user gets them: installed with `cmake --install` into a
// scratch prefix, and from the Debian package into a scratch root (dpkg --root,
// so it is installed and removed as dpkg does it). Each tree must hold every
// file, and its programs must run from there: vel52-cli and the program against
// the simulator installed beside them, found without VEL52_SIM. The package is
// checked as a distribution checks one: lintian, a machine-readable copyright
// file, the changelog, hardened and stripped programs.
#include "tests/e2e/E2eFixture.h"
#include "tests/support/ChildProcess.h"

#include <array>
#include <cstdio>
#include <regex>
#include <sstream>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

namespace fs = std::filesystem;

// Runs a shell command line; its standard output and error go to `output`. A
// line that has not ended after ten minutes (packaging is the slowest) is killed.
int Shell(const std::string& command, std::string* output = nullptr)
{
    using testsupport::ChildStream;
    testsupport::ChildProcess shell(
        {"/bin/sh", "-c", command},
        testsupport::ChildOptions().Out(ChildStream::Pipe()).Err(ChildStream::SameAsOutput()));
    const std::string text = shell.ReadAll(std::chrono::minutes(10));
    if (output)
        *output = text;
    const std::optional<int> code = shell.WaitFor(std::chrono::seconds(10));
    return code && *code >= 0 ? *code : -1;
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}
#define Quoted_BINARY "'" VEL52_BINARY_DIR "'"

bool Have(const char* program)
{
    return Shell(std::string("command -v ") + program + " >/dev/null") == 0;
}

std::string WithoutLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The two trees, made once for every test.
struct Trees {
    fs::path Scratch;
    fs::path Prefix;      // cmake --install --prefix Scratch/local/usr/local
    fs::path PackageRoot; // dpkg --root, the package's files below usr/
    fs::path Package;     // the .deb
    std::string Failure;  // why they could not be made
};

Trees& TheTrees()
{
    static Trees trees = [] {
        Trees made;
        std::string pattern = (fs::temp_directory_path() / "vel52-install-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            made.Failure = "no scratch directory";
            return made;
        }
        made.Scratch = pattern;
        made.Prefix = made.Scratch / "local/usr/local";
        made.PackageRoot = made.Scratch / "root";
        std::string out;
        if (Shell(std::string("cmake --install ") + Quoted_BINARY + " --prefix " + Quoted(made.Prefix.string()),
                  &out) != 0) {
            made.Failure = "cmake --install failed:\n" + out;
            return made;
        }
        fs::path packages = made.Scratch / "package";
        if (Shell("cpack --config " + Quoted(VEL52_BINARY_DIR "/CPackConfig.cmake") + " -G DEB -B " +
                      Quoted(packages.string()),
                  &out) != 0) {
            made.Failure = "cpack failed:\n" + out;
            return made;
        }
        for (const auto& entry : fs::directory_iterator(packages))
            if (entry.path().extension() == ".deb")
                made.Package = entry.path();
        fs::create_directories(made.PackageRoot / "var/lib/dpkg/info");
        fs::create_directories(made.PackageRoot / "var/lib/dpkg/updates");
        std::ofstream(made.PackageRoot / "var/lib/dpkg/status").flush();
        return made;
    }();
    return trees;
}

std::string Dpkg(const Trees& trees)
{
    // The scratch root has no libraries registered: their dependencies are
    // checked on the package itself instead.
    return "dpkg --root=" + Quoted(trees.PackageRoot.string()) +
           " --force-depends --force-not-root --force-script-chrootless --log=/dev/null ";
}

class Installed : public EndToEnd {
protected:
    static void SetUpTestSuite()
    {
        Trees& trees = TheTrees();
        if (trees.Failure.empty() && !trees.Package.empty())
            Shell(Dpkg(trees) + "-i " + Quoted(trees.Package.string()));
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        if (!TheTrees().Scratch.empty())
            fs::remove_all(TheTrees().Scratch, ignored);
    }
    void SetUp() override
    {
        EndToEnd::SetUp();
        ASSERT_EQ(TheTrees().Failure, "");
        ASSERT_FALSE(TheTrees().Package.empty()) << "cpack wrote no .deb";
        Env.erase("VEL52_SIM"); // the installed simulator is found beside the program
    }

    // Both installed trees: the prefix of cmake --install, the package's /usr.
    static std::vector<fs::path> Prefixes() { return {TheTrees().Prefix, TheTrees().PackageRoot / "usr"}; }
};

TEST_F(Installed, EveryTreeHoldsTheProgramsHelpManualPagesDesktopEntryIconsCompletionAndDocuments)
{
    const char* files[] = {"bin/vel52",
                           "bin/vel52-cli",
                           "bin/vel52-sim",
                           "share/vel52/vel52.HLP",
                           "share/man/man1/vel52.1.gz",
                           "share/man/man1/vel52-cli.1.gz",
                           "share/man/man1/vel52-sim.1.gz",
                           "share/applications/vel52.desktop",
                           "share/icons/hicolor/48x48/apps/vel52.png",
                           "share/icons/hicolor/256x256/apps/vel52.png",
                           "share/bash-completion/completions/vel52-cli",
                           "share/doc/vel52/README.md",
                           "share/doc/vel52/copyright",
                           "share/doc/vel52/changelog.gz"};
    for (const fs::path& prefix : Prefixes())
        for (const char* file : files)
            EXPECT_TRUE(fs::is_regular_file(prefix / file)) << prefix / file;
    std::ifstream desktop(TheTrees().Prefix / "share/applications/vel52.desktop");
    std::string entry((std::istreambuf_iterator<char>(desktop)), std::istreambuf_iterator<char>());
    EXPECT_NE(entry.find("\nCategories=Development;Electronics;\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=vel52 --home-folder\n"), std::string::npos) << entry;
}

TEST_F(Installed, EveryProgramTellsItsVersion)
{
    for (const fs::path& prefix : Prefixes()) {
        for (const char* program : {"vel52", "vel52-cli", "vel52-sim"}) {
            std::string out;
            EXPECT_EQ(Shell(Quoted((prefix / "bin" / program).string()) + " --version", &out), 0) << out;
            EXPECT_EQ(out.rfind(std::string(program) + " 3.", 0), 0u) << out;
        }
    }
}

TEST_F(Installed, ManualPagesRenderWithoutWarnings)
{
    for (const char* page : {"vel52", "vel52-cli", "vel52-sim"}) {
        fs::path file = TheTrees().Prefix / "share/man/man1" / (std::string(page) + ".1.gz");
        std::string out;
        int status = Shell("MANWIDTH=80 man --warnings -l " + Quoted(file.string()) + " 2>&1 >/dev/null", &out);
        EXPECT_EQ(status, 0) << page;
        EXPECT_EQ(out, "") << page;
        Shell("MANWIDTH=80 man -l " + Quoted(file.string()), &out);
        for (const char* section : {"SYNOPSIS", "EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES"})
            EXPECT_NE(out.find(section), std::string::npos) << page << ": " << section;
    }
}

TEST_F(Installed, TheCommandLineProgrammerWritesAChipThroughTheInstalledSimulator)
{
    {
        std::ofstream image(Path("prog.bin"), std::ios::binary);
        image << std::string("\x02\x00\x30\x80\xFE", 5); // LJMP 0030h, SJMP $: an image, not text
    }
    for (const fs::path& prefix : Prefixes()) {
        std::string out;
        // Only the system's directories on PATH: nothing of the build is found.
        std::string command = "cd " + Quoted(Dir.string()) +
                              " && env -u VEL52_SIM -u VEL52_COM1 -u VEL52_COM2 "
                              "VEL52_SIM_ARGS=--fast PATH=/usr/bin:/bin " +
                              Quoted((prefix / "bin/vel52-cli").string()) +
                              " -c AT89C52 -P sim -q -w prog.bin --trace line.trace";
        EXPECT_EQ(Shell(command, &out), 0) << prefix << "\n" << out;
        EXPECT_NE(File("line.trace").find(" <- IOVEL10\n"), std::string::npos) << File("line.trace");
    }
}

TEST_F(Installed, TheProgramRunsHeadlessAgainstTheInstalledSimulator)
{
    for (const fs::path& prefix : Prefixes()) {
        Program = (prefix / "bin/vel52").string();
        Simulator(2);
        fs::remove(Path(ConfigFileName));
        fs::remove(Path("sim.log"));
        DemoScript script;
        script.Ok().Ok().Exit(); // the first start's message and port, then File > Exit
        EXPECT_EQ(Run(script), 0) << prefix;
        EXPECT_TRUE(Exists("sim.log")) << prefix << ": the installed simulator ran";
        EXPECT_TRUE(Exists(ConfigFileName));
    }
}

TEST_F(Installed, ThePackageNamesItsLibrariesAndRemovesCleanly)
{
    const Trees& trees = TheTrees();
    EXPECT_EQ(trees.Package.filename().string().rfind("vel52_3.", 0), 0u) << trees.Package;
    EXPECT_NE(trees.Package.filename().string().find("_amd64.deb"), std::string::npos) << trees.Package;
    std::string depends;
    ASSERT_EQ(Shell("dpkg-deb -f " + Quoted(trees.Package.string()) + " Depends", &depends), 0);
    for (const char* library : {"libc6", "libsdl2-2.0-0", "libpng16-16", "libstdc++6"})
        EXPECT_NE(depends.find(library), std::string::npos) << depends;

    std::string out;
    ASSERT_EQ(Shell(Dpkg(trees) + "-r vel52", &out), 0) << out;
    EXPECT_FALSE(fs::exists(trees.PackageRoot / "usr")) << "files or directories left after removal";
    // Installed again, for any test that runs after this one.
    ASSERT_EQ(Shell(Dpkg(trees) + "-i " + Quoted(trees.Package.string()), &out), 0) << out;
}

TEST_F(Installed, LintianFindsNothingInThePackage)
{
    if (!Have("lintian"))
        GTEST_SKIP() << "lintian is not installed (scripts/deps.sh installs it)";
    // lintian leaves files of its own in TMPDIR: a directory of the scratch tree.
    const fs::path temporary = TheTrees().Scratch / "lintian-tmp";
    fs::create_directories(temporary);
    std::string out;
    int status =
        Shell("TMPDIR=" + Quoted(temporary.string()) + " lintian --pedantic --fail-on error,warning,pedantic " +
                  Quoted(TheTrees().Package.string()),
              &out);
    // Its tags, one a line ("W: vel52: ..."); as root it also says that it should
    // not run as root, which is no finding about the package.
    std::string tags;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, std::regex("^[A-Z]: ")))
            tags += line + "\n";
    EXPECT_EQ(tags, "");
    EXPECT_EQ(status, 0) << out;
}

TEST_F(Installed, TheDesktopEntryIsValid)
{
    if (!Have("desktop-file-validate"))
        GTEST_SKIP() << "desktop-file-validate is not installed (scripts/deps.sh installs desktop-file-utils)";
    for (const fs::path& prefix : Prefixes()) {
        std::string out;
        EXPECT_EQ(
            Shell("desktop-file-validate " + Quoted((prefix / "share/applications/vel52.desktop").string()), &out), 0)
            << out;
        EXPECT_EQ(out, "") << prefix;
    }
}

TEST_F(Installed, TheCopyrightFileIsMachineReadableAndCarriesTheLicence)
{
    const std::string licence = FileText(fs::path(VEL52_SOURCE_DIR) / "LICENSE");
    ASSERT_NE(licence.find("Permission is hereby granted"), std::string::npos) << "LICENSE is not the MIT licence";
    for (const fs::path& prefix : Prefixes()) {
        const std::string copyright = FileText(prefix / "share/doc/vel52/copyright");
        EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
                  0u)
            << copyright;
        EXPECT_TRUE(std::regex_search(
            copyright, std::regex("\nFiles: \\*\nCopyright: [0-9]{4}(-[0-9]{4})? \\S.*\nLicense: MIT\n")))
            << copyright;
        // The licence's text in full: every line of LICENSE from its grant on, as
        // a continuation line (a blank line of it is " .").
        const size_t text = copyright.find("\nLicense: MIT\n Permission is hereby granted");
        ASSERT_NE(text, std::string::npos) << copyright;
        std::string expected;
        std::istringstream lines(licence.substr(licence.find("Permission is hereby granted")));
        for (std::string line; std::getline(lines, line);)
            expected += line.empty() ? " .\n" : " " + line + "\n";
        EXPECT_EQ(WithoutLineEnd(copyright.substr(text + std::string("\nLicense: MIT\n").size())),
                  WithoutLineEnd(expected));
    }
}

TEST_F(Installed, TheChangelogIsTheDebianChangelogOfThePackagesVersionAndMaintainer)
{
    const std::string deb = Quoted(TheTrees().Package.string());
    std::string version, maintainer;
    ASSERT_EQ(Shell("dpkg-deb -f " + deb + " Version", &version), 0) << version;
    ASSERT_EQ(Shell("dpkg-deb -f " + deb + " Maintainer", &maintainer), 0) << maintainer;
    EXPECT_EQ(maintainer.find("localhost"), std::string::npos) << maintainer;
    for (const fs::path& prefix : Prefixes()) {
        const fs::path changelog = prefix / "share/doc/vel52/changelog.gz";
        // A native package: the one changelog is changelog.gz, no changelog.Debian.gz.
        EXPECT_FALSE(fs::exists(prefix / "share/doc/vel52/changelog.Debian.gz")) << prefix;
        // gzip -9n: no file name (flag 08h) and no time stamp in the header.
        const std::string gz = FileText(changelog);
        ASSERT_GE(gz.size(), 10u) << changelog;
        EXPECT_EQ(gz.substr(0, 3), std::string("\x1f\x8b\x08", 3)) << changelog;
        EXPECT_EQ(gz[3] & 0x08, 0) << changelog << ": the header names the file";
        EXPECT_EQ(gz.substr(4, 4), std::string(4, '\0')) << changelog << ": the header holds a time";
        std::string parsed;
        const std::string parse = "gzip -dc " + Quoted(changelog.string()) + " | dpkg-parsechangelog -l- ";
        ASSERT_EQ(Shell(parse + "-S Version", &parsed), 0) << parsed;
        EXPECT_EQ(WithoutLineEnd(parsed), WithoutLineEnd(version)) << "the newest entry of dist/changelog";
        ASSERT_EQ(Shell(parse + "-S Maintainer", &parsed), 0) << parsed;
        EXPECT_EQ(WithoutLineEnd(parsed), WithoutLineEnd(maintainer));
        ASSERT_EQ(Shell(parse + "-S Source", &parsed), 0) << parsed;
        EXPECT_EQ(WithoutLineEnd(parsed), "vel52");
    }
}

// Each installed program's readelf output: dynamic section, program headers,
// section headers and dynamic symbols.
struct Elf {
    std::string Where, Dynamic, Segments, Sections, Symbols;
};

std::vector<Elf> InstalledPrograms(const std::vector<fs::path>& prefixes)
{
    std::vector<Elf> programs;
    for (const fs::path& prefix : prefixes) {
        for (const char* program : {"vel52", "vel52-cli", "vel52-sim"}) {
            Elf elf;
            elf.Where = (prefix / "bin" / program).string();
            const std::string file = Quoted(elf.Where);
            Shell("readelf -dW " + file, &elf.Dynamic);
            Shell("readelf -lW " + file, &elf.Segments);
            Shell("readelf -SW " + file, &elf.Sections);
            Shell("readelf --dyn-syms -W " + file, &elf.Symbols);
            programs.push_back(elf);
        }
    }
    return programs;
}

TEST_F(Installed, TheProgramsAreStripped)
{
    for (const Elf& elf : InstalledPrograms(Prefixes())) {
        ASSERT_NE(elf.Sections.find(" .text "), std::string::npos) << elf.Where << elf.Sections;
        // No symbol table, no debug information, no .comment or .note.
        for (const char* section : {" .symtab ", " .debug_info ", " .comment ", " .note "})
            EXPECT_TRUE(elf.Sections.find(section) == std::string::npos)
                << elf.Where << " holds the section" << section;
    }
}

TEST_F(Installed, TheProgramsAreHardened)
{
    if (!VEL52_HARDENED)
        GTEST_SKIP() << "this tree is built without the hardening flags (sanitizers, fuzzing or VEL52_HARDENING=OFF)";
    for (const Elf& elf : InstalledPrograms(Prefixes())) {
        // Relocations read-only (relro) and bound at the start (now), position
        // independent.
        EXPECT_NE(elf.Segments.find("GNU_RELRO"), std::string::npos) << elf.Where;
        EXPECT_NE(elf.Dynamic.find("BIND_NOW"), std::string::npos) << elf.Where << elf.Dynamic;
        EXPECT_NE(elf.Dynamic.find("PIE"), std::string::npos) << elf.Where;
        // The stack protector and fortified libc functions are in use.
        EXPECT_NE(elf.Symbols.find("__stack_chk_fail"), std::string::npos) << elf.Where;
        EXPECT_TRUE(std::regex_search(elf.Symbols, std::regex("__[a-z_]+_chk@"))) << elf.Where;
    }
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
