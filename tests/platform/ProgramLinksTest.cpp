// vel52-cli and vel52-sim run where there is no display: neither may need the
// window system, SDL or audio. Read from the NEEDED entries of their dynamic
// section, so a library that drags a display in is caught at the link that adds it.
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// The NEEDED entries of a 64-bit ELF file; empty when it is none or is damaged.
std::vector<std::string> NeededLibraries(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> needed;
    Elf64_Ehdr header;
    if (file.size() < sizeof header)
        return needed;
    std::memcpy(&header, file.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return needed;
    const auto section = [&](size_t index) {
        Elf64_Shdr s{};
        const size_t at = header.e_shoff + index * sizeof(Elf64_Shdr);
        if (index < header.e_shnum && at + sizeof s <= file.size())
            std::memcpy(&s, file.data() + at, sizeof s);
        return s;
    };
    for (size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr dynamic = section(i);
        if (dynamic.sh_type != SHT_DYNAMIC)
            continue;
        const Elf64_Shdr strings = section(dynamic.sh_link);
        for (size_t at = dynamic.sh_offset;
             at + sizeof(Elf64_Dyn) <= dynamic.sh_offset + dynamic.sh_size && at + sizeof(Elf64_Dyn) <= file.size();
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, file.data() + at, sizeof entry);
            const size_t name = strings.sh_offset + entry.d_un.d_val;
            if (entry.d_tag == DT_NEEDED && name < file.size())
                needed.emplace_back(file.data() + name, strnlen(file.data() + name, file.size() - name));
        }
    }
    return needed;
}

TEST(ProgramLinks, TheCommandLineProgramsNeedNoDisplayLibrary)
{
    const char* displayLibraries[] = {"libSDL",   "libX",   "libxcb", "libwayland", "libasound",
                                      "libpulse", "libpng", "libGL",  "libEGL"};
    for (const char* program : {"vel52-cli", "vel52-sim"}) {
        const std::vector<std::string> needed = NeededLibraries(std::string(VEL52_BINARY_DIR "/") + program);
        ASSERT_FALSE(needed.empty()) << program << " is no dynamically linked program";
        for (const std::string& library : needed)
            for (const char* display : displayLibraries)
                EXPECT_NE(library.rfind(display, 0), 0u) << program << " needs " << library;
    }
}

TEST(ProgramLinks, TheWindowProgramIsSeenToNeedSdl)
{
    // The reader itself: the program with a window does need SDL.
    const std::vector<std::string> needed = NeededLibraries(VEL52_BINARY_DIR "/vel52");
    bool sdl = false;
    for (const std::string& library : needed)
        sdl = sdl || library.rfind("libSDL2", 0) == 0;
    EXPECT_TRUE(sdl);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
