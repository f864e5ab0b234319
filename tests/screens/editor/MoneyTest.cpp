// Sums as a customer and a cashier read them: every board and the ticket show the basket's
// amount in whole cents, the same on each, while Order.txt keeps the arithmetic it always had.
#include "EditorVisit.h"
#include "support/CaseName.h"

#include "platform/text/Regional.h"

namespace {

struct Item {
    std::int32_t Copies;
    std::string Format;
    float Price;
};

struct MoneyCase {
    std::string Name;
    std::vector<Item> Items;
    // Applied to the first line after the items go in: a new count, 0 removes it, -1 leaves it.
    std::int32_t FirstLineCopies;
    std::string Shown;     // with "." as separator
    std::string FormatSum; // the ticket's 10x15 sum, with "."
};

std::string WithSeparator(std::string text, char separator)
{
    std::replace(text.begin(), text.end(), '.', separator);
    return text;
}

} // namespace

class MoneyShown : public EditorVisit, public ::testing::WithParamInterface<std::tuple<char, MoneyCase>> {
protected:
    void SetUp() override
    {
        EditorVisit::SetUp();
        saved_ = Regional().DecimalSeparator;
    }
    void TearDown() override
    {
        Regional().DecimalSeparator = saved_;
        EditorVisit::TearDown();
    }

    // The ticket's total and 10x15 sum, as FinishOrder fills them.
    std::string Ticket()
    {
        Korzina->FinishOrder();
        return TempDir::Read(NativePath(Korzina->OrderFolder + "\\ticket.txt"));
    }

private:
    char saved_ = '.';
};

TEST_P(MoneyShown, EveryBoardAndTheTicketShowTheSameAmountInCents)
{
    const auto& [separator, c] = GetParam();
    Folder.Set("Orvanta", "Ticket", {"\\ticket.txt"});
    Folder.Set("Orvanta", "PrinterPort", {"/dev/null"});
    Folder.Dir.Write("ticket.txt", "#Summ#|#10x15Summ#\r\n");
    StartVisit();
    Regional().DecimalSeparator = separator;
    for (const Item& item : c.Items)
        AddItem(item.Copies, item.Format, item.Price);
    if (c.FirstLineCopies >= 0) {
        Korzina->ItemPath(1); // the line the review would have chosen
        Korzina->ChangeItem(c.FirstLineCopies, c.Items[0].Format, c.Items[0].Price);
    }
    const std::string shown = WithSeparator(c.Shown, separator);
    const std::string stored = SplitLines(OrderText())[0];

    Touch([] { Orvanta->ShowScreen("Main"); });
    EXPECT_EQ(Form1->Label2.Caption(), shown) << "browser";
    Orvanta->CurrentPhoto = 0;
    Touch([] { Orvanta->ShowScreen("Edit"); });
    ASSERT_TRUE(Form2->Visible());
    Refresh();
    EXPECT_EQ(Form2->Label3.Caption(), shown) << "editor";
    Touch([] { Orvanta->ShowScreen("Zakaz"); });
    EXPECT_EQ(Form4->Label2.Caption(), shown) << "review";
    Touch([] { Orvanta->ShowScreen("End"); });
    EXPECT_EQ(Form6->Label4.Caption(), shown) << "end screen";
    EXPECT_EQ(Ticket(), shown + "|" + WithSeparator(c.FormatSum, separator) + "\r\n");
    EXPECT_TRUE(Messages.empty()) << Messages.front();
    // The order station reads Order.txt: its total stays the unrounded text it always was.
    EXPECT_EQ(SplitLines(OrderText())[0], stored);
}

INSTANTIATE_TEST_SUITE_P(
    Baskets, MoneyShown,
    ::testing::Combine(::testing::Values('.', ','),
                       ::testing::Values(MoneyCase{"ThreeAt7_35", {{3, "10x15", 7.35f}}, -1, "22.05", "22.05"},
                                         MoneyCase{"SevenAt12_9", {{7, "10x15", 12.9f}}, -1, "90.3", "90.3"},
                                         MoneyCase{"OneAt31_25AndNinetyNineAt7_35",
                                                   {{1, "15x21", 31.25f}, {99, "10x15", 7.35f}}, -1, "758.9", "727.65"},
                                         MoneyCase{"ThreeAt0_1", {{3, "10x15", 0.1f}}, -1, "0.3", "0.3"},
                                         MoneyCase{"WholePrices", {{3, "10x15", 20}}, -1, "60", "60"},
                                         MoneyCase{"ChangedToFiveCopies", {{3, "10x15", 7.35f}, {1, "15x21", 12.9f}}, 5,
                                                   "49.65", "36.75"},
                                         MoneyCase{"FirstLineRemoved", {{1, "15x21", 31.25f}, {3, "10x15", 7.35f}}, 0,
                                                   "22.05", "22.05"})),
    [](const auto& c) { return CaseName(std::string(1, std::get<0>(c.param) == '.' ? 'P' : 'C') + std::get<1>(c.param).Name); });
