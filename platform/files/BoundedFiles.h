#pragma once
// File operations on the order root and on the media run on a worker thread under a time
// limit, so that a file server or a card that stalls gives the customer an error within
// seconds, not a frozen screen. An operation that goes too long without progress is
// abandoned where it hangs; until it has come back, every further operation on that root is
// refused at once, so that nothing queues up behind a stuck mount and nothing new starts
// while an older one may still land.
//
// A root that stalls or cannot be reached (I/O error, connection lost) is in an outage
// until an operation on it is answered again; the screens tell of an outage once.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// How long an operation on a bounded root may go without progress before it is abandoned.
inline constexpr std::chrono::milliseconds FileStallLimit{3000};

// Operations on Root and everything beneath it are bounded from now on (one order root: the
// last one named wins). An empty Root bounds nothing.
void BoundFilesUnder(std::string_view Root);
// Operations on the drive root Root (a medium's) and beneath it are bounded too, from now on.
void BoundMediumUnder(std::string_view Root);

// True when Path lies on a bounded root and the caller is not already a root's worker.
bool IsBoundedPath(std::string_view Path);

// Runs Op on a worker and passes on its result or the error it raised. When the root does
// not answer, raises EFCreateError (Writes) or EFOpenError "What "native path". reason".
void RunBounded(std::string_view Path, std::string_view What, bool Writes, std::function<void()> Op);

template <class T>
T Bounded(std::string_view Path, std::string_view What, bool Writes, std::function<T()> Op)
{
    // The result lives as long as the worker: an abandoned one may still fill it.
    auto result = std::make_shared<T>();
    RunBounded(Path, What, Writes, [result, op = std::move(Op)] { *result = op(); });
    return std::move(*result);
}

// A yes-or-no operation (exists, create, rename, delete) run as RunBounded runs it. A "no"
// because the file server or disk is unreachable (I/O error, connection lost, stale handle)
// is an error, not an answer: it raises as a stalled root does, with the system's reason.
// Another "no" leaves errno as Op left it.
bool BoundedAnswer(std::string_view Path, std::string_view What, bool Writes, std::function<bool()> Op);
// A clean-up after a failure (delete, remove a folder) run as BoundedAnswer runs it, that
// never raises: a root that does not answer only answers no (errno ETIMEDOUT), so that the
// failure which led there is the one the customer is told.
bool QuietlyBounded(std::string_view Path, std::function<bool()> Op);

// Worker side, called between the steps of an operation. Notes progress (the limit counts
// from here) and answers false once the caller has given up: the operation should then
// change nothing more. Outside a bounded operation it does nothing and answers true.
bool FileProgress();

// An operation under way, as the threads that work for it share it. A worker that starts
// threads of its own hands them CurrentFileWork(); each takes it up with WorkFor, and from
// then on its FileProgress and FileFailed speak for that operation: its answers count as
// progress, and it learns when the caller has given up. The worker joins those threads
// before it returns.
struct TFileWork;
// Worker side: the operation the calling thread works for; nullptr outside one.
TFileWork* CurrentFileWork();
// On a thread a worker started: works for Work from now on (nullptr: for none).
void WorkFor(TFileWork* Work);

// Worker side, after each chunk written to Fd: on the order root, makes the chunk durable
// so that a large copy shows progress chunk by chunk instead of in one final flush. False
// (errno set) when that fails or the caller has given up.
bool FileChunkWritten(int Fd);

// Worker side: the operation failed with Error; an error that says the root could not be
// reached puts the root in an outage.
void FileFailed(int Error);

// Closes Fd, a descriptor of a file on a bounded root, without waiting for it: a close may
// wait for the file system (a FUSE file system is asked to flush at every close).
void CloseWithoutWaiting(int Fd);

// True for errors that say the disk or the file server could not be reached, rather than
// answering no.
bool IsUnreachable(int Error);

// 0 while every bounded root answers; during an outage of one or more roots a number that
// stays the same until all of them answer again (and is new for the next outage).
std::uint64_t CurrentOutage();
