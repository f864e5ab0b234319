/*
 * Runs picture decodes in a fixed set of child processes, so a crash or hang there costs one
 * decode and not this process. Decode and DecodeArriving build a request for Submit, which takes a
 * free slot, lets Ask talk to the decoder over the slot's socket, and frees the slot. Before its
 * final reply the decoder may ask for a target size and for a share of the memory budget. A
 * decoder that dies, stalls or answers badly goes through End, which reaps it and starts another.
 * Lock guards the Busy flags and the budget; Freed wakes those waiting for either.
 */
#include "platform/pictures/qt/DecoderPool.h"

#include "platform/pictures/qt/DecoderSocket.h"
#include "platform/pictures/qt/GrowingMemory.h"
#include "platform/pictures/qt/SealedMemory.h"

#include <QImageReader>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <poll.h>
#include <sys/resource.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

using DecoderWire::Kind;

// How often a decode in flight looks at its caller's flag.
constexpr int WatchMs = 20;
// The descriptor the decoder finds its socket on.
constexpr int ChildSocket = 3;

constexpr const char* ProgramName = "kiosk-decoder";
constexpr const char* InstalledProgram = "/usr/libexec/photo-kiosk/kiosk-decoder";

// Enough decoders to keep every core busy on a page of twenty, and two on a single core so
// that one slow picture does not hold up the rest.
int PoolSize()
{
    return std::clamp(QThread::idealThreadCount(), 2, 16);
}

bool IsProgram(const std::filesystem::path& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

// Expects a status for which WIFSIGNALED holds. A signal without a known abbreviation is shown by
// its number.
std::string Signalled(int status)
{
    const int signal = WTERMSIG(status);
    const char* name = sigabbrev_np(signal);
    const std::string which = name ? std::string("SIG") + name : std::to_string(signal);
    if (signal == SIGKILL)
        return "the decoder was killed (" + which + ")";
    // SIGSYS is what a seccomp filter raises for a system call it forbids.
    if (signal == SIGSYS)
        return "the decoder broke its sandbox (" + which + ")";
    return "the decoder crashed (" + which + ")";
}

// The pixels of a reply, mapped from its sealed memory file; null unless the reply describes
// a 32-bit picture that the file holds whole.
QImage MapPixels(const DecoderWire::Reply& reply, int fd)
{
    const auto format = QImage::Format(reply.Format);
    const bool known = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                       format == QImage::Format_ARGB32_Premultiplied;
    // Each pixel takes 4 bytes, so a width of 100 needs a stride of at least 400, and one that is
    // a multiple of 4 keeps every row aligned for 32-bit access.
    const bool sized = reply.Width > 0 && reply.Height > 0 && reply.Width <= 65535 && reply.Height <= 65535 &&
                       std::int64_t(reply.Stride) >= std::int64_t(reply.Width) * 4 && reply.Stride % 4 == 0;
    if (fd < 0)
        return {};
    if (!known || !sized) {
        ::close(fd);
        return {};
    }
    auto memory = SealedMemory::Adopt(fd, std::size_t(reply.Stride) * std::size_t(reply.Height));
    if (!memory)
        return {};
    // The image does not copy the pixels, so the mapping must outlive it. This heap-held pointer
    // goes to QImage's cleanup function, which drops it when the last copy sharing the data is
    // gone.
    auto* keep = new std::shared_ptr<SealedMemory>(std::move(memory));
    return QImage(reinterpret_cast<const uchar*>((*keep)->Data()), reply.Width, reply.Height, reply.Stride, format,
                  [](void* held) { delete static_cast<std::shared_ptr<SealedMemory>*>(held); }, keep);
}

// Lets the decoder map Extra bytes beyond what it maps now, within the hard limit it set itself.
bool RaiseLimit(pid_t pid, std::int64_t extra)
{
    std::FILE* statm = std::fopen(("/proc/" + std::to_string(pid) + "/statm").c_str(), "re");
    if (!statm)
        return false;
    long long pages = -1;
    const bool read = std::fscanf(statm, "%lld", &pages) == 1;
    std::fclose(statm);
    rlimit limit{};
    if (!read || ::prlimit(pid, RLIMIT_AS, nullptr, &limit) != 0)
        return false;
    // The first field of statm is the mapped size in pages. With 10000 pages of 4096 bytes and an
    // extra of 1000000, the soft limit becomes 41960000 bytes, or the hard limit if that is lower.
    // The hard limit is written back as it was read.
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, rlim_t(pages * ::sysconf(_SC_PAGESIZE) + extra));
    return ::prlimit(pid, RLIMIT_AS, &limit, nullptr) == 0;
}

} // namespace

