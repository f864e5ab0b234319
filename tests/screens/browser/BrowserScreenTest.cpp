// The photo browser: its grid, page display and arrows, choosing a photo, coming back from
// the editor, and pages with photos that do not load.
#include "BrowserVisit.h"

#include "platform/files/Paths.h"

#include <map>
#include <ostream>

namespace {

class Browser : public BrowserVisit {
protected:
    // Cells that show a photo, as "k:name" in cell order.
    std::string ShownCells() const
    {
        std::string shown;
        for (std::size_t k = 0; k < Form1->Grid.Cells.size(); ++k) {
            const TImage& cell = *Form1->Grid.Cells[k];
            const TLabel& caption = *Form1->Grid.Captions[k];
            if (TGrid::PhotoShown(cell) && cell.Visible() && caption.Visible() && !cell.Picture().Empty())
                shown += std::to_string(k) + ":" + caption.Caption() + " ";
        }
        return shown;
    }

    std::size_t ShownCount() const
    {
        std::size_t n = 0;
        for (const auto& cell : Form1->Grid.Cells)
            n += TGrid::PhotoShown(*cell) ? 1 : 0;
        return n;
    }

    // "page of pages, arrows" after a refresh tick, e.g. "1/2 next".
    std::string PageDisplay()
    {
        Form1->Timer1.Tick();
        std::string text = Form1->Label6.Caption() + "/" + Form1->Label7.Caption();
        if (Form1->Image2.Visible())
            text += " previous";
        if (Form1->Image1.Visible())
            text += " next";
        return text;
    }

    // A release in the middle of cell k, or at an offset from its top-left corner.
    void Release(std::size_t k, int dx = -1, int dy = -1)
    {
        const TImage& cell = *Form1->Grid.Cells[k];
        Form1->FormMouseUp(TMouseButton::mbLeft, cell.Left() + (dx < 0 ? cell.Width() / 2 : dx),
                           cell.Top() + (dy < 0 ? cell.Height() / 2 : dy));
    }

    std::string BlueCaptions() const
    {
        std::string blue;
        for (std::size_t k = 0; k < Form1->Grid.Captions.size(); ++k)
            if (Form1->Grid.Captions[k]->Color() == clBlue)
                blue += std::to_string(k) + " ";
        return blue;
    }
};

struct PagingCase {
    const char* Name;
    int Photos;
    std::string FirstPage;  // page display on the first page
    std::size_t FirstShown; // cells showing a photo there
    std::string SecondPage; // after the next arrow, when there is one
    std::size_t SecondShown;
};

void PrintTo(const PagingCase& c, std::ostream* out) { *out << c.Name; }

class Paging : public Browser, public ::testing::WithParamInterface<PagingCase> {};

std::string PagingName(const ::testing::TestParamInfo<PagingCase>& param) { return param.param.Name; }

} // namespace

