#include "platform/BoundedFiles.h"

#include "platform/Errors.h"
#include "platform/Journal.h"
#include "platform/Paths.h"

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

namespace {

using Clock = std::chrono::steady_clock;

// One operation handed to a worker thread. The caller and the worker share it, so that an
// abandoned worker still has somewhere to put what it finally returns.
struct Job {
    std::atomic<Clock::rep> LastProgress{Clock::now().time_since_epoch().count()};
    std::atomic<bool> Abandoned{false};
    bool Done = false;
    std::exception_ptr Error;
};

// The bounded root and the operation it is stuck in, if any. Never destroyed: a worker
// stuck in the file system may outlive everything else in the process.
struct RootState {
    std::mutex Lock;
    std::condition_variable Changed;
    std::string Root; // native, lexically normal, no trailing separator
    std::shared_ptr<Job> Stuck;
    std::string StuckPath;
    Clock::time_point StuckSince;
};

RootState& State()
{
    static RootState* state = new RootState;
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

// Errors that say the disk or the file server could not be reached, rather than answering no.
bool Unreachable(int error)
{
    switch (error) {
    case EIO: case ENOTCONN: case ETIMEDOUT: case ECONNABORTED: case ECONNRESET: case ECONNREFUSED:
    case EHOSTDOWN: case EHOSTUNREACH: case ENETDOWN: case ENETUNREACH: case ENETRESET: case ESTALE:
    case ENOLINK: case ECOMM: case EREMOTEIO: case ESHUTDOWN:
        return true;
    default:
        return false;
    }
}

// Worker side: the job has ended; a job given up on frees its root again.
void Finish(const std::shared_ptr<Job>& job)
{
    RootState& s = State();
    std::lock_guard lock(s.Lock);
    job->Done = true;
    if (s.Stuck == job) {
        WriteJournalNotice("The order folder \"" + s.Root + "\" answers again after " + Seconds(Clock::now() - s.StuckSince));
        s.Stuck.reset();
    }
    s.Changed.notify_all();
}

} // namespace

void BoundFilesUnder(std::string_view Root)
{
    RootState& s = State();
    std::lock_guard lock(s.Lock);
    s.Root = Root.empty() ? std::string() : Normal(Root);
}

bool IsBoundedPath(std::string_view Path)
{
    if (CurrentJob)
        return false;
    RootState& s = State();
    std::string root;
    {
        std::lock_guard lock(s.Lock);
        root = s.Root;
    }
    if (root.empty())
        return false;
    const std::string path = Normal(Path);
    return path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/' || root == "/");
}

void RunBounded(std::string_view Path, std::string_view What, bool Writes, std::function<void()> Op)
{
    RootState& s = State();
    std::unique_lock lock(s.Lock);
    if (s.Stuck)
        Raise(Path, What, Writes,
              "The order folder does not answer: \"" + s.StuckPath + "\" has been waiting for " +
                  Seconds(Clock::now() - s.StuckSince) + ".");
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
        s.Stuck = job;
        s.StuckPath = NativePath(Path);
        s.StuckSince = Clock::time_point{Clock::duration(job->LastProgress.load())};
        WriteJournalError("The order folder \"" + s.Root + "\" gave no answer within " + Seconds(FileStallLimit) +
                          " for \"" + s.StuckPath + "\"; its operations are refused until it answers");
        Raise(Path, What, Writes, "The order folder does not answer (no reply within " + Seconds(FileStallLimit) + ").");
    }
    if (job->Error)
        std::rethrow_exception(job->Error);
}

bool BoundedAnswer(std::string_view Path, std::string_view What, bool Writes, std::function<bool()> Op)
{
    struct Answer {
        bool Yes = false;
        int Error = 0;
    };
    const Answer answer = Bounded<Answer>(Path, What, Writes, [op = std::move(Op)] {
        errno = 0;
        Answer a;
        a.Yes = op();
        a.Error = errno;
        return a;
    });
    if (!answer.Yes && Unreachable(answer.Error))
        Raise(Path, What, Writes, std::strerror(answer.Error));
    // The caller reads why, as after the plain call.
    errno = answer.Error;
    return answer.Yes;
}

bool FileProgress()
{
    if (!CurrentJob)
        return true;
    CurrentJob->LastProgress = Clock::now().time_since_epoch().count();
    return !CurrentJob->Abandoned;
}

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