DecoderPool& DecoderPool::Instance()
{
    static DecoderPool pool;
    return pool;
}

// Budget and Slots follow the same PoolSize, so the budget grows with the number of decoders but
// never falls below MinBudget. No process is started here; the first Acquire does that.
DecoderPool::DecoderPool()
    : Budget(std::max(MinBudget, PerDecoder * PoolSize())), Slots(std::size_t(PoolSize()))
{
}

DecoderPool::~DecoderPool()
{
    for (Slot& slot : Slots)
        if (slot.Pid > 0) {
            ::close(slot.Socket);
            ::kill(slot.Pid, SIGKILL);
            ::waitpid(slot.Pid, nullptr, 0);
        }
}

std::string DecoderPool::Executable()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // A decoder beside the running program wins over the installed one. If the link cannot be
    // read, this step is skipped.
    if (!error && IsProgram(self.parent_path() / ProgramName))
        return (self.parent_path() / ProgramName).string();
#ifdef KIOSK_BUILD_DECODER
    // A build tree's programs and tests use the decoder built beside them.
    if (IsProgram(KIOSK_BUILD_DECODER))
        return KIOSK_BUILD_DECODER;
#endif
    return InstalledProgram;
}

std::vector<pid_t> DecoderPool::Pids() const
{
    std::lock_guard lock(Lock);
    std::vector<pid_t> pids;
    for (const Slot& slot : Slots)
        if (slot.Pid > 0)
            pids.push_back(slot.Pid);
    return pids;
}

