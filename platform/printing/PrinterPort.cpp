#include "platform/printing/PrinterPort.h"

#include "platform/files/Files.h"
#include "platform/system/Journal.h"
#include "platform/files/Paths.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A device that reports itself ready while it stays busy (a driver without a poll method)
// is tried again after this pause, so that the wait neither spins nor passes the limit.
constexpr std::chrono::milliseconds BusyPause(10);

struct PortError {
    std::string Reason;
};

[[noreturn]] void Fail(const std::string& what, int error = 0)
{
    throw PortError{error ? what + ": " + std::strerror(error) : what};
}

class Fd {
public:
    explicit Fd(int fd) : Value(fd) {}
    ~Fd() { if (Value >= 0) ::close(Value); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Value;
};

// A reader that goes away must not kill the kiosk with SIGPIPE: the signal is held back
// while writing and a pending one is taken before it is let through again.
class NoSigPipe {
public:
    NoSigPipe()
    {
        sigemptyset(&Pipe);
        sigaddset(&Pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        WasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &Pipe, &Old);
    }
    ~NoSigPipe()
    {
        timespec none{0, 0};
        if (!WasPending)
            while (sigtimedwait(&Pipe, nullptr, &none) > 0) {
            }
        pthread_sigmask(SIG_SETMASK, &Old, nullptr);
    }
    NoSigPipe(const NoSigPipe&) = delete;
    NoSigPipe& operator=(const NoSigPipe&) = delete;

private:
    sigset_t Pipe;
    sigset_t Old;
    bool WasPending = false;
};

// The one limit of a copy, from the port's opening to its last byte.
class Deadline {
public:
    explicit Deadline(int milliseconds) : Limit(milliseconds), End(Clock::now() + std::chrono::milliseconds(milliseconds)) {}
    int Left() const
    {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(End - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }
    [[noreturn]] void Missed() const
    {
        Fail("the port did not take the ticket within " + std::to_string(Limit) + " ms");
    }

private:
    int Limit;
    Clock::time_point End;
};

// Writes to a descriptor that never blocks, waiting for the port with poll within the limit.
void WriteAll(int fd, std::string_view bytes, const Deadline& deadline)
{
    NoSigPipe guard;
    bool readyButBusy = false;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            readyButBusy = false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            Fail("write failed", errno);
        if (deadline.Left() == 0)
            deadline.Missed();
        if (readyButBusy)
            std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(BusyPause, std::chrono::milliseconds(deadline.Left())));
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, deadline.Left());
        if (ready < 0 && errno != EINTR)
            Fail("cannot wait for the port", errno);
        readyButBusy = ready > 0;
    }
}

void WriteToSocket(const std::string& path, std::string_view bytes, const Deadline& deadline)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        Fail("socket path too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
        Fd s(::socket(AF_UNIX, type | SOCK_CLOEXEC, 0));
        if (s.Value < 0)
            Fail("cannot make a socket", errno);
        // A listener whose queue is full keeps connect waiting: it counts against the limit.
        const int left = std::max(deadline.Left(), 1);
        timeval limit{left / 1000, (left % 1000) * 1000};
        ::setsockopt(s.Value, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if (::connect(s.Value, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (errno == EPROTOTYPE)
                continue;
            if (errno == EAGAIN || errno == EINPROGRESS)
                deadline.Missed();
            Fail("cannot connect", errno);
        }
        ::fcntl(s.Value, F_SETFL, ::fcntl(s.Value, F_GETFL) | O_NONBLOCK);
        WriteAll(s.Value, bytes, deadline);
        return;
    }
    Fail("the socket takes neither streams nor datagrams");
}

void WriteToDevice(const std::string& path, std::string_view bytes, const Deadline& deadline)
{
    // Non-blocking open: a FIFO without a reader fails at once instead of waiting forever.
    Fd f(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (f.Value < 0)
        Fail(errno == ENXIO ? "nobody reads it" : "cannot open", errno == ENXIO ? 0 : errno);
    WriteAll(f.Value, bytes, deadline);
}

void WriteToNewFile(const std::string& path, std::string_view bytes, const Deadline& deadline)
{
    Fd f(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666));
    if (f.Value < 0)
        Fail("cannot create", errno);
    WriteAll(f.Value, bytes, deadline);
    if (::close(f.Value) != 0) {
        f.Value = -1;
        Fail("cannot write", errno);
    }
    f.Value = -1;
}

void WriteToPort(const std::string& path, std::string_view bytes, const Deadline& deadline)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            Fail("cannot reach it", errno);
        WriteToNewFile(path, bytes, deadline);
    } else if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        WriteToDevice(path, bytes, deadline);
    } else if (S_ISSOCK(st.st_mode)) {
        WriteToSocket(path, bytes, deadline);
    } else if (S_ISREG(st.st_mode)) {
        Fail("a file of that name exists and is left alone");
    } else {
        Fail("it is neither a device, a pipe, a socket nor a new file");
    }
}

} // namespace

bool CopyFileToPort(std::string_view File, std::string_view Port, int LimitMilliseconds)
{
    const std::string port = NativePath(Port);
    try {
        const std::string bytes = ReadFileBytes(File);
        WriteToPort(port, bytes, Deadline(LimitMilliseconds));
        return true;
    } catch (const PortError& e) {
        WriteJournalError("Printer port \"" + port + "\": " + e.Reason + "; the ticket was not copied");
    } catch (const std::exception& e) {
        WriteJournalError("Printer port \"" + port + "\": " + e.what() + "; the ticket was not copied");
    }
    return false;
}
