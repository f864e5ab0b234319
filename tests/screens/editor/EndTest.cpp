// The end screen: the finished order's client number and sum, read when it becomes active.
#include "EditorVisit.h"
#include "support/CaseName.h"

#include <fstream>

class EndScreen : public EditorVisit {
protected:
    void SetTotal(const std::string& total)
    {
        std::ofstream(NativePath(Korzina->OrderFolder + "\\Order.txt"), std::ios::binary) << total << "\r\n";
    }
};

class EndScreenSum : public EndScreen,
                     public ::testing::WithParamInterface<std::pair<std::string, std::string>> {};

TEST_P(EndScreenSum, ShowsClientNumberAndSum)
{
    StartVisit();
    SetTotal(GetParam().first);
    Touch([] { Orvanta->ShowScreen("End"); });
    ASSERT_TRUE(Form6->Active());
    EXPECT_EQ(Form6->Label4.Caption(), GetParam().second);
    EXPECT_EQ(Form6->Label5.Caption(), "4711");
    EXPECT_EQ(Form6->Label1.Caption(), "Текст End1.1");
    EXPECT_TRUE(Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Totals, EndScreenSum,
                         ::testing::Values(std::pair<std::string, std::string>{"12.5", "12.5"},
                                           std::pair<std::string, std::string>{"7", "7"},
                                           std::pair<std::string, std::string>{"18.9", "18.9"}),
                         [](const auto& c) { return CaseName("sum " + c.param.first); });

TEST_F(EndScreen, EachCustomerSeesTheirOwnOrder)
{
    StartVisit();
    SetTotal("7");
    Touch([] { Orvanta->ShowScreen("End"); });
    Touch([] { Orvanta->ShowScreen("Start"); });
    ASSERT_EQ(Korzina->CreateClientFolder(Client + 1), Client + 1);
    SetTotal("12.5");
    Touch([] { Orvanta->ShowScreen("End"); });
    EXPECT_EQ(Form6->Label4.Caption(), "12.5");
    EXPECT_EQ(Form6->Label5.Caption(), "4712");
}

TEST_F(EndScreen, TotalNotANumberKeepsBothValues)
{
    StartVisit();
    SetTotal("lots");
    Touch([] { Orvanta->ShowScreen("End"); });
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "'lots' is not a valid floating point value");
    EXPECT_EQ(Form6->Label4.Caption(), "0");
    EXPECT_EQ(Form6->Label5.Caption(), "0");
}
