// iconsheet: checks the toolbar icon pictures and draws their contact sheet.
//
//   iconsheet --icons DIR [--font kitfont.bin] --out icons.png
//   iconsheet --icons DIR --check
//
// Every DIR/*.txt is read; any malformed picture, or a missing one of the 13 keys
// the program loads, makes it fail with a message naming the file and line.
#include "platform/display/PngWriter.h"
#include "tools/iconsheet/ContactSheet.h"
#include "tools/iconsheet/IconFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> RequiredKeys = {
    "ic3D_7400", "ic7400_OP", "icCOM", "icCONFIG", "icEDIT_BUF", "icFILL_BUF", "icFLAG1",
    "icFLAG2", "icFLAG3", "icHELP", "icOPEN_BIN", "icSAVE_BIN", "icSHOW_BUF"};

struct Options {
    std::string IconDir;
    std::string FontPath;
    std::string OutPath;
    bool CheckOnly = false;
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
        else if (arg == "--icons" ? !value(options.IconDir)
                 : arg == "--font" ? !value(options.FontPath)
                 : arg == "--out"  ? !value(options.OutPath)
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
    ContactSheet sheet(icons, LoadFont(options.FontPath));
    if (!WritePng(sheet.Render(), options.OutPath)) {
        std::cerr << "iconsheet: cannot write " << options.OutPath << "\n";
        return 1;
    }
    return 0;
}
