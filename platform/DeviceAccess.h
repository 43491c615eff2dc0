// Why a device this process may not open is closed to it, and what would help:
// a serial device usually belongs to a group (dialout) whose members may open
// it. Either the user is not in that group (join it), or is in it since this
// session began (log in again: the process still has the groups of its login),
// or the device is open to its owner alone (root:root 0600), where no group
// helps.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class DeviceAccess {
public:
    enum class Remedy : unsigned char { JoinGroup, LogInAgain, NoGroupHelps };

    // What the system says of the device and the user.
    struct Facts {
        mode_t Mode = 0;                  // the node's permission bits
        gid_t Group = 0;                  // the node's group
        std::string GroupName;            // its name ("dialout"); empty when unknown
        std::string OwnerName;            // the node's owner ("root")
        std::vector<gid_t> ProcessGroups; // this process's groups, effective one included
        std::vector<gid_t> UserGroups;    // the user's groups by the group database
    };

    // The remedy for a device the facts describe.
    static DeviceAccess Judge(const Facts& facts);
    // The facts of the device at `path` (links followed) and of this process.
    static DeviceAccess Of(const std::string& path);

    Remedy What() const { return remedy_; }
    const std::string& Group() const { return group_; }
    const std::string& Owner() const { return owner_; }
    mode_t Mode() const { return mode_; }

private:
    Remedy remedy_ = Remedy::NoGroupHelps;
    std::string group_;
    std::string owner_;
    mode_t mode_ = 0;
};
