#include "platform/text/Convert.h"
#include "platform/system/Errors.h"
#include "platform/text/Regional.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct IntCase {
    const char* name;
    const char* text;
    bool valid;
    std::int32_t value;
};

class StrToIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(StrToIntTest, AcceptsSignedDecimalInRangeOnly)
{
    const auto& c = GetParam();
    if (c.valid) {
        EXPECT_EQ(StrToInt(c.text), c.value);
    } else {
        try {
            StrToInt(c.text);
            FAIL() << "accepted " << c.text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid integer value");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StrToIntTest, ::testing::Values(
    IntCase{"Zero", "0", true, 0},
    IntCase{"Plain", "300000", true, 300000},
    IntCase{"Plus", "+7", true, 7},
    IntCase{"Minus", "-12", true, -12},
    IntCase{"LeadingZeros", "007", true, 7},
    IntCase{"Max", "2147483647", true, 2147483647},
    IntCase{"Min", "-2147483648", true, std::numeric_limits<std::int32_t>::min()},
    IntCase{"AboveMax", "2147483648", false, 0},
    IntCase{"TenDigitClientNumber", "9999999999", false, 0},
    IntCase{"Empty", "", false, 0},
    IntCase{"SignOnly", "-", false, 0},
    IntCase{"Blank", " 5", false, 0},
    IntCase{"Trailing", "5x", false, 0},
    IntCase{"Hex", "$1F", false, 0},
    IntCase{"Fraction", "1.5", false, 0},
    IntCase{"Cyrillic", "пять", false, 0}),
    [](const auto& tc) { return tc.param.name; });

TEST(IntToStr, WritesPlainDecimal)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-2147483648LL), "-2147483648");
    EXPECT_EQ(IntToStr(1234), "1234");
}

struct FloatCase {
    const char* name;
    long double value;
    const char* text; // with "." standing for the decimal separator
};

class FloatToStrTest : public ::testing::TestWithParam<std::tuple<char, FloatCase>> {
protected:
    void TearDown() override { Regional().DecimalSeparator = '.'; }
};

std::string WithSeparator(std::string text, char sep)
{
    for (char& c : text)
        if (c == '.')
            c = sep;
    return text;
}

