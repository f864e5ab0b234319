#include "platform/PrinterPort.h"

#include "platform/Files.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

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

void WriteAll(int fd, std::string_view bytes, int stall)
{
    NoSigPipe guard;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            Fail("write failed", errno);
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, stall) <= 0)
            Fail("the port took no data for " + std::to_string(stall) + " ms");
    }
}

void WriteToSocket(const std::string& path, std::string_view bytes, int stall)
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
        timeval limit{stall / 1000, (stall % 1000) * 1000};
        ::setsockopt(s.Value, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if (::connect(s.Value, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (errno == EPROTOTYPE)
                continue;
            Fail("cannot connect", errno);
        }
        WriteAll(s.Value, bytes, stall);
        return;
    }
    Fail("the socket takes neither streams nor datagrams");
}

void WriteToDevice(const std::string& path, std::string_view bytes, int stall)
{
    // Non-blocking open: a FIFO without a reader fails at once instead of waiting forever.
    Fd f(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (f.Value < 0)
        Fail(errno == ENXIO ? "nobody reads it" : "cannot open", errno == ENXIO ? 0 : errno);
    WriteAll(f.Value, bytes, stall);
}

void WriteToNewFile(const std::string& path, std::string_view bytes, int stall)
{
    Fd f(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666));
    if (f.Value < 0)
        Fail("cannot create", errno);
    WriteAll(f.Value, bytes, stall);
    if (::close(f.Value) != 0) {
        f.Value = -1;
        Fail("cannot write", errno);
    }
    f.Value = -1;
}

void WriteToPort(const std::string& path, std::string_view bytes, int stall)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            Fail("cannot reach it", errno);
        WriteToNewFile(path, bytes, stall);
    } else if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        WriteToDevice(path, bytes, stall);
    } else if (S_ISSOCK(st.st_mode)) {
        WriteToSocket(path, bytes, stall);
    } else if (S_ISREG(st.st_mode)) {
        Fail("a file of that name exists and is left alone");
    } else {
        Fail("it is neither a device, a pipe, a socket nor a new file");
    }
}

} // namespace

bool CopyFileToPort(std::string_view File, std::string_view Port, int StallMilliseconds)
{
    try {
        WriteToPort(NativePath(Port), ReadFileBytes(File), StallMilliseconds);
        return true;
    } catch (const PortError& e) {
        std::cerr << "Printer port \"" << Port << "\": " << e.Reason << "; the ticket was not copied\n";
    } catch (const std::exception& e) {
        std::cerr << "Printer port \"" << Port << "\": " << e.what() << "; the ticket was not copied\n";
    }
    return false;
}
