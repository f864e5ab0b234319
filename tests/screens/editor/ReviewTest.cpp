// The order review: its pages of basket items, choosing an item for the editor and the reload
// when the editor closes, back to the photos, and finishing the order.
#include "VisitFixture.h"

#include <algorithm>
#include <map>

class ReviewFixture : public VisitFixture {
protected:
    // A visit with Items basket items, copies 1, 2, 3, 1, ... of format "10x15" at 5.
    void StartWithItems(int items, const std::string& root = "Orders")
    {
        StartVisit({"IMG_0001.jpg"}, root);
        for (int k = 0; k < items; ++k)
            AddItem(k % 3 + 1, "10x15");
        Touch([] { Orvanta->ShowScreen("Zakaz"); });
        ASSERT_TRUE(Form4->Active());
    }

    static int ShownCells()
    {
        int shown = 0;
        for (const auto& cell : Form4->Grid.Cells)
            shown += cell->Visible() && cell->Tag != 0;
        return shown;
    }

    // A release on the form at the centre of cell k, or at (dx, dy) from its top-left corner.
    static void Release(std::size_t k, int dx = -1, int dy = -1)
    {
        const TImage& cell = *Form4->Grid.Cells[k];
        const int x = cell.Left() + (dx < 0 ? cell.Width() / 2 : dx);
        const int y = cell.Top() + (dy < 0 ? cell.Height() / 2 : dy);
        Touch([&] { Form4->FormMouseUp(TMouseButton::mbLeft, x, y); });
    }

    static std::string Caption(std::size_t k) { return Form4->Grid.Captions[k]->Caption(); }
};

namespace {

struct PageCase {
    std::string Name;
    int Items, NextClicks;
    std::string Page, Pages;
    bool Next, Previous;
    int Cells;
};

std::string PageName(const ::testing::TestParamInfo<PageCase>& info) { return info.param.Name; }

} // namespace

class ReviewPages : public ReviewFixture, public ::testing::WithParamInterface<PageCase> {};

