// Config.ini as the shop edits it: UTF-8 for the editor, 1251 with CR LF back on disk, and
// the first character 1251 has no place for named by line and column.
#include "core/ConfigEdit.h"

#include "platform/text/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(ConfigEdit, EditorGetsUtf8WithPlainLineEndsAndTheFileGets1251WithCrLf)
{
    const std::string file = Utf8ToCp1251("[Message][End1.1]\r\nСпасибо! «Ваш» заказ №1\r\n");
    const std::string text = ConfigEditText(file);
    EXPECT_EQ(text, "[Message][End1.1]\nСпасибо! «Ваш» заказ №1\n");
    EXPECT_EQ(ConfigFileBytes(text), file);
    EXPECT_EQ(ConfigFileBytes("a\r\nb"), "a\r\nb\r\n") << "an editor's CR LF or a missing last line end";
}

// An editor that knew no 1251 saved the file as UTF-8: its letters come back, not their mojibake.
TEST(ConfigEdit, FileSavedAsUtf8IsOpenedAsUtf8)
{
    EXPECT_EQ(ConfigEditText("[Message][End1.1]\r\nСпасибо\r\n"), "[Message][End1.1]\nСпасибо\n");
}

struct UnfitCase {
    const char* Name;
    const char* Text;
    const char* Described; // "" when every character fits
};

void PrintTo(const UnfitCase& c, std::ostream* os) { *os << c.Name; }

class UnfitCharacters : public ::testing::TestWithParam<UnfitCase> {};

TEST_P(UnfitCharacters, AreNamedByLineAndColumnInCharacters)
{
    const std::optional<TUnfitCharacter> unfit = FirstUnfitCharacter(GetParam().Text);
    EXPECT_EQ(unfit ? DescribeUnfit(*unfit) : std::string(), GetParam().Described);
}

INSTANTIATE_TEST_SUITE_P(
    ConfigEdit, UnfitCharacters,
    ::testing::Values(UnfitCase{"EveryCyrillicAndTypographicCharacterFits", "Ёлка «ёж» — №5 € ‰\n", ""},
                      UnfitCase{"RoubleSign", "[Orvanta][Price10x15]\nЦена 7 ₽\n",
                                "line 2, column 8: \"₽\" (U+20BD)"},
                      UnfitCase{"LetterOfAnotherAlphabet", "a\nb\nΩ", "line 3, column 1: \"Ω\" (U+03A9)"},
                      UnfitCase{"Emoji", "Фото 😀", "line 1, column 6: \"😀\" (U+1F600)"},
                      UnfitCase{"ByteThatIsNoUtf8", "Caf\xe9\n", "line 1, column 4: the byte 0xE9, which is no UTF-8"}),
    [](const auto& c) { return std::string(c.param.Name); });

} // namespace
