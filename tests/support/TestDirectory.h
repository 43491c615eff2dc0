// A fresh directory for one test, removed with everything in it (links are not
// followed): the platform's scratch directory, with `dir / "name"` for its files.
#pragma once

#include "platform/ScratchDirectory.h"

#include <string>

namespace testsupport {

class TestDirectory {
public:
    explicit TestDirectory(const std::string& prefix = "vel52-test") : directory_(prefix) {}
    TestDirectory(const TestDirectory&) = delete;
    TestDirectory& operator=(const TestDirectory&) = delete;
    const std::string& Path() const { return directory_.Path(); }
    std::string operator/(const std::string& name) const { return directory_.File(name); }

private:
    ScratchDirectory directory_;
};

} // namespace testsupport
