// Test support for the directory layer and the file dialog: a temporary directory
// tree, made fresh for every test (its path has no symbolic links in it, so it reads
// as the listing and the dialog report it), and removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempTree {
public:
    TempTree()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/vel52-files-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "no temporary directory";
        Base = std::filesystem::canonical(pattern).string();
    }
    ~TempTree()
    {
        std::error_code ignored;
        std::filesystem::permissions(Base, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(Base, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    std::string Path(const std::string& relative) const { return Base + "/" + relative; }
    void MakeDir(const std::string& relative) const { std::filesystem::create_directories(Path(relative)); }
    void MakeFile(const std::string& relative, const std::string& content = "x") const
    {
        std::ofstream(Path(relative), std::ios::binary) << content;
    }

    std::string Base;
};
