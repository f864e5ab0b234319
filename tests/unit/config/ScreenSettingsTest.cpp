// The [Screen] settings as the operator writes them in Config.ini: the fit, a fixed factor with
// either separator, plain bars of a chosen colour, and clear errors for what is not one.
#include "core/Parametry.h"
#include "core/ScreenSettings.h"
#include "platform/system/Errors.h"
#include "platform/text/Regional.h"
#include "platform/text/Text.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using Mode = TScreenScale::TMode;

struct ScaleCase {
    const char* Name;
    const char* Scale;
    const char* Bars;
    Mode Expected;
    double Factor;
    TColor Colour;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.Name; }

class ScreenSettingsRead : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScreenSettingsRead, GivesTheFitTheOperatorAskedFor)
{
    const ScaleCase& c = GetParam();
    const TScreenScale got = ReadScreenScale(c.Scale, c.Bars);
    EXPECT_EQ(got.Mode, c.Expected);
    if (c.Expected == Mode::Fixed) {
        EXPECT_DOUBLE_EQ(got.Factor, c.Factor);
    }
    EXPECT_EQ(got.Bars, c.Colour);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ScreenSettingsRead,
    ::testing::Values(ScaleCase{"Absent", "", "", Mode::Auto, 1, clBlack},
                      ScaleCase{"Auto", "Auto", "", Mode::Auto, 1, clBlack},
                      ScaleCase{"AutoLowerCase", "auto", "", Mode::Auto, 1, clBlack},
                      ScaleCase{"Off", "Off", "", Mode::Off, 1, clBlack},
                      ScaleCase{"OffUpperCase", "OFF", "", Mode::Off, 1, clBlack},
                      ScaleCase{"FactorWithPoint", "1.5", "", Mode::Fixed, 1.5, clBlack},
                      ScaleCase{"FactorWithComma", "1,25", "", Mode::Fixed, 1.25, clBlack},
                      ScaleCase{"SmallestFactor", "0.25", "", Mode::Fixed, 0.25, clBlack},
                      ScaleCase{"Whole", "2", "", Mode::Fixed, 2, clBlack},
                      ScaleCase{"BarColour", "", "203040", Mode::Auto, 1, 0x203040},
                      ScaleCase{"BarColourLowerHex", "Off", "a0b0c0", Mode::Off, 1, 0xA0B0C0}),
    [](const auto& c) { return std::string(c.param.Name); });

struct BadCase {
    const char* Name;
    const char* Scale;
    const char* Bars;
    const char* Key;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.Name; }

class ScreenSettingsRefuse : public ::testing::TestWithParam<BadCase> {};

TEST_P(ScreenSettingsRefuse, NamesTheKeyAndTheValue)
{
    const BadCase& c = GetParam();
    try {
        ReadScreenScale(c.Scale, c.Bars);
        FAIL() << "accepted";
    } catch (const EConvertError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(c.Key), std::string::npos) << message;
        const std::string value = std::string(c.Key) == "[Screen][Scale]" ? c.Scale : c.Bars;
        EXPECT_NE(message.find("'" + value + "'"), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ScreenSettingsRefuse,
    ::testing::Values(BadCase{"Word", "big", "", "[Screen][Scale]"}, BadCase{"Zero", "0", "", "[Screen][Scale]"},
                      BadCase{"Negative", "-1", "", "[Screen][Scale]"},
                      BadCase{"TooSmallToTouch", "0.1", "", "[Screen][Scale]"},
                      BadCase{"LargerThanAnyScreen", "6", "", "[Screen][Scale]"},
                      BadCase{"FactorWithUnit", "1.5x", "", "[Screen][Scale]"},
                      BadCase{"ColourName", "", "black", "[Screen][Bars]"},
                      BadCase{"ShortColour", "", "fff", "[Screen][Bars]"},
                      BadCase{"ColourWithHash", "", "#000000", "[Screen][Bars]"}),
    [](const auto& c) { return std::string(c.param.Name); });

// The keys are read from the store like every other setting; a kiosk without them fits
// automatically with black bars.
TEST(ScreenSettingsConfig, ReadsTheKeysFromConfigIni)
{
    TempDir dir;
    TParametry withKeys(dir.Write("Config.ini", Utf8ToCp1251("[Disk][Drv]\r\nx\r\n\r\n[Screen][Scale]\r\n1.5\r\n"
                                                              "[Screen][Bars]\r\n102030\r\n")));
    Parametry = &withKeys;
    const TScreenScale set = ReadScreenScale();
    EXPECT_EQ(set.Mode, Mode::Fixed);
    EXPECT_DOUBLE_EQ(set.Factor, 1.5);
    EXPECT_EQ(set.Bars, 0x102030u);

    TParametry without(dir.Write("Plain.ini", Utf8ToCp1251("[Disk][Drv]\r\nx\r\n")));
    Parametry = &without;
    const TScreenScale plain = ReadScreenScale();
    EXPECT_EQ(plain.Mode, Mode::Auto);
    EXPECT_EQ(plain.Bars, clBlack);
    Parametry = nullptr;
}

// The factor is read whatever the kiosk's decimal separator is.
TEST(ScreenSettingsConfig, FactorReadsWithACommaLocale)
{
    const char saved = Regional().DecimalSeparator;
    Regional().DecimalSeparator = ',';
    EXPECT_DOUBLE_EQ(ReadScreenScale("1.5", "").Factor, 1.5);
    EXPECT_DOUBLE_EQ(ReadScreenScale("1,5", "").Factor, 1.5);
    Regional().DecimalSeparator = saved;
}

} // namespace
