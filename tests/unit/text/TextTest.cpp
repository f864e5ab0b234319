#include "platform/text/Text.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

class SplitLinesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesTest, SplitsAtEveryKindOfLineEnd)
{
    EXPECT_EQ(SplitLines(GetParam().text), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitLinesTest, ::testing::Values(
    SplitCase{"Empty", "", {}},
    SplitCase{"NoLineEnd", "a", {"a"}},
    SplitCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
    SplitCase{"LoneLf", "a\nb", {"a", "b"}},
    SplitCase{"LoneCr", "a\rb\r", {"a", "b"}},
    SplitCase{"LfCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
    SplitCase{"EmptyLinesKept", "\r\n\r\nx", {"", "", "x"}},
    SplitCase{"OnlyLineEnd", "\r\n", {""}},
    SplitCase{"NulEndsText", std::string("a\r\nb\0c\r\nd", 10), {"a", "b"}},
    SplitCase{"NulFirst", std::string("\0abc", 4), {}}),
    [](const auto& tc) { return tc.param.name; });

TEST(JoinLinesCrLf, EndsEveryLineWithCrLf)
{
    EXPECT_EQ(JoinLinesCrLf({"0", "a"}), "0\r\na\r\n");
    EXPECT_EQ(JoinLinesCrLf({}), "");
    EXPECT_EQ(SplitLines(JoinLinesCrLf({"x", "", "y"})), (std::vector<std::string>{"x", "", "y"}));
}

struct CodePageCase {
    const char* name;
    std::string cp1251;
    std::string utf8;
};

class CodePageTest : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageTest, DecodesAndEncodes)
{
    EXPECT_EQ(Cp1251ToUtf8(GetParam().cp1251), GetParam().utf8);
    EXPECT_EQ(Utf8ToCp1251(GetParam().utf8), GetParam().cp1251);
}

INSTANTIATE_TEST_SUITE_P(Cases, CodePageTest, ::testing::Values(
    CodePageCase{"Ascii", "Price10x15", "Price10x15"},
    CodePageCase{"Cyrillic", "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
    CodePageCase{"YoAndCapitals", "\xA8\xB8\xC0\xDF", "ЁёАЯ"},
    CodePageCase{"Pieces", "10 \xF8\xF2.", "10 шт."},
    CodePageCase{"Empty", "", ""}),
    [](const auto& tc) { return tc.param.name; });

TEST(CodePage, UnrepresentableBecomesQuestionMark)
{
    EXPECT_EQ(Utf8ToCp1251("a€b"), "a\x88" "b"); // the euro sign is in 1251
    EXPECT_EQ(Utf8ToCp1251("a中b"), "a?b");
    EXPECT_EQ(Utf8ToCp1251("a\xFF" "b"), "a?b");      // not UTF-8 at all
    EXPECT_EQ(Utf8ToCp1251("a\xD0"), "a?");           // cut-off sequence
}

// Every byte comes back from a round trip, 0x98 (which 1251 leaves undefined) included.
TEST(CodePage, EveryByteSurvivesARoundTrip)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
    EXPECT_EQ(Cp1251ToUtf8("a\x98" "b"), "a\xC2\x98" "b");
}

TEST(Trim, RemovesControlCharactersAndBlanksOnly)
{
    EXPECT_EQ(Trim(" \t\x01x y\r\n "), "x y");
    EXPECT_EQ(Trim("\xC0 "), "\xC0"); // code 192 is a letter, never trimmed
    EXPECT_EQ(Trim("   "), "");
}

TEST(AnsiLowerCase, LowersLatinAndCyrillic)
{
    EXPECT_EQ(AnsiLowerCase("IMG_1.JPG"), "img_1.jpg");
    EXPECT_EQ(AnsiLowerCase("ФОТО Ёж Ђ"), "фото ёж ђ");
    EXPECT_EQ(AnsiLowerCase("ÄÖ"), "ÄÖ");
}

TEST(LastChars, CountsCharactersNotBytes)
{
    EXPECT_EQ(LastChars("IMG.JPG", 3), "JPG");
    EXPECT_EQ(LastChars("ab", 3), "ab");
    EXPECT_EQ(LastChars("фото", 3), "ото");
    EXPECT_EQ(LastChars("", 3), "");
}

} // namespace
