// The system-error hook: the installed function, the fail-all flag, the errno
// mapping and the drive of a path.
#include "platform/SystemError.h"

#include "platform/Directory.h"

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr size_t MaxDrives = 11; // A to K

struct HookState {
    SystemErrorFunction Function;
    bool FailAll = false;
    bool Asking = false; // a question is on the screen: no second one inside it
};

HookState& Hook()
{
    static HookState state;
    return state;
}

// The path made absolute, through the real directory when it exists.
std::string AbsolutePath(const std::string& path)
{
    std::string absolute = !path.empty() && path[0] == '/' ? path : JoinPath(CurrentDirectory(), path);
    if (char* real = ::realpath(absolute.c_str(), nullptr)) {
        std::string resolved = real;
        std::free(real);
        return resolved;
    }
    const size_t slash = absolute.rfind('/');
    const std::string directory = slash == 0 ? "/" : absolute.substr(0, slash);
    if (char* real = ::realpath(directory.c_str(), nullptr)) {
        std::string resolved = real;
        std::free(real);
        return (resolved == "/" ? "" : resolved) + absolute.substr(slash);
    }
    return absolute;
}

} // namespace

void SetSystemErrorFunction(SystemErrorFunction function)
{
    Hook().Function = std::move(function);
}

bool HasSystemErrorFunction()
{
    return static_cast<bool>(Hook().Function);
}

void SetFailSystemErrors(bool fail)
{
    Hook().FailAll = fail;
}

bool FailSystemErrors()
{
    return Hook().FailAll;
}

int CriticalErrorCode(int error, FileAccess access)
{
    switch (error) {
    case EROFS: return SystemErrorCode::WriteProtected;
    case ENOMEDIUM:
    case ENXIO: return SystemErrorCode::NotReady;
    case EIO: return access == FileAccess::Writing ? SystemErrorCode::WriteFault : SystemErrorCode::ReadFault;
    case ENOSPC: return access == FileAccess::Writing ? SystemErrorCode::WriteFault : -1;
    default: return -1;
    }
}

int DriveOfPath(const std::string& path)
{
    std::vector<std::string> roots = DriveRoots();
    if (roots.size() > MaxDrives)
        roots.resize(MaxDrives);
    return DriveOf(AbsolutePath(path), roots);
}

bool RetryAfterSystemError(int error, FileAccess access, const std::string& path)
{
    HookState& hook = Hook();
    const int code = CriticalErrorCode(error, access);
    if (code < 0 || hook.FailAll || !hook.Function || hook.Asking)
        return false;
    const int drive = DriveOfPath(path);
    // The function may run a modal box; copy it so that it may replace itself.
    SystemErrorFunction function = hook.Function;
    struct Asking {
        bool& Flag;
        explicit Asking(bool& flag) : Flag(flag) { Flag = true; }
        ~Asking() { Flag = false; }
    } asking(hook.Asking);
    const int answer = function(code, drive);
    errno = error; // the caller reports the failure it had
    return answer == SystemErrorRetry;
}
