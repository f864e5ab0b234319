#include "platform/system/Random.h"

#include "platform/system/Errors.h"

#include <cerrno>
#include <sys/random.h>
#include <vector>

std::string RandomHex(std::size_t Bytes)
{
    std::vector<unsigned char> raw(Bytes);
    std::size_t got = 0;
    while (got < Bytes) {
        const ssize_t n = getrandom(raw.data() + got, Bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw Exception("The kernel gives no random numbers");
        got += static_cast<std::size_t>(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : raw) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}
