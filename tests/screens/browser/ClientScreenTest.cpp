// The client number screen: the keypad's touch areas, the number it builds, and what
// confirm does with it.
#include "BrowserVisit.h"

#include "screens/Keypad.h"
#include "support/CaseName.h"

#include <filesystem>
#include <ostream>

namespace {

struct PressCase {
    int X, Y;
    std::string Caption; // after typing 5 and then pressing (X, Y)
};

void PrintTo(const PressCase& press, std::ostream* out)
{
    *out << "(" << press.X << ", " << press.Y << ") -> " << press.Caption;
}

class KeypadPress : public BrowserVisit, public ::testing::WithParamInterface<PressCase> {};

} // namespace

// Rows count from the bottom, so the pixels that 345 div 4 leaves over belong to the top
// row; the pixel column that 265 div 3 leaves over belongs to the right-hand column.
INSTANTIATE_TEST_SUITE_P(Edges, KeypadPress, ::testing::Values(
    PressCase{0, 0, "57"}, PressCase{264, 0, "59"}, PressCase{263, 1, "59"},
    PressCase{87, 87, "57"}, PressCase{88, 87, "58"}, PressCase{88, 88, "55"},
    PressCase{175, 173, "55"}, PressCase{176, 173, "56"}, PressCase{175, 174, "52"},
    PressCase{0, 259, "51"}, PressCase{264, 259, "53"}, PressCase{0, 260, "0"},
    PressCase{87, 344, "0"}, PressCase{88, 344, "50"}, PressCase{175, 300, "50"},
    PressCase{132, 200, "52"}),
                         [](const auto& c) { return "At" + std::to_string(c.param.X) + "_" + std::to_string(c.param.Y); });

TEST_P(KeypadPress, GivesTheKeyUnderThePoint)
{
    UpToClientScreen();
    Press('5');
    Form5->Image1MouseDown(TMouseButton::mbRight, GetParam().X, GetParam().Y);
    EXPECT_EQ(Form5->Label1.Caption(), GetParam().Caption);
}

TEST_F(BrowserVisit, TypingBuildsTheNumber)
{
    UpToClientScreen();
    EXPECT_EQ(Form5->Label1.Caption(), "0");
    EXPECT_EQ(Form5->Label2.Caption(), "Текст Client1.1");
    Type("123");
    EXPECT_EQ(Form5->Label1.Caption(), "123");
    EXPECT_EQ(Form5->Label2.Caption(), "");
    Type("C");
    EXPECT_EQ(Form5->Label1.Caption(), "0");
    Type("0");
    EXPECT_EQ(Form5->Label1.Caption(), "0");
    Type("K"); // confirm with nothing typed is the digit 0
    EXPECT_EQ(Form5->Label1.Caption(), "0");
    EXPECT_TRUE(OnTop(Form5));
    Type("05");
    EXPECT_EQ(Form5->Label1.Caption(), "5");
}

TEST_F(BrowserVisit, TenDigitsAtMost)
{
    UpToClientScreen();
    Type("12345678901");
    EXPECT_EQ(Form5->Label1.Caption(), "1234567890");
    Type("99");
    EXPECT_EQ(Form5->Label1.Caption(), "1234567890");
    Type("C7");
    EXPECT_EQ(Form5->Label1.Caption(), "7");
}

TEST_F(BrowserVisit, AcceptedNumberOpensItsFolderAndTheBrowser)
{
    UpToClientScreen();
    Type("2147483647K");
    EXPECT_TRUE(std::filesystem::exists(Folder / "Orders/2147483647/Order.txt"));
    EXPECT_FALSE(Form5->Visible());
    EXPECT_TRUE(OnTop(Form1));
    EXPECT_EQ(Form1->Label10.Caption(), "2147483647");
    EXPECT_TRUE(Messages.empty());
}

TEST_F(BrowserVisit, TakenNumberIsRefusedUntilTheNextPress)
{
    Folder.Dir.Write("Orders/42/Order.txt", "0\r\n");
    UpToClientScreen();
    Type("42K");
    EXPECT_EQ(Form5->Label2.Caption(), "Текст Client1.2");
    EXPECT_EQ(Form5->Label1.Caption(), "0");
    EXPECT_TRUE(OnTop(Form5));
    Type("4");
    EXPECT_EQ(Form5->Label2.Caption(), "");
    EXPECT_EQ(Form5->Label1.Caption(), "4");
}

// No folder can carry a number past the 32-bit range: the customer is told as for a taken
// number, instead of being shown a conversion error with the number left standing.
TEST_F(BrowserVisit, NumberAboveTheRangeIsRefusedAndReset)
{
    UpToClientScreen();
    Type("2147483648K");
    EXPECT_EQ(Form5->Label2.Caption(), "Текст Client1.2");
    EXPECT_EQ(Form5->Label1.Caption(), "0");
    EXPECT_TRUE(OnTop(Form5));
    EXPECT_FALSE(std::filesystem::exists(Folder / "Orders/2147483648"));
    EXPECT_TRUE(Messages.empty());
    Type("9999999999K");
    EXPECT_EQ(Form5->Label1.Caption(), "0");
}

TEST_F(BrowserVisit, ShowingAgainStartsFromZeroWithAnEmptyMessageLine)
{
    UpToClientScreen();
    Type("31");
    Form5->Hide();
    Form5->Show();
    EXPECT_EQ(Form5->Label1.Caption(), "0");
    EXPECT_EQ(Form5->Label2.Caption(), "");
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(BrowserVisit, ExitKeyOnTheCardEndsTheProgramWhenTheScreenShows)
{
    WritePhotos(1);
    WriteCardFile("exit.key", "x");
    UpToClientScreen();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(Form5->Label1.Caption(), "0");
}
