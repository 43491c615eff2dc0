// Test support for the directory layer and the file dialog: a temporary directory
// tree, made fresh for every test (its path has no symbolic links in it, so it reads
// as the listing and the dialog report it), and removed afterwards: a scratch
// directory of the platform's.
#pragma once

#include "platform/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

class TempTree {
public:
    TempTree() : scratch_("vel52-files")
    {
        if (!scratch_.Valid())
            ADD_FAILURE() << "no temporary directory";
        else
            Base = std::filesystem::canonical(scratch_.Path()).string();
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

private:
    ScratchDirectory scratch_; // the tree itself
};
