#include "platform/text/Convert.h"

#include "platform/system/Errors.h"
#include "platform/text/Regional.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

std::int32_t StrToInt(std::string_view text)
{
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-'))
        digits.remove_prefix(1);
    bool ok = !digits.empty();
    for (char c : digits)
        ok = ok && c >= '0' && c <= '9';
    std::int32_t value = 0;
    if (ok) {
        // from_chars takes "-" but not "+".
        std::string_view number = text[0] == '+' ? text.substr(1) : text;
        auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        ok = ec == std::errc() && end == number.data() + number.size();
    }
    if (!ok)
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

std::string IntToStr(std::int64_t value)
{
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::string(buffer, end);
}

long double StrToFloat(std::string_view text)
{
    const char sep = Regional().DecimalSeparator;
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ')
        ++b;
    while (e > b && text[e - 1] == ' ')
        --e;
    // Rebuild the number with "." so that from_chars reads it; refuse any other shape.
    std::string normal;
    std::size_t i = b;
    auto digitsAt = [&](std::size_t& p) {
        std::size_t start = p;
        while (p < e && text[p] >= '0' && text[p] <= '9')
            normal += text[p++];
        return p - start;
    };
    if (i < e && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            normal += '-';
        ++i;
    }
    std::size_t mantissa = digitsAt(i);
    if (i < e && text[i] == sep) {
        normal += '.';
        ++i;
        mantissa += digitsAt(i);
    }
    bool ok = mantissa > 0;
    if (ok && i < e && (text[i] == 'e' || text[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < e && (text[i] == '+' || text[i] == '-'))
            normal += text[i++];
        ok = digitsAt(i) > 0;
    }
    long double value = 0;
    if (ok && i == e) {
        auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
        ok = ec == std::errc() && end == normal.data() + normal.size();
    } else {
        ok = false;
    }
    if (!ok)
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return value;
}

std::string FloatToStr(long double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    if (value == 0)
        return "0";
    // 15 significant digits, correctly rounded: d.dddddddddddddde±x
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    (void)ec;
    std::string_view s(buffer, static_cast<std::size_t>(end - buffer));
    bool negative = s.front() == '-';
    if (negative)
        s.remove_prefix(1);
    std::size_t ePos = s.find('e');
    std::string digits;
    for (char c : s.substr(0, ePos))
        if (c != '.')
            digits += c;
    int exponent = std::atoi(std::string(s.substr(ePos + 1)).c_str());
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    const char sep = Regional().DecimalSeparator;
    std::string out = negative ? "-" : "";
    if (exponent < -5 || exponent >= 15) {
        out += digits[0];
        if (digits.size() > 1) {
            out += sep;
            out += digits.substr(1);
        }
        out += 'E';
        out += IntToStr(exponent);
    } else if (exponent >= 0) {
        auto whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out += digits + std::string(whole - digits.size(), '0');
        } else {
            out += digits.substr(0, whole);
            out += sep;
            out += digits.substr(whole);
        }
    } else {
        out += '0';
        out += sep;
        out += std::string(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    }
    return out;
}

std::string MoneyToStr(long double value)
{
    // Past 10^15 cents no longer fit the 64-bit count exactly; such sums are no real order.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15L)
        return FloatToStr(value);
    const auto cents = static_cast<std::int64_t>(std::roundl(value * 100));
    const std::int64_t whole = (cents < 0 ? -cents : cents) / 100;
    const std::int64_t fraction = (cents < 0 ? -cents : cents) % 100;
    std::string out = IntToStr(whole);
    if (cents < 0)
        out.insert(out.begin(), '-');
    if (fraction == 0)
        return out;
    std::string digits = {static_cast<char>('0' + fraction / 10), static_cast<char>('0' + fraction % 10)};
    if (digits.back() == '0')
        digits.pop_back();
    return out + Regional().DecimalSeparator + digits;
}