// Leaves the slot as it was when anything fails, so a slot without a decoder keeps a Pid that is
// not positive, which Ask and End test for.
void DecoderPool::Start(Slot& slot)
{
    int pair[2];
    // SOCK_SEQPACKET keeps message boundaries, so one receive yields one message. Both ends close
    // on exec, and the parent closes its copy of pair[1] after the spawn; the decoder then holds
    // the only one, and its death reads as the end of the stream here.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        return;
    const std::string program = Executable();
    const std::string idle = std::to_string(Idle);
    const std::string headroom = std::to_string(Budget);
    const std::string socket = std::to_string(ChildSocket);
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--serve"),
                          const_cast<char*>(socket.c_str()), const_cast<char*>(idle.c_str()),
                          const_cast<char*>(headroom.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate does not inherit the close-on-exec flag, so it survives into the decoder,
    // while every descriptor above it is closed.
    posix_spawn_file_actions_adddup2(&actions, pair[1], ChildSocket);
    posix_spawn_file_actions_addclosefrom_np(&actions, ChildSocket + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals are inherited through exec. The decoder starts with none blocked
    // and all at their defaults, whatever the calling thread had set.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pair[1]);
    if (failed != 0) {
        ::close(pair[0]);
        return;
    }
    slot.Pid = pid;
    slot.Socket = pair[0];
}

// Reaps the slot's decoder, starts its successor and returns why the old one ended. Without kill
// the wait lasts until the process exits by itself, so pass false only when it has ended or is
// ending. Killing one that is already dead does no harm to the reason: waitpid still reports the
// first cause.
std::string DecoderPool::End(Slot& slot, bool kill)
{
    std::string reason = "the decoder could not be started (" + Executable() + ")";
    if (slot.Pid > 0) {
        if (kill)
            ::kill(slot.Pid, SIGKILL);
        int status = 0;
        while (::waitpid(slot.Pid, &status, 0) < 0 && errno == EINTR) {
        }
        ::close(slot.Socket);
        reason = WIFSIGNALED(status) ? Signalled(status)
                                     : "the decoder ended (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    }
    slot.Pid = -1;
    slot.Socket = -1;
    // The next picture finds a decoder ready.
    Start(slot);
    return reason;
}

// Returns a slot marked Busy, which the caller must hand back through Release. While an urgent
// caller waits, ordinary ones leave free slots alone. Throws when cancelled, but only after
// finding no slot to take.
DecoderPool::Slot& DecoderPool::Acquire(const std::atomic<bool>* cancelled, bool urgent)
{
    std::unique_lock lock(Lock);
    // All start together on the first picture (a decoder is ready in about ten milliseconds)
    // and stay, so no picture waits for one to start.
    if (!Started) {
        Started = true;
        for (Slot& slot : Slots)
            Start(slot);
    }
    if (urgent)
        ++UrgentWaiting;
    for (;;) {
        for (Slot& slot : Slots)
            if (!slot.Busy && (urgent || UrgentWaiting == 0)) {
                slot.Busy = true;
                if (urgent)
                    --UrgentWaiting;
                return slot;
            }
        if (cancelled && cancelled->load()) {
            // Without this the count would stay above zero and ordinary callers would never get a
            // slot again.
            if (urgent)
                --UrgentWaiting;
            throw std::runtime_error("cancelled");
        }
        // Setting the cancel flag does not signal Freed, so the wait is cut into short turns to
        // look at it.
        Freed.wait_for(lock, std::chrono::milliseconds(WatchMs));
    }
}

void DecoderPool::Release(Slot& slot)
{
    {
        std::lock_guard lock(Lock);
        slot.Busy = false;
    }
    Freed.notify_all();
}

namespace {

DecoderWire::Request RequestFor(const QByteArray& format, Kind what, QSize size)
{
    DecoderWire::Request request;
    request.What = what;
    request.Width = size.width();
    request.Height = size.height();
    request.AllocationLimitMb = QImageReader::allocationLimit();
    std::memcpy(request.Format, format.constData(), std::min<std::size_t>(std::size_t(format.size()), sizeof request.Format - 1));
    return request;
}

} // namespace

DecoderPool::Result DecoderPool::Decode(int Fd, const QByteArray& Format, Kind What, QSize Size,
                                        const std::atomic<bool>* Cancelled, bool Urgent)
{
    Along along;
    along.Fd = Fd;
    along.Cancelled = Cancelled;
    return Submit(RequestFor(Format, What, Size), along, Urgent);
}

DecoderPool::Result DecoderPool::DecodeArriving(const GrowingMemory& Bytes, const QByteArray& Format,
                                                const SizeFor& Size, const std::atomic<bool>* Reading,
                                                const std::atomic<bool>* Cancelled, bool Urgent)
{
    // An empty QSize sends -1 by -1: the real size is settled later, in AnswerSize, once the
    // decoder has reported the picture's drawn size.
    DecoderWire::Request request = RequestFor(Format, Kind::Sized, QSize());
    request.Bytes = std::int64_t(Bytes.Size());
    Along along;
    along.Fd = Bytes.Descriptor();
    along.Page = Bytes.PageDescriptor();
    // Keeping the address is sound because Submit returns only when the decode is over.
    along.Size = &Size;
    along.Reading = Reading;
    along.Cancelled = Cancelled;
    return Submit(request, along, Urgent);
}

DecoderPool::Result DecoderPool::Submit(const DecoderWire::Request& request, const Along& along, bool urgent)
{
    Slot* slot = nullptr;
    try {
        slot = &Acquire(along.Cancelled, urgent);
    } catch (const std::runtime_error&) {
        Result stopped;
        stopped.Cancelled = true;
        return stopped;
    }
    // Ask has given its memory share back by the time it returns, so the slot is freed with
    // nothing still held for it.
    Result result = Ask(*slot, request, along);
    Release(*slot);
    return result;
}

// True means the socket has something to tell, which may also be a hang-up; the receive that
// follows finds out which. On false the decoder has already been replaced and the result filled
// in, so the caller only returns.
bool DecoderPool::Await(Slot& slot, const Along& along, std::chrono::steady_clock::time_point& deadline,
                        Result& result)
{
    for (;;) {
        pollfd watch{slot.Socket, POLLIN, 0};
        if (::poll(&watch, 1, WatchMs) > 0)
            return true;
        if (along.Cancelled && along.Cancelled->load()) {
            End(slot, true);
            result.Cancelled = true;
            return false;
        }
        // While the source is still being read the deadline moves along, so a slow medium is not
        // counted as decoding time.
        if (along.Reading && along.Reading->load())
            deadline = std::chrono::steady_clock::now() + Deadline;
        if (std::chrono::steady_clock::now() > deadline) {
            result.Problem = "it took longer than " + std::to_string(Deadline.count() / 1000) + " s; " + End(slot, true);
            return false;
        }
    }
}

// Target is both the memory of an earlier question and the answer. A second question finds it
// valid, resets it and is refused, as is one from a request without a size function.
bool DecoderPool::AnswerSize(Slot& slot, const DecoderWire::Reply& question, const Along& along, QSize& target)
{
    const QSize drawn(question.DrawnWidth, question.DrawnHeight);
    // Asked once per request, and only by a Sized one.
    target = along.Size && !target.isValid() && !drawn.isEmpty() ? (*along.Size)(drawn) : QSize();
    DecoderWire::Request answer;
    answer.What = target.isValid() && !target.isEmpty() ? Kind::Target : Kind::Refused;
    answer.Width = target.width();
    answer.Height = target.height();
    return DecoderSocket::Send(slot.Socket, &answer, sizeof answer);
}

// Reserves memory from the common budget, then raises the decoder's own limit to match. A need of
// 100 MB reserves 125 MB plus Slack.
DecoderPool::Share DecoderPool::Grant(Slot& slot, std::int64_t need, std::int64_t& held,
                                      const std::atomic<bool>* cancelled)
{
    // A decoder's own workings (its threads' stacks, its tables, colour conversion) grow with
    // the picture beyond what the header's count says.
    const std::int64_t share = need + need / 4 + Slack;
    // A share above the whole budget could never be met, so it is refused at once instead of
    // waiting forever.
    if (share > Budget)
        return Share::Refused;
    {
        std::unique_lock lock(Lock);
        while (Granted + share > Budget) {
            if (cancelled && cancelled->load())
                return Share::Cancelled;
            Freed.wait_for(lock, std::chrono::milliseconds(WatchMs));
        }
        Granted += share;
    }
    // Counted before the limit is raised, so that GiveBack returns the share even when raising
    // fails and the answer is a refusal.
    held += share;
    return RaiseLimit(slot.Pid, share) ? Share::Granted : Share::Refused;
}

// Returns all that one request was granted, however many times it asked, and brings the decoder's
// limit down to Idle bytes above what it maps now. If End has run meanwhile, the limit applies to
// the successor.
void DecoderPool::GiveBack(Slot& slot, std::int64_t& held)
{
    if (held == 0)
        return;
    {
        std::lock_guard lock(Lock);
        Granted -= held;
    }
    held = 0;
    Freed.notify_all();
    if (slot.Pid > 0)
        RaiseLimit(slot.Pid, Idle);
}

// Holds one whole conversation; the slot must be Busy for this caller. Each turn of the loop
// handles one message: a header is answered with a size, a positive NeedBytes with a grant or
// refusal, and anything else is the final reply.
DecoderPool::Result DecoderPool::Ask(Slot& slot, const DecoderWire::Request& request, const Along& along)
{
    const std::atomic<bool>* cancelled = along.Cancelled;
    Result result;
    // A decoder that died while it waited (the system short of memory, say) is replaced before
    // it is given a picture; the picture is not its to fail.
    siginfo_t ended{};
    // WNOWAIT leaves the exit status in place for End to collect. With WNOHANG the call also
    // succeeds for a living decoder, but then si_pid stays 0.
    if (slot.Pid > 0 && ::waitid(P_PID, id_t(slot.Pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == slot.Pid)
        End(slot, false);
    if (slot.Pid <= 0)
        Start(slot);
    if (slot.Pid <= 0 || !DecoderSocket::Send(slot.Socket, &request, sizeof request, along.Fd, along.Page)) {
        result.Problem = End(slot, true);
        return result;
    }
    std::int64_t held = 0;
    // Runs on every return below, so no path can keep a part of the budget.
    struct GiveBackOnExit {
        DecoderPool& Pool;
        Slot& Of;
        std::int64_t& Held;
        ~GiveBackOnExit() { Pool.GiveBack(Of, Held); }
    } giveBack{*this, slot, held};
    auto deadline = std::chrono::steady_clock::now() + Deadline;
    DecoderWire::Reply reply;
    int pixels = -1;
    QSize target;
    for (;;) {
        if (!Await(slot, along, deadline, result))
            return result;
        const ssize_t n = DecoderSocket::Receive(slot.Socket, &reply, sizeof reply, &pixels);
        if (n <= 0 || reply.Version != DecoderWire::Version) {
            if (pixels >= 0)
                ::close(pixels);
            // Zero bytes mean the decoder closed its end, so it is left to finish and its own exit
            // status is reported. A failed receive or a wrong version means it may still be
            // running, and it is killed.
            result.Problem = End(slot, n != 0);
            return result;
        }
        if (reply.Header) {
            // A descriptor that comes with a question is not wanted. Setting pixels to -1 keeps it
            // from being closed twice.
            if (pixels >= 0)
                ::close(std::exchange(pixels, -1));
            if (!AnswerSize(slot, reply, along, target)) {
                result.Problem = End(slot, true);
                return result;
            }
            deadline = std::chrono::steady_clock::now() + Deadline;
            continue;
        }
        if (reply.NeedBytes <= 0)
            break;
        // The decoder asks for its share before it decodes; waiting for it is no decoding time.
        if (pixels >= 0)
            ::close(std::exchange(pixels, -1));
        const Share share = Grant(slot, reply.NeedBytes, held, cancelled);
        if (share == Share::Cancelled) {
            End(slot, true);
            result.Cancelled = true;
            return result;
        }
        DecoderWire::Request answer;
        answer.What = share == Share::Granted ? Kind::Granted : Kind::Refused;
        if (!DecoderSocket::Send(slot.Socket, &answer, sizeof answer)) {
            result.Problem = End(slot, true);
            return result;
        }
        deadline = std::chrono::steady_clock::now() + Deadline;
    }
    // The text comes from another process, so its end is set here before it is read as a string.
    reply.Problem[sizeof reply.Problem - 1] = '\0';
    result.Drawn = QSize(reply.DrawnWidth, reply.DrawnHeight);
    result.HasAlpha = reply.HasAlpha != 0;
    if (!reply.Decoded) {
        if (pixels >= 0)
            ::close(pixels);
        result.Problem = reply.Problem[0] ? reply.Problem : "it does not decode";
        return result;
    }
    if (request.What != Kind::Info) {
        result.Image = MapPixels(reply, pixels);
        // A Sized picture must have exactly the size agreed in AnswerSize. If no size was agreed,
        // target is invalid and no image can match it.
        if (result.Image.isNull() || (request.What == Kind::Sized && result.Image.size() != target)) {
            // A decoder that answers so is no longer trusted with another picture.
            result.Problem = "the decoder's answer was malformed; " + End(slot, true);
            return result;
        }
    } else if (pixels >= 0) {
        ::close(pixels);
    }
    result.Decoded = true;
    return result;
}
