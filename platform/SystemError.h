// The system-error hook of the file layer. When a file operation on the user's files
// fails in a way a user can often mend (a read-only medium, a device that is not
// ready, a read or write fault, a full disk), the operation asks the system-error
// function installed by the application whether to try again. The function answers
// with the critical-error code of the failure and the drive it happened on:
//
//   errno                     while     code   meaning
//   EROFS                     any       0      write-protected
//   ENOMEDIUM, ENXIO          any       2      drive not ready
//   EIO                       reading   11     read fault
//   EIO, ENOSPC               writing   10     write fault
//
// Any other errno is no critical error: the operation fails at once, as it would
// without the hook. Drives are lettered as the file dialog shows them (A is "/", B
// onwards the mount points of the real file systems, up to K: platform/Directory.h).
//
//     for (;;) {
//         int fd = ::open(name, O_RDONLY);
//         if (fd >= 0 || !RetryAfterSystemError(errno, FileAccess::Reading, name))
//             break;
//     }
#pragma once

#include <functional>
#include <string>

// What the failed call was doing: an open for reading counts as reading.
enum class FileAccess { Reading, Writing };

// Critical-error codes the file layer reports.
namespace SystemErrorCode {
inline constexpr int WriteProtected = 0;
inline constexpr int NotReady = 2;
inline constexpr int WriteFault = 10;
inline constexpr int ReadFault = 11;
} // namespace SystemErrorCode

// The answers of the system-error function.
inline constexpr int SystemErrorRetry = 0;
inline constexpr int SystemErrorFail = 1;

// (code, drive number with 0 = A) -> SystemErrorRetry or SystemErrorFail.
using SystemErrorFunction = std::function<int(int code, int drive)>;

// Installs the function (an empty one removes it: every critical error then fails).
void SetSystemErrorFunction(SystemErrorFunction function);
bool HasSystemErrorFunction();

// The flag that makes all system errors fail without asking (the function sees it
// too and answers SystemErrorFail at once).
void SetFailSystemErrors(bool fail);
bool FailSystemErrors();

// The critical-error code of errno for the access, or -1 when it is none.
int CriticalErrorCode(int error, FileAccess access);

// The drive (0 = A, at most 10 = K) whose root holds the path, made absolute (through
// its directory when the file itself does not exist yet). A when no other drive
// holds it.
int DriveOfPath(const std::string& path);

// Asks the installed function whether to retry the failed call. False (fail) when
// the errno is no critical error, the fail-all flag is set, no function is
// installed, or the question comes while another one is being answered.
bool RetryAfterSystemError(int error, FileAccess access, const std::string& path);
