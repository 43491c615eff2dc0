// Entering the desktop start's own folder.
#include "app/HomeFolder.h"

#include "platform/UserFolders.h"

#include <cstring>

// Looks for the switch among the arguments, builds the folder's path from the user's data
// directory and makes it the working directory; an empty path means there is no base directory,
// and entering then fails before any folder is touched.
bool AsksForHomeFolder(int argc, const char* const* argv)
{
    // Starts at 1, since argv[0] is the program's own name.
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], HomeFolderSwitch) == 0)
            return true;
    return false;
}

std::string HomeFolderPath()
{
    const std::string base = UserDataHome();
    return base.empty() ? std::string() : base + "/vel52";
}

bool EnterHomeFolder(std::string& message)
{
    message.clear();
    const std::string folder = HomeFolderPath();
    if (folder.empty()) {
        message = "vel52: neither XDG_DATA_HOME nor HOME names a folder for " + std::string(HomeFolderSwitch);
        return false;
    }
    std::string reason;
    if (EnterOwnFolder(folder, reason))
        return true;
    message = "vel52: cannot work in " + folder + ": " + reason;
    return false;
}
