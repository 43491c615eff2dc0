// Telling why a device cannot be opened, from its node and the user's groups.
#include "platform/DeviceAccess.h"

#include <algorithm>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Holds(const std::vector<gid_t>& groups, gid_t group)
{
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

std::vector<gid_t> ProcessGroups()
{
    int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<size_t>(std::max(count, 0)));
    if (count > 0)
        groups.resize(static_cast<size_t>(std::max(::getgroups(count, groups.data()), 0)));
    groups.push_back(::getegid());
    return groups;
}

// The groups the group database gives the user now (a group joined since the
// login is here, not among the process's groups).
std::vector<gid_t> UserGroups()
{
#ifdef __EMSCRIPTEN__
    return {}; // the browser has no group database
#else
    const passwd* user = ::getpwuid(::geteuid());
    if (!user)
        return {};
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0)
            return {};
    }
    groups.resize(static_cast<size_t>(count));
    return groups;
#endif
}

} // namespace

DeviceAccess DeviceAccess::Judge(const Facts& facts)
{
    DeviceAccess access;
    access.group_ = facts.GroupName;
    access.owner_ = facts.OwnerName;
    access.mode_ = facts.Mode;
    constexpr mode_t GroupReadWrite = S_IRGRP | S_IWGRP;
    bool groupMayOpen = (facts.Mode & GroupReadWrite) == GroupReadWrite;
    if (!groupMayOpen || Holds(facts.ProcessGroups, facts.Group))
        access.remedy_ = Remedy::NoGroupHelps; // a group cannot help, or this one did not
    else if (Holds(facts.UserGroups, facts.Group))
        access.remedy_ = Remedy::LogInAgain;
    else
        access.remedy_ = Remedy::JoinGroup;
    return access;
}

DeviceAccess DeviceAccess::Of(const std::string& path)
{
    Facts facts;
    struct stat node {};
    if (::stat(path.c_str(), &node) != 0)
        return Judge(facts); // nothing to tell by: no group helps that we know of
    facts.Mode = node.st_mode;
    facts.Group = node.st_gid;
    if (const group* entry = ::getgrgid(node.st_gid))
        facts.GroupName = entry->gr_name;
    if (const passwd* owner = ::getpwuid(node.st_uid))
        facts.OwnerName = owner->pw_name;
    facts.ProcessGroups = ProcessGroups();
    facts.UserGroups = UserGroups();
    return Judge(facts);
}
