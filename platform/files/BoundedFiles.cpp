#include "platform/files/BoundedFiles.h"

#include "platform/system/Errors.h"
#include "platform/system/Journal.h"
#include "platform/files/Paths.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

// One operation handed to a worker thread. The caller and the worker share it, so that an
// abandoned worker still has somewhere to put what it finally returns.
struct TFileWork {
    std::atomic<Clock::rep> LastProgress{Clock::now().time_since_epoch().count()};
    std::atomic<bool> Abandoned{false};
    std::atomic<bool> Unreachable{false};
    bool Done = false;
    std::exception_ptr Error;
};

namespace {

using Job = TFileWork;

// A bounded root and the operation it is stuck in, if any.
struct Root {
    std::string Path;  // native, lexically normal, no trailing separator
    std::string Label; // how the journal and the customer call it
    std::shared_ptr<Job> Stuck;
    std::string StuckPath;
    Clock::time_point StuckSince;
    bool Down = false; // stalled or unreachable, and not answered since
};

// Every bounded root. Never destroyed: a worker stuck in the file system may outlive
// everything else in the process; roots are never removed, only the order root's path changes.
struct State {
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<std::unique_ptr<Root>> Roots; // [0] the order root
    std::uint64_t Outage = 0;                 // the current outage's number, 0 for none
    std::uint64_t Outages = 0;                // how many there have been
};

State& Shared()
{
    static State* state = [] {
        auto* s = new State;
        s->Roots.push_back(std::make_unique<Root>());
        s->Roots[0]->Label = "The order folder";
        return s;
    }();
    return *state;
}

thread_local Job* CurrentJob = nullptr;

std::string Normal(std::string_view kioskPath)
{
    std::string path = std::filesystem::path(NativePath(kioskPath)).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool Below(const std::string& root, const std::string& path)
{
    return !root.empty() && path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/' || root == "/");
}

// The root Path lies on (the deepest), or the order root for a path on none. Under the lock.
Root& RootOf(State& s, std::string_view path)
{
    const std::string normal = Normal(path);
    Root* found = nullptr;
    for (const auto& root : s.Roots)
        if (Below(root->Path, normal) && (!found || root->Path.size() > found->Path.size()))
            found = root.get();
    return found ? *found : *s.Roots[0];
}

std::string Seconds(Clock::duration d)
{
    const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(d).count() / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

[[noreturn]] void Raise(std::string_view path, std::string_view what, bool writes, const std::string& reason)
{
    const std::string message = std::string(what) + " \"" + NativePath(path) + "\". " + reason;
    if (writes)
        throw EFCreateError(message);
    throw EFOpenError(message);
}

// Under the lock: the outage begins with the first root down and ends with the last one up.
void SetDown(State& s, Root& root, bool down)
{
    root.Down = down;
    bool anyDown = false;
    for (const auto& r : s.Roots)
        anyDown = anyDown || r->Down || r->Stuck;
    if (anyDown && s.Outage == 0)
        s.Outage = ++s.Outages;
    else if (!anyDown)
        s.Outage = 0;
}

// Worker side: the job has ended; a job given up on frees its root again.
void Finish(const std::shared_ptr<Job>& job)
{
    State& s = Shared();
    std::lock_guard lock(s.Lock);
    job->Done = true;
    for (const auto& root : s.Roots)
        if (root->Stuck == job) {
            WriteJournalNotice(root->Label + " \"" + root->Path + "\" answers again after " +
                         Seconds(Clock::now() - root->StuckSince));
            root->Stuck.reset();
            SetDown(s, *root, job->Unreachable);
        }
    s.Changed.notify_all();
}

void AddRoot(std::string_view path, bool order)
{
    State& s = Shared();
    std::lock_guard lock(s.Lock);
    const std::string normal = path.empty() ? std::string() : Normal(path);
    if (order) {
        s.Roots[0]->Path = normal;
        return;
    }
    for (const auto& root : s.Roots)
        if (root->Path == normal)
            return;
    s.Roots.push_back(std::make_unique<Root>());
    s.Roots.back()->Path = normal;
    s.Roots.back()->Label = "The medium";
}

} // namespace

void BoundFilesUnder(std::string_view Root) { AddRoot(Root, true); }

void BoundMediumUnder(std::string_view Root)
{
    if (!Root.empty())
        AddRoot(Root, false);
}

bool IsBoundedPath(std::string_view Path)
{
    if (CurrentJob)
        return false;
    State& s = Shared();
    const std::string path = Normal(Path);
    std::lock_guard lock(s.Lock);
    for (const auto& root : s.Roots)
        if (Below(root->Path, path))
            return true;
    return false;
}

void RunBounded(std::string_view Path, std::string_view What, bool Writes, std::function<void()> Op)
{
    State& s = Shared();
    std::unique_lock lock(s.Lock);
    Root& root = RootOf(s, Path);
    if (root.Stuck)
        Raise(Path, What, Writes,
              root.Label + " does not answer: \"" + root.StuckPath + "\" has been waiting for " +
                  Seconds(Clock::now() - root.StuckSince) + ".");
    auto job = std::make_shared<Job>();
    std::thread([job, op = std::move(Op)] {
        CurrentJob = job.get();
        try {
            op();
        } catch (...) {
            job->Error = std::current_exception();
        }
        CurrentJob = nullptr;
        Finish(job);
    }).detach();
    for (;;) {
        const Clock::time_point last{Clock::duration(job->LastProgress.load())};
        if (s.Changed.wait_until(lock, last + FileStallLimit, [&] { return job->Done; }))
            break;
        if (Clock::now() - Clock::time_point{Clock::duration(job->LastProgress.load())} < FileStallLimit)
            continue;
        job->Abandoned = true;
        root.Stuck = job;
        root.StuckPath = NativePath(Path);
        root.StuckSince = Clock::time_point{Clock::duration(job->LastProgress.load())};
        SetDown(s, root, true);
        WriteJournalError(root.Label + " \"" + root.Path + "\" gave no answer within " + Seconds(FileStallLimit) +
                          " for \"" + root.StuckPath + "\"; its operations are refused until it answers");
        Raise(Path, What, Writes, root.Label + " does not answer (no reply within " + Seconds(FileStallLimit) + ").");
    }
    // An answer, even a refusal, shows the root is there again; an unreachable one does not.
    SetDown(s, root, job->Unreachable);
    lock.unlock();
    if (job->Error)
        std::rethrow_exception(job->Error);
}

namespace {

struct Answer {
    bool Yes = false;
    int Error = 0;
};

// Op run as RunBounded runs it: its answer and the errno it left.
Answer Asked(std::string_view Path, std::string_view What, bool Writes, std::function<bool()> Op)
{
    return Bounded<Answer>(Path, What, Writes, [op = std::move(Op)] {
        errno = 0;
        Answer a;
        a.Yes = op();
        a.Error = errno;
        return a;
    });
}

} // namespace

bool BoundedAnswer(std::string_view Path, std::string_view What, bool Writes, std::function<bool()> Op)
{
    const Answer answer = Asked(Path, What, Writes, [op = std::move(Op)] {
        const bool yes = op();
        if (!yes)
            FileFailed(errno);
        return yes;
    });
    if (!answer.Yes && IsUnreachable(answer.Error))
        Raise(Path, What, Writes, std::strerror(answer.Error));
    // The caller reads why, as after the plain call.
    errno = answer.Error;
    return answer.Yes;
}

bool QuietlyBounded(std::string_view Path, std::function<bool()> Op)
{
    try {
        const Answer answer = Asked(Path, "Cannot delete", true, std::move(Op));
        errno = answer.Error;
        return answer.Yes;
    } catch (const std::exception&) {
        errno = ETIMEDOUT;
        return false;
    }
}

bool FileProgress()
{
    if (!CurrentJob)
        return true;
    CurrentJob->LastProgress = Clock::now().time_since_epoch().count();
    return !CurrentJob->Abandoned;
}

TFileWork* CurrentFileWork() { return CurrentJob; }

void WorkFor(TFileWork* Work) { CurrentJob = Work; }

bool FileChunkWritten(int Fd)
{
    if (!CurrentJob)
        return true;
    if (::fdatasync(Fd) != 0)
        return false;
    if (FileProgress())
        return true;
    errno = ETIMEDOUT;
    return false;
}

void FileFailed(int Error)
{
    if (CurrentJob && IsUnreachable(Error))
        CurrentJob->Unreachable = true;
}

void CloseWithoutWaiting(int Fd)
{
    if (Fd >= 0)
        std::thread([Fd] { ::close(Fd); }).detach();
}

bool IsUnreachable(int Error)
{
    switch (Error) {
    case EIO: case ENOTCONN: case ETIMEDOUT: case ECONNABORTED: case ECONNRESET: case ECONNREFUSED:
    case EHOSTDOWN: case EHOSTUNREACH: case ENETDOWN: case ENETUNREACH: case ENETRESET: case ESTALE:
    case ENOLINK: case ECOMM: case EREMOTEIO: case ESHUTDOWN:
        return true;
    default:
        return false;
    }
}

std::uint64_t CurrentOutage()
{
    State& s = Shared();
    std::lock_guard lock(s.Lock);
    return s.Outage;
}
