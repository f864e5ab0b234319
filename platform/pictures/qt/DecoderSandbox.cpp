#include "platform/pictures/qt/DecoderSandbox.h"

#include <seccomp.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <initializer_list>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// What the process maps now, from its own statistics.
std::int64_t MappedBytes()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return -1;
    long long pages = -1;
    if (std::fscanf(statm, "%lld", &pages) != 1)
        pages = -1;
    std::fclose(statm);
    return pages < 0 ? -1 : pages * ::sysconf(_SC_PAGESIZE);
}

// Everything a decode does once the process is set up: memory, reading and writing the
// descriptors it holds, its own threads and signals, the clock, sealed memory files for the
// pixels, the socket messages to the kiosk.
constexpr int Allowed[] = {
    SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(preadv), SCMP_SYS(write), SCMP_SYS(writev),
    SCMP_SYS(pwrite64),
    SCMP_SYS(lseek), SCMP_SYS(close), SCMP_SYS(fstat), SCMP_SYS(fcntl), SCMP_SYS(ftruncate),
    SCMP_SYS(memfd_create), SCMP_SYS(recvmsg), SCMP_SYS(sendmsg),
    SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect), SCMP_SYS(madvise), SCMP_SYS(brk),
    SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(get_robust_list), SCMP_SYS(rseq), SCMP_SYS(membarrier),
    SCMP_SYS(sched_getaffinity), SCMP_SYS(sched_yield), SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getppid),
    SCMP_SYS(exit), SCMP_SYS(exit_group), SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction),
    SCMP_SYS(sigaltstack), SCMP_SYS(restart_syscall),
    SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep),
    SCMP_SYS(gettimeofday), SCMP_SYS(getrandom), SCMP_SYS(sysinfo), SCMP_SYS(getrusage), SCMP_SYS(uname),
    // The toolkit's worker threads (scaling a large picture in stripes) wait on these.
    SCMP_SYS(eventfd2), SCMP_SYS(poll), SCMP_SYS(ppoll),
};

bool Rule(scmp_filter_ctx filter, std::uint32_t action, int call, unsigned count = 0,
          scmp_arg_cmp a = {}, scmp_arg_cmp b = {})
{
    if (count == 0)
        return seccomp_rule_add(filter, action, call, 0) == 0;
    if (count == 1)
        return seccomp_rule_add(filter, action, call, 1, a) == 0;
    return seccomp_rule_add(filter, action, call, 2, a, b) == 0;
}

bool Rules(scmp_filter_ctx filter)
{
    bool ok = true;
    for (int call : Allowed)
        ok = ok && Rule(filter, SCMP_ACT_ALLOW, call);
    const std::uint32_t refused = SCMP_ACT_ERRNO(EACCES);
    // A library that looks for a file of its own (a table, a processor count) is told no and
    // goes on without it; the picture's bytes come only through the descriptor it was given.
    for (int call : {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(openat2), SCMP_SYS(creat), SCMP_SYS(access),
                     SCMP_SYS(faccessat), SCMP_SYS(faccessat2), SCMP_SYS(readlink), SCMP_SYS(readlinkat),
                     SCMP_SYS(stat), SCMP_SYS(lstat), SCMP_SYS(statfs)})
        ok = ok && Rule(filter, refused, call);
    // fstat on a descriptor goes through these with an empty path; a path is refused.
    for (int call : {SCMP_SYS(newfstatat), SCMP_SYS(statx)}) {
        const unsigned flagsArg = call == SCMP_SYS(newfstatat) ? 3 : 2;
        ok = ok && Rule(filter, SCMP_ACT_ALLOW, call, 1, SCMP_CMP(flagsArg, SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH));
        ok = ok && Rule(filter, refused, call, 1, SCMP_CMP(flagsArg, SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, 0));
    }
    ok = ok && Rule(filter, SCMP_ACT_ERRNO(ENOTTY), SCMP_SYS(ioctl));
    // Threads only, never a new process: clone3 hides its flags, so the C library falls back to clone.
    ok = ok && Rule(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3));
    ok = ok && Rule(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1, SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
    // A thread may name itself, nothing more.
    ok = ok && Rule(filter, SCMP_ACT_ALLOW, SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME));
    // Limits may be read, never raised.
    ok = ok && Rule(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1, SCMP_A2(SCMP_CMP_EQ, 0));
    // Signals to itself only (abort raises one).
    const auto self = scmp_datum_t(::getpid());
    ok = ok && Rule(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1, SCMP_A0(SCMP_CMP_EQ, self));
    ok = ok && Rule(filter, SCMP_ACT_ALLOW, SCMP_SYS(kill), 1, SCMP_A0(SCMP_CMP_EQ, self));
    return ok;
}

} // namespace

namespace DecoderSandbox {

bool LimitMemory(std::int64_t Idle, std::int64_t Headroom)
{
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    const std::int64_t mapped = MappedBytes();
    if (mapped < 0)
        return false;
    const rlimit space{rlim_t(mapped + Idle), rlim_t(mapped + Headroom)};
    return ::setrlimit(RLIMIT_AS, &space) == 0;
}

bool InstallFilter()
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!filter)
        return false;
    const bool ok = Rules(filter) && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

} // namespace DecoderSandbox