TEST_P(ReviewPages, PageDisplayArrowsAndCells)
{
    const PageCase& p = GetParam();
    StartWithItems(p.Items);
    ASSERT_EQ(Form4->Grid.CellCount, 20);
    for (int k = 0; k < p.NextClicks; ++k)
        Touch([] { Form4->Image1Click(); });
    EXPECT_EQ(Form4->Label6.Caption(), p.Page);
    EXPECT_EQ(Form4->Label7.Caption(), p.Pages);
    EXPECT_EQ(Form4->Image1.Visible(), p.Next);
    EXPECT_EQ(Form4->Image2.Visible(), p.Previous);
    EXPECT_EQ(ShownCells(), p.Cells);
    EXPECT_EQ(Form4->Label3.Caption(), "Текст Order1.2");
    EXPECT_EQ(Form4->Label10.Caption(), "4711");
    EXPECT_TRUE(Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Baskets, ReviewPages,
                         ::testing::Values(PageCase{"EmptyBasketReadsOneOfOne", 0, 0, "1", "1", false, false, 0},
                                           PageCase{"TwentyItemsOnOnePage", 20, 0, "1", "1", false, false, 20},
                                           PageCase{"TwentyOneItemsFirstPage", 21, 0, "1", "2", true, false, 20},
                                           PageCase{"TwentyOneItemsSecondPage", 21, 1, "2", "2", false, true, 1}),
                         PageName);

TEST_F(ReviewFixture, CellsShowCopiesAndFormatWithTheSumAbove)
{
    StartWithItems(3);
    EXPECT_EQ(Caption(0), "1 шт.  10x15");
    EXPECT_EQ(Caption(1), "2 шт.  10x15");
    EXPECT_EQ(Caption(2), "3 шт.  10x15");
    EXPECT_EQ(Form4->Grid.Cells[1]->Tag, 2);
    EXPECT_EQ(Form4->Grid.Cells[1]->Picture().FileName(), Korzina->ClientFolder() + "2_2_10x15.jpg");
    EXPECT_EQ(Form4->Label2.Caption(), "30");
}

TEST_F(ReviewFixture, ChosenItemOpensInTheEditorAndItsChangeShowsOnReturn)
{
    StartVisit();
    AddItem(1, "10x15");
    AddItem(2, "20x30", 20);
    Touch([] { Orvanta->ShowScreen("Zakaz"); });

    Release(1);
    ASSERT_TRUE(Form2->Active());
    EXPECT_EQ(Form2->Tag, 1);
    EXPECT_EQ(Form2->PrintFormat, "20x30");
    EXPECT_EQ(Form2->Label4.Caption(), "2");
    EXPECT_EQ(Form2->Image1.Picture().FileName(), Korzina->ClientFolder() + "2_2_20x30.jpg");
    EXPECT_TRUE(Form2->Timer1.Enabled());

    Type("1");
    Touch([] { Form2->Image7Click(); });
    Refresh();
    Touch([] { Form2->Image4Click(); });
    ASSERT_TRUE(Form4->Active());
    EXPECT_EQ(Caption(1), "21 шт.  10x15");
    EXPECT_EQ(Form4->Label2.Caption(), "110");
    const std::string ten(10, ' ');
    EXPECT_EQ(Korzina->ItemPath(2), Korzina->ClientFolder() + "2_21_10x15.jpg" + ten + "21" + ten + "10x15" + ten + "105");
}

// Removing the only item of the last page: the review comes back on that empty page.
TEST_F(ReviewFixture, RemovingTheOnlyItemOfPageTwoReadsTwoOfOne)
{
    StartWithItems(21);
    Touch([] { Form4->Image1Click(); });
    Release(0);
    ASSERT_TRUE(Form2->Active());
    EXPECT_EQ(Form2->Label4.Caption(), "3"); // the 21st item has 3 copies
    Key(0, 0);
    Refresh();
    Touch([] { Form2->Image4Click(); });

    ASSERT_TRUE(Form4->Active());
    EXPECT_EQ(Korzina->ItemCount(), 20);
    EXPECT_EQ(Form4->Label6.Caption(), "2");
    EXPECT_EQ(Form4->Label7.Caption(), "1");
    EXPECT_EQ(ShownCells(), 0);
    EXPECT_FALSE(Form4->Image1.Visible());
    ASSERT_TRUE(Form4->Image2.Visible());

    Touch([] { Form4->Image2Click(); });
    EXPECT_EQ(Form4->Label6.Caption(), "1");
    EXPECT_EQ(ShownCells(), 20);
    EXPECT_FALSE(Form4->Image2.Visible());
}

TEST_F(ReviewFixture, PressOnTheBorderOrOnAnEmptyCellOpensNothing)
{
    StartWithItems(2);
    Release(0, 0, 10);  // left border line
    Release(0, 10, 0);  // top border line
    Release(5);         // an empty cell
    EXPECT_FALSE(Form2->Visible());
    Release(0, 1, 1);
    EXPECT_TRUE(Form2->Active());
    EXPECT_EQ(Form2->Label4.Caption(), "1");
}

TEST_F(ReviewFixture, ItemWhosePhotoIsGoneLeavesItsCellEmpty)
{
    StartVisit();
    AddItem(1, "10x15");
    std::filesystem::remove(NativePath(AddItem(2, "10x15")));
    AddItem(3, "10x15");
    Touch([] { Orvanta->ShowScreen("Zakaz"); });
    EXPECT_TRUE(Form4->Grid.Cells[0]->Visible());
    EXPECT_FALSE(Form4->Grid.Cells[1]->Visible());
    EXPECT_EQ(Form4->Grid.Cells[1]->Tag, 0);
    EXPECT_EQ(Caption(2), "3 шт.  10x15") << "the other cells do not move up";
    EXPECT_EQ(Form4->Label3.Caption(), "Текст Order1.2");
    EXPECT_TRUE(Messages.empty());
    Release(1);
    EXPECT_FALSE(Form2->Visible());
}

// The basket hands the photo's path whole, so an order root with blanks works.
TEST_F(ReviewFixture, OrderRootWithBlanksShowsAndOpensItsItems)
{
    StartWithItems(2, "Order root with blanks");
    EXPECT_EQ(ShownCells(), 2);
    EXPECT_EQ(Form4->Grid.Cells[1]->Picture().FileName(), Korzina->ClientFolder() + "2_2_10x15.jpg");
    Release(1);
    ASSERT_TRUE(Form2->Active());
    EXPECT_FALSE(Form2->Image1.Picture().Empty());
    EXPECT_TRUE(Messages.empty());
}

TEST_F(ReviewFixture, MediumGoneHidesTheReviewAtItsNextActivation)
{
    StartWithItems(1);
    Touch([] { Form4->Image1Click(); }); // not shown, but moves the page
    RemoveMedium();
    Disk->Poll();
    Form2->Show();
    Form2->Hide();
    EXPECT_FALSE(Form4->Visible());
    EXPECT_EQ(Form4->PageOffset, 0);
    EXPECT_EQ(ShownCells(), 0);
}

TEST_F(ReviewFixture, BackToThePhotos)
{
    StartWithItems(1);
    Touch([] { Form4->Image3Click(); });
    EXPECT_TRUE(Form1->Active());
}

namespace {

struct FinishCase {
    std::string Name;
    std::vector<std::string> EndPage;
    bool EndScreen;
};

std::string FinishName(const ::testing::TestParamInfo<FinishCase>& info) { return info.param.Name; }

} // namespace

class ReviewFinish : public ReviewFixture, public ::testing::WithParamInterface<FinishCase> {};

// With no ticket configured nothing is made; the kiosk moves on by [Orvanta] EndPage exactly.
TEST_P(ReviewFinish, WithoutTicketGoesToTheEndOrStartScreen)
{
    Folder.Set("Orvanta", "EndPage", GetParam().EndPage);
    StartWithItems(1);
    Touch([] { Form4->Image5Click(); });
    EXPECT_TRUE(Messages.empty());
    EXPECT_FALSE(Form4->Visible());
    EXPECT_EQ(Form6->Visible(), GetParam().EndScreen);
    EXPECT_TRUE((GetParam().EndScreen ? static_cast<TForm*>(Form6) : Form3)->Active());
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(NativePath(Korzina->OrderFolder)))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"1_1_10x15.jpg", "Order.txt"}));
}

