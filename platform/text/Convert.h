#pragma once
// Number text: decimal integers and floats with the regional decimal separator.
// Nothing here goes through printf or streams, whose separator follows the process locale.
#include <cstdint>
#include <string>
#include <string_view>

// Decimal text with an optional sign, 32-bit signed range; raises EConvertError
// "'%s' is not a valid integer value" for anything else.
std::int32_t StrToInt(std::string_view text);
std::string IntToStr(std::int64_t value);

// Decimal text with the regional separator and an optional exponent, blanks around allowed;
// raises EConvertError "'%s' is not a valid floating point value" for anything else.
long double StrToFloat(std::string_view text);
// General format: at most 15 significant digits, trailing zeros and a trailing separator
// dropped, fixed notation except below 0.00001 or from 10^15 up.
std::string FloatToStr(long double value);
// An amount of money as a person reads it: rounded to whole cents (half away from zero),
// the regional separator, trailing zeros of the cents dropped ("22.05", "1266.9", "60").
// Amounts too large for whole cents fall back to FloatToStr.
std::string MoneyToStr(long double value);
