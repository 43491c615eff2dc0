// The test process as an ordinary user, for whom permissions hold: while an
// OrdinaryUser lives, root acts with the effective ids of nobody (65534) and has
// its own back afterwards (its real and saved ids stay root's); anyone else is
// an ordinary user already and stays who they are. The paths given are handed to
// that user first, so a directory of the test is the user's own.
#pragma once

#include <initializer_list>
#include <string>
#include <unistd.h>

class OrdinaryUser {
public:
    static constexpr uid_t Nobody = 65534;

    explicit OrdinaryUser(std::initializer_list<std::string> owned = {}) : root_(::geteuid() == 0), group_(::getegid())
    {
        if (!root_)
            return;
        for (const std::string& path : owned)
            [[maybe_unused]] int ignored = ::lchown(path.c_str(), Nobody, Nobody);
        Active = ::setegid(Nobody) == 0 && ::seteuid(Nobody) == 0;
    }
    ~OrdinaryUser()
    {
        if (!root_)
            return;
        [[maybe_unused]] int ignored = ::seteuid(0);
        ignored = ::setegid(group_);
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    bool Active = true; // permissions hold for the process now

private:
    bool root_;
    gid_t group_;
};