INSTANTIATE_TEST_SUITE_P(EndPage, ReviewFinish,
                         ::testing::Values(FinishCase{"YesShowsTheEndScreen", {"Yes"}, true},
                                           FinishCase{"LowerCaseYesGoesToStart", {"yes"}, false},
                                           FinishCase{"MissingValueGoesToStart", {}, false}),
                         FinishName);

// Photos whose names have blanks after the last dot, a character code page 1251 lacks or bytes
// that are no UTF-8: whichever of them the editor takes goes into the basket, changes in the
// review and finishes; every line keeps its four fields and names its copy on disk.
TEST_F(ReviewFixture, PhotoNamesThatCannotStandInAnItemNameNeverBreakTheOrder)
{
    const std::vector<std::string> names{"Mr. Smith jpg", "IMG_8.日jpg", "\xff\xfe.jpg", "IMG_0004.jpg"};
    Folder.Set("Orvanta", "Ticket", {"\\ticket.txt"});
    Folder.Set("Orvanta", "PrinterPort", {"/dev/null"});
    Folder.Dir.Write("ticket.txt", "#Count# #Summ#\r\n");
    StartVisit(names);
    ASSERT_EQ(Disk->LastIndex(), static_cast<std::int32_t>(names.size()) - 1);
    std::map<std::string, std::string> sources; // item file name: the photo's bytes
    for (std::int32_t k = 0; k <= Disk->LastIndex(); ++k) {
        WritePhoto("card/" + names[static_cast<std::size_t>(k)], 300 + 10 * k, 200); // each its own bytes
        Orvanta->CurrentPhoto = k;
        Touch([] { Orvanta->ShowScreen("Edit"); });
        if (!Form2->Visible())
            continue;
        Type("2");
        Touch([] { Form2->Image4Click(); });
        sources[TKorzina::Field(SplitLines(OrderText()).back(), 0)] = TempDir::Read(Disk->FileName(k));
    }
    ASSERT_GE(sources.size(), 2u) << "the photos with proper extensions did not go in";
    Touch([] { Orvanta->ShowScreen("Zakaz"); });
    EXPECT_EQ(ShownCells(), static_cast<int>(sources.size()));
    Release(0);
    ASSERT_TRUE(Form2->Active());
    Key(0, 0);
    Type("3");
    Touch([] { Form2->Image6Click(); });
    Touch([] { Form2->Image4Click(); });
    ASSERT_TRUE(Form4->Active());

    const std::vector<std::string> lines = SplitLines(OrderText());
    ASSERT_EQ(lines.size(), sources.size() + 1);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string name = TKorzina::Field(lines[i], 0);
        EXPECT_EQ(lines[i], name + std::string(10, ' ') + TKorzina::Field(lines[i], 1) + std::string(10, ' ') +
                                TKorzina::Field(lines[i], 2) + std::string(10, ' ') + TKorzina::Field(lines[i], 3));
        const std::string source = i == 1 ? sources.begin()->second : sources.at(name);
        EXPECT_EQ(TempDir::Read(NativePath(Korzina->ClientFolder() + Cp1251ToUtf8(name))), source) << name;
    }
    EXPECT_TRUE(lines[1].starts_with("1_3_15x21.")) << lines[1];
    Touch([] { Form4->Image5Click(); });
    EXPECT_TRUE(Messages.empty()) << Messages.front();
    const std::size_t others = sources.size() - 1;
    EXPECT_EQ(TempDir::Read(NativePath(Korzina->OrderFolder + "\\ticket.txt")),
              std::to_string(3 + 2 * others) + " " + std::to_string(37 + 10 * others) + ".5\r\n");
}
