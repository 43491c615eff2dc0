// iconsheet: checks the toolbar icon pictures and draws their contact sheet.
//
//   iconsheet --icons DIR [--font kitfont.bin] --out icons.png
//   iconsheet --icons DIR --check
//   iconsheet --icons DIR --app-icon KEY --size N --out FILE.png
//
// --app-icon draws the colour picture of one icon as the desktop's program icon:
// N x N pixels, the button face around it see-through.
//
// Every DIR/*.txt is read; any malformed picture, or a missing one of the 13 keys
// the program loads, makes it fail with a message naming the file and line.
#include "platform/display/PngWriter.h"
#include "tools/iconsheet/ContactSheet.h"
#include "tools/iconsheet/IconFile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> RequiredKeys = {"ic3D_7400",  "ic7400_OP",  "icCOM",     "icCONFIG", "icEDIT_BUF",
                                               "icFILL_BUF", "icFLAG1",    "icFLAG2",   "icFLAG3",  "icHELP",
                                               "icOPEN_BIN", "icSAVE_BIN", "icSHOW_BUF"};

struct Options {
    std::string IconDir;
    std::string FontPath;
    std::string OutPath;
    bool CheckOnly = false;
    std::string AppIcon;
    std::string Size;
};

bool ParseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--check")
            options.CheckOnly = true;
        else if (arg == "--icons"      ? !value(options.IconDir)
                 : arg == "--font"     ? !value(options.FontPath)
                 : arg == "--out"      ? !value(options.OutPath)
                 : arg == "--app-icon" ? !value(options.AppIcon)
                 : arg == "--size"     ? !value(options.Size)
                                       : true)
            return false;
    }
    return !options.IconDir.empty() && (options.CheckOnly || !options.OutPath.empty());
}

bool LoadIcons(const std::string& dir, std::vector<IconFile>& icons)
{
    std::error_code ec;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            paths.push_back(entry.path());
    if (ec) {
        std::cerr << "iconsheet: " << dir << ": " << ec.message() << "\n";
        return false;
    }
    std::sort(paths.begin(), paths.end());
    bool ok = true;
    std::vector<std::string> present;
    for (const fs::path& path : paths) {
        present.push_back(path.stem().string());
        IconFile icon;
        std::string error;
        if (icon.Load(path.string(), error))
            icons.push_back(std::move(icon));
        else {
            std::cerr << "iconsheet: " << error << "\n";
            ok = false;
        }
    }
    for (const std::string& key : RequiredKeys) {
        if (std::find(present.begin(), present.end(), key) == present.end()) {
            std::cerr << "iconsheet: " << dir << ": the icon " << key << ".txt is missing\n";
            ok = false;
        }
    }
    return ok;
}

// The kit font, for the labels; without it the sheet is drawn unlabelled.
std::optional<BitmapFont> LoadFont(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BitmapFont font;
    if (!in.good() && !in.eof())
        data.clear();
    if (!font.Load(data)) {
        std::cerr << "iconsheet: warning: no usable font in " << path << "; the sheet has no labels\n";
        return std::nullopt;
    }
    return font;
}

// The colour picture enlarged to size x size by nearest neighbour; colour 7, the
// button face the icons are drawn on, becomes see-through.
int WriteAppIcon(const std::vector<IconFile>& icons, const Options& options)
{
    constexpr int Colour = 2, Face = 7;
    auto icon = std::find_if(icons.begin(), icons.end(), [&](const IconFile& i) { return i.Key() == options.AppIcon; });
    int size = std::atoi(options.Size.c_str());
    if (icon == icons.end() || size < IconFile::Size || size > 1024) {
        std::cerr << "iconsheet: --app-icon needs a known icon and a --size of 32 to 1024\n";
        return 2;
    }
    Framebuffer picture;
    picture.Resize(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            picture.Pixels[static_cast<size_t>(y) * size + x] =
                icon->Pixel(Colour, x * IconFile::Size / size, y * IconFile::Size / size);
    if (!WritePng(picture, options.OutPath, Face)) {
        std::cerr << "iconsheet: cannot write " << options.OutPath << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArguments(argc, argv, options)) {
        std::cerr << "usage: iconsheet --icons DIR [--font kitfont.bin] --out FILE.png\n"
                     "       iconsheet --icons DIR --check\n";
        return 2;
    }
    std::vector<IconFile> icons;
    if (!LoadIcons(options.IconDir, icons))
        return 1;
    if (options.CheckOnly)
        return 0;
    if (!options.AppIcon.empty())
        return WriteAppIcon(icons, options);
    ContactSheet sheet(icons, LoadFont(options.FontPath));
    if (!WritePng(sheet.Render(), options.OutPath)) {
        std::cerr << "iconsheet: cannot write " << options.OutPath << "\n";
        return 1;
    }
    return 0;
}