TEST_F(Browser, GridOfTheWorkedExample)
{
    UpToBrowser();
    ASSERT_EQ(Form1->Grid.CellCount, 20);
    const int lefts[5] = {10, 200, 390, 580, 770};
    const int tops[4] = {10, 150, 290, 430};
    for (std::size_t k = 0; k < 20; ++k) {
        const TImage& cell = *Form1->Grid.Cells[k];
        EXPECT_EQ(cell.Left(), lefts[k % 5]) << k;
        EXPECT_EQ(cell.Top(), tops[k / 5]) << k;
        EXPECT_EQ(cell.Width(), 180);
        EXPECT_EQ(cell.Height(), 120);
        EXPECT_EQ(Form1->Grid.Captions[k]->Top(), tops[k / 5] + 120);
        EXPECT_EQ(Form1->Grid.Captions[k]->Left(), lefts[k % 5] + 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Photos, Paging, ::testing::Values(
    PagingCase{"TwentyOne", 21, "1/2 next", 20, "2/2 previous", 1},
    PagingCase{"Twenty", 20, "1/1", 20, "", 0},
    PagingCase{"None", 0, "1/1", 0, "", 0}), PagingName);

TEST_P(Paging, PageDisplayAndArrows)
{
    WritePhotos(GetParam().Photos);
    UpToBrowser();
    EXPECT_EQ(PageDisplay(), GetParam().FirstPage);
    EXPECT_EQ(ShownCount(), GetParam().FirstShown);
    EXPECT_EQ(Form1->Label3.Caption(), "Текст Main1.2");
    if (GetParam().SecondPage.empty())
        return;
    Form1->Image1Click();
    EXPECT_EQ(Form1->Label3.Caption(), "Текст Main1.1"); // until the next tick
    EXPECT_EQ(PageDisplay(), GetParam().SecondPage);
    EXPECT_EQ(ShownCount(), GetParam().SecondShown);
    EXPECT_TRUE(TGrid::PhotoShown(*Form1->Grid.Cells[0]));
    Form1->Image2Click();
    EXPECT_EQ(PageDisplay(), GetParam().FirstPage);
    EXPECT_EQ(ShownCount(), GetParam().FirstShown);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(Browser, CellsShowTheirPhotosInCatalogueOrder)
{
    WritePhotos(3);
    UpToBrowser();
    std::string expected;
    for (std::int32_t k = 0; k < 3; ++k)
        expected += std::to_string(k) + ":" + ExtractFileName(Disk->FileName(k)) + " ";
    EXPECT_EQ(ShownCells(), expected);
    // The picture is already at the size the cell draws: 240 x 180 shrinks to 160 x 120.
    EXPECT_EQ(Form1->Grid.Cells[0]->Picture().Width(), 160);
    EXPECT_EQ(Form1->Grid.Cells[0]->Picture().Height(), 120);
}

TEST_F(Browser, PressOnABorderLineOrAnEmptyCellChoosesNothing)
{
    WritePhotos(3);
    UpToBrowser();
    Release(1, 0, 60); // the left border line
    Release(1, 90, 0); // the top border line
    Release(4);        // an empty cell
    EXPECT_TRUE(OnTop(Form1));
    EXPECT_EQ(BlueCaptions(), "");
    Release(1, 1, 1); // just inside
    EXPECT_TRUE(OnTop(Form2));
    EXPECT_EQ(Orvanta->CurrentPhoto, 1);
    EXPECT_EQ(BlueCaptions(), "1 ");
}

TEST_F(Browser, BackFromTheEditorOrTheOrderReviewKeepsThePageAndTheBlueCaption)
{
    WritePhotos(23);
    UpToBrowser();
    Form1->Image1Click();
    Release(2);
    ASSERT_TRUE(OnTop(Form2));
    EXPECT_EQ(Orvanta->CurrentPhoto, 22);
    const std::string page = ShownCells();
    Form2->Hide(); // the editor leaves by hiding itself
    EXPECT_TRUE(OnTop(Form1));
    EXPECT_EQ(ShownCells(), page);
    EXPECT_EQ(BlueCaptions(), "2 ");
    EXPECT_EQ(PageDisplay(), "2/2 previous");
    Orvanta->ShowScreen("Zakaz");
    Orvanta->ShowScreen("Main");
    EXPECT_EQ(ShownCells(), page);
    EXPECT_EQ(BlueCaptions(), "2 ");
    EXPECT_EQ(Form1->PageOffset, 20);
    // The next page load makes every caption white again.
    Form1->Image2Click();
    EXPECT_EQ(BlueCaptions(), "");
}

TEST_F(Browser, GarbageAndTruncatedPhotosLeaveTheirCellsEmpty)
{
    WritePhotos(4);
    QImage large(800, 600, QImage::Format_RGB32);
    large.fill(Qt::darkRed);
    const QByteArray camera = CameraJpeg::Make(large, 1, {160, 120});
    WriteCardFile("DCIM/p01.jpg", QByteArray(4000, 'g'));
    // Its head and Exif thumbnail are whole, the photo is not.
    WriteCardFile("DCIM/p02.jpg", camera.left(camera.size() * 2 / 3));
    UpToBrowser();
    std::map<std::string, bool> shown;
    for (std::int32_t k = 0; k < 4; ++k)
        shown[ExtractFileName(Disk->FileName(k))] = TGrid::PhotoShown(*Form1->Grid.Cells[std::size_t(k)]);
    EXPECT_EQ(shown, (std::map<std::string, bool>{{"p00.jpg", true}, {"p01.jpg", false}, {"p02.jpg", false}, {"p03.jpg", true}}));
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(Form1->Grid.Captions[k]->Visible(), TGrid::PhotoShown(*Form1->Grid.Cells[k])) << k;
    EXPECT_EQ(ShownCount(), 2u);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(Browser, BasketButtonFollowsTheBasketTotal)
{
    WritePhotos(2);
    UpToBrowser();
    EXPECT_EQ(PageDisplay(), "1/1");
    EXPECT_FALSE(Form1->Image3.Visible());
    Orvanta->PhotoFile(0);
    Orvanta->AddToBasket(3, "15x21");
    Form1->Timer1.Tick();
    EXPECT_TRUE(Form1->Image3.Visible());
    EXPECT_EQ(Form1->Label2.Caption(), "37.5");
    Korzina->ItemPath(1); // makes the item current, as the order review does
    Korzina->ChangeItem(0, "15x21", 12.5f);
    Form1->Timer1.Tick();
    EXPECT_FALSE(Form1->Image3.Visible());
    Form1->Image3Click();
    EXPECT_FALSE(Form1->Timer1.Enabled());
}

// A card present at start-up is catalogued but starts no visit: only the browser's own
// tick can notice its exit key then.
TEST_F(Browser, ExitKeyEndsTheProgramAtTheNextTick)
{
    WritePhotos(1);
    WriteCardFile("exit.key", "x");
    InsertCard();
    CreateKiosk();
    Application->MainForm()->Show();
    Orvanta->FTimer->Tick();
    ASSERT_TRUE(Disk->ExitKeyFound());
    EXPECT_FALSE(Application->Terminated());
    Form1->Timer1.Tick();
    EXPECT_TRUE(Application->Terminated());
}

struct GridCase {
    const char* Name;
    std::string Size, Distance;
    std::int32_t Cells;
};

void PrintTo(const GridCase& c, std::ostream* out) { *out << c.Name; }

class GridSizes : public Browser, public ::testing::WithParamInterface<GridCase> {};

std::string GridName(const ::testing::TestParamInfo<GridCase>& param) { return param.param.Name; }

INSTANTIATE_TEST_SUITE_P(Config, GridSizes, ::testing::Values(
    GridCase{"MoreThanThirtyAreCut", "50", "5", 30},
    GridCase{"ExactlyTheExample", "180", "10", 20},
    GridCase{"TwoBigCells", "500", "10", 2}), GridName);

TEST_P(GridSizes, PagesWorkWithAnyCellCount)
{
    Folder.Set("Main", "FotoSize", {GetParam().Size});
    Folder.Set("Main", "FotoDist", {GetParam().Distance});
    WritePhotos(31);
    UpToBrowser();
    const std::int32_t cells = GetParam().Cells;
    ASSERT_EQ(Form1->Grid.CellCount, cells);
    EXPECT_EQ(ShownCount(), std::size_t(cells));
    Form1->Image1Click();
    EXPECT_EQ(ShownCount(), std::size_t(std::min(cells, 31 - cells)));
    EXPECT_TRUE(Messages.empty());
}

// A configuration that gives no cell cannot show a photo: start-up ends with a message that
// names the values, rather than dividing by zero on the first page.
TEST_F(Browser, NoCellStopsStartUpWithAClearError)
{
    Folder.Set("Main", "FotoSize", {"0"});
    Folder.Set("Main", "FotoDist", {"0"});
    try {
        CreateKiosk();
        FAIL() << "the browser was built without cells";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("FotoSize"), std::string::npos) << error.what();
    }
}

TEST_F(Browser, MessageLinesTakeTurnsTickByTick)
{
    Folder.Set("Message", "Main1.2", {"first", "second"});
    UpToBrowser();
    Form1->Timer1.Tick();
    const std::string one = Form1->Label3.Caption();
    Form1->Timer1.Tick();
    EXPECT_EQ(one + "|" + Form1->Label3.Caption(), "first|second");
}