TEST_P(FloatToStrTest, WritesGeneralFormatAndReadsBack)
{
    auto [sep, c] = GetParam();
    Regional().DecimalSeparator = sep;
    const std::string expected = WithSeparator(c.text, sep);
    EXPECT_EQ(FloatToStr(c.value), expected);
    // The text reads back to the value at 15 digits.
    EXPECT_EQ(FloatToStr(StrToFloat(expected)), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FloatToStrTest, ::testing::Combine(::testing::Values('.', ','), ::testing::Values(
    FloatCase{"Float18_9", 18.9f, "18.8999996185303"},
    FloatCase{"Half", 12.5f, "12.5"},
    FloatCase{"Whole", 7.0f, "7"},
    FloatCase{"OneTimesFloat7_2", 1 * static_cast<long double>(7.2f), "7.19999980926514"},
    FloatCase{"Total41", 41.0f, "41"},
    FloatCase{"Negative", -16.25L, "-16.25"},
    FloatCase{"Zero", 0.0L, "0"},
    FloatCase{"NegativeZero", -0.0L, "0"},
    FloatCase{"TenToFifteen", 1e15L, "1E15"},
    FloatCase{"JustBelowTenToFifteen", 999999999999999.0L, "999999999999999"},
    FloatCase{"OneHundredThousandth", 0.00001L, "0.00001"},
    FloatCase{"JustBelowOneHundredThousandth", 0.0000099L, "9.9E-6"},
    FloatCase{"SmallFixed", 0.000123L, "0.000123"},
    FloatCase{"RoundsToFifteenDigits", 2.0L / 3.0L, "0.666666666666667"},
    FloatCase{"Large", 123456789012.5L, "123456789012.5"})),
    [](const auto& tc) {
        return std::string(std::get<1>(tc.param).name) + (std::get<0>(tc.param) == ',' ? "Comma" : "Point");
    });

class MoneyToStrTest : public FloatToStrTest {};

// Whole cents, half away from zero; no trailing zeros; the separator of the region.
TEST_P(MoneyToStrTest, RoundsToWholeCents)
{
    auto [sep, c] = GetParam();
    Regional().DecimalSeparator = sep;
    EXPECT_EQ(MoneyToStr(c.value), WithSeparator(c.text, sep));
}

INSTANTIATE_TEST_SUITE_P(Cases, MoneyToStrTest, ::testing::Combine(::testing::Values('.', ','), ::testing::Values(
    FloatCase{"FloatBelowTheCent", 22.0499992370605L, "22.05"},
    FloatCase{"FloatAboveTheTenth", 1266.90026855469L, "1266.9"},
    FloatCase{"Whole", 60.0L, "60"},
    FloatCase{"HalfCentUp", 0.125L, "0.13"},
    FloatCase{"NegativeHalfCentAwayFromZero", -0.125L, "-0.13"},
    FloatCase{"LessThanHalfACent", 0.004L, "0"},
    FloatCase{"Zero", 0.0L, "0"},
    FloatCase{"TooLargeForCents", 1e15L, "1E15"})),
    [](const auto& tc) {
        return std::string(std::get<1>(tc.param).name) + (std::get<0>(tc.param) == ',' ? "Comma" : "Point");
    });

struct ParseCase {
    const char* name;
    char separator;
    const char* text;
    bool valid;
    long double value;
};

class StrToFloatTest : public ::testing::TestWithParam<ParseCase> {
protected:
    void TearDown() override { Regional().DecimalSeparator = '.'; }
};

TEST_P(StrToFloatTest, ReadsOnlyTheRegionalSeparator)
{
    const auto& c = GetParam();
    Regional().DecimalSeparator = c.separator;
    if (c.valid) {
        EXPECT_EQ(StrToFloat(c.text), c.value);
    } else {
        try {
            StrToFloat(c.text);
            FAIL() << "accepted " << c.text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid floating point value");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StrToFloatTest, ::testing::Values(
    ParseCase{"Integer", '.', "8", true, 8},
    ParseCase{"Point", '.', "12.5", true, 12.5L},
    ParseCase{"Comma", ',', "12,5", true, 12.5L},
    ParseCase{"Negative", ',', "-0,5", true, -0.5L},
    ParseCase{"Blanks", '.', "  7.5 ", true, 7.5L},
    ParseCase{"Exponent", '.', "1.5E3", true, 1500},
    ParseCase{"NegativeExponent", ',', "9,9E-6", true, 9.9E-6L},
    ParseCase{"LeadingSeparator", '.', ".5", true, 0.5L},
    ParseCase{"PointRefusedUnderComma", ',', "12.5", false, 0},
    ParseCase{"CommaRefusedUnderPoint", '.', "12,5", false, 0},
    ParseCase{"ThousandsSeparator", '.', "1,000.5", false, 0},
    ParseCase{"Empty", '.', "", false, 0},
    ParseCase{"SeparatorOnly", '.', ".", false, 0},
    ParseCase{"ExponentWithoutDigits", '.', "1E", false, 0},
    ParseCase{"Word", '.', "abc", false, 0},
    ParseCase{"Tab", '.', "\t5", false, 0}),
    [](const auto& tc) { return tc.param.name; });

TEST(DateAndTime, FollowTheRegionalFormats)
{
    TRegionalSettings saved = Regional();
    Regional().ShortDateFormat = "%d.%m.%Y";
    Regional().LongTimeFormat = "%H:%M:%S";
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 22;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    t.tm_isdst = -1;
    std::time_t when = std::mktime(&t);
    EXPECT_EQ(DateToStr(when), "22.12.2026");
    EXPECT_EQ(TimeToStr(when), "09:05:07");
    Regional() = saved;
    EXPECT_FALSE(DateToStr(when).empty()); // the locale's own %x
}

} // namespace
