// A full disk for the test process: while a FullDisk lives, a write that would
// take a file past `room` bytes fails (EFBIG, the file size limit) as one on a
// full disk fails with ENOSPC, also for root. SIGXFSZ is ignored meanwhile, so
// the failed write returns instead of ending the process. Processes started
// before (the simulator) keep their room.
#pragma once

#include <csignal>
#include <sys/resource.h>

class FullDisk {
public:
    explicit FullDisk(rlim_t room = 4096)
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &previousAction_);
        ::getrlimit(RLIMIT_FSIZE, &previousLimit_);
        rlimit small = previousLimit_;
        small.rlim_cur = room;
        Active = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &previousLimit_);
        ::sigaction(SIGXFSZ, &previousAction_, nullptr);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool Active = false; // the limit is in force

private:
    struct sigaction previousAction_ {};
    rlimit previousLimit_{};
};
