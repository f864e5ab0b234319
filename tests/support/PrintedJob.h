#pragma once
// What a CUPS queue prints, as the tests see it: a network printer on a loopback port, and
// the text of a printed PDF.
#include "support/Command.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// A network printer on a loopback port, as a CUPS queue with the socket backend reaches it:
// it takes one job and keeps its bytes.
class LoopbackPrinter {
public:
    explicit LoopbackPrinter(int port)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ready_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(listener_, 1) == 0;
    }
    ~LoopbackPrinter() { ::close(listener_); }
    LoopbackPrinter(const LoopbackPrinter&) = delete;
    LoopbackPrinter& operator=(const LoopbackPrinter&) = delete;

    bool Ready() const { return ready_; }

    // The bytes of the next job; "" when none comes within the time given.
    std::string TakeJob(int milliseconds)
    {
        pollfd waiting {listener_, POLLIN, 0};
        if (::poll(&waiting, 1, milliseconds) <= 0)
            return {};
        int job = ::accept(listener_, nullptr, nullptr);
        std::string bytes;
        char buffer[65536];
        for (;;) {
            pollfd in {job, POLLIN, 0};
            if (::poll(&in, 1, milliseconds) <= 0)
                break;
            ssize_t n = ::read(job, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(job);
        return bytes;
    }

private:
    int listener_ = -1;
    bool ready_ = false;
};

// Runs of blanks count as one: the placement of text in a PDF is the printer's.
inline std::string Squeezed(const std::string& text)
{
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\f';
        if (blank && (out.empty() || out.back() == ' ' || out.back() == '\n'))
            continue;
        out += blank ? ' ' : c;
    }
    return out;
}
