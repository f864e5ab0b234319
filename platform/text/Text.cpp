#include "platform/text/Text.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace {

// One converter per direction and thread; iconv_open is too costly to repeat per call.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts, replacing each input sequence that cannot be converted by what
    // replace(sequence) gives; skip(in, left) gives how many input bytes it spans.
    template <typename Skip, typename Replace>
    std::string Run(std::string_view input, Skip skip, Replace replace)
    {
        std::string out;
        out.reserve(input.size() * 2);
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        char buffer[1024];
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            std::size_t rc = iconv(cd_, &in, &inLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (rc != static_cast<std::size_t>(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: an unconvertible or cut-off sequence.
            std::size_t n = skip(in, inLeft);
            out += replace(std::string_view(in, n));
            in += n;
            inLeft -= n;
        }
        return out;
    }

private:
    iconv_t cd_;
};

std::size_t Utf8SequenceLength(const char* p, std::size_t left)
{
    auto b = static_cast<unsigned char>(*p);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    if (n > left)
        return 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80)
            return 1;
    return n;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

} // namespace

// The one byte code page 1251 leaves undefined stands for the control character of its
// number, so that text the kiosk only copies (the ticket template, Order.txt) keeps it.
constexpr std::string_view UndefinedByte = "\x98";
constexpr std::string_view UndefinedStandIn = "\xC2\x98"; // U+0098

std::string Cp1251ToUtf8(std::string_view bytes)
{
    thread_local Converter conv("UTF-8", "CP1251");
    return conv.Run(
        bytes, [](const char*, std::size_t) { return std::size_t{1}; },
        [](std::string_view byte) { return byte == UndefinedByte ? UndefinedStandIn : std::string_view("?"); });
}

std::string Utf8ToCp1251(std::string_view text)
{
    thread_local Converter conv("CP1251", "UTF-8");
    return conv.Run(text, Utf8SequenceLength, [](std::string_view character) {
        return character == UndefinedStandIn ? UndefinedByte : std::string_view("?");
    });
}

std::size_t Utf8CharLength(std::string_view text, std::size_t at)
{
    return Utf8SequenceLength(text.data() + at, text.size() - at);
}

std::size_t FirstUnfitForCp1251(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Utf8CharLength(text, i);
        const std::string_view character = text.substr(i, n);
        if (static_cast<unsigned char>(text[i]) >= 0x80 && (n == 1 || Utf8ToCp1251(character) == "?"))
            return i;
        i += n;
    }
    return std::string_view::npos;
}

bool IsUtf8BeyondAscii(std::string_view bytes)
{
    bool beyond = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = Utf8CharLength(bytes, i);
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
            if (n == 1)
                return false;
            beyond = true;
        }
        i += n;
    }
    return beyond;
}

std::vector<std::string> SplitLines(std::string_view text)
{
    if (auto nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string JoinLinesCrLf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

std::string Trim(std::string_view text)
{
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t b = 0, e = text.size();
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}

std::string AnsiLowerCase(std::string_view text)
{
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto b = static_cast<unsigned char>(out[i]);
        if (b >= 'A' && b <= 'Z') {
            out[i] = static_cast<char>(b + 32);
        } else if ((b == 0xD0) && i + 1 < out.size()) {
            // U+0400..U+043F: capitals U+0400..U+042F map to U+0450..U+045F and U+0430..U+044F.
            auto c = static_cast<unsigned char>(out[i + 1]);
            if (c >= 0x80 && c <= 0x8F) {        // U+0400..U+040F -> U+0450..U+045F
                out[i] = static_cast<char>(0xD1);
                out[i + 1] = static_cast<char>(c + 0x10);
            } else if (c >= 0x90 && c <= 0x9F) { // U+0410..U+041F -> U+0430..U+043F
                out[i + 1] = static_cast<char>(c + 0x20);
            } else if (c >= 0xA0 && c <= 0xAF) { // U+0420..U+042F -> U+0440..U+044F
                out[i] = static_cast<char>(0xD1);
                out[i + 1] = static_cast<char>(c - 0x20);
            }
            ++i;
        }
    }
    return out;
}

std::string LastChars(std::string_view text, std::size_t n)
{
    std::size_t pos = text.size();
    for (std::size_t count = 0; count < n && pos > 0; ++count) {
        --pos;
        while (pos > 0 && IsContinuation(text[pos]))
            --pos;
    }
    return std::string(text.substr(pos));
}
