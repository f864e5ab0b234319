// The skin the forms take at creation: pictures from the image folder in their fixed order,
// texts from [Message], the format buttons, the thumbnail grids; and the errors that stop
// start-up.
#include "support/ScreenKiosk.h"

#include "platform/system/Errors.h"
#include "platform/files/Paths.h"

#include <filesystem>
#include <functional>

namespace {

struct StartupCase {
    std::string Name;
    std::function<void(KioskFolder&)> Change;
    std::string Message;  // exact, or with a leading "*" a part of it
};

class StartupErrors : public ScreenKiosk, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(StartupErrors, StopStartUpWithTheirMessage)
{
    GetParam().Change(Folder);
    std::string message = "no error";
    try {
        CreateKiosk();
    } catch (const Exception& e) {
        message = e.what();
    }
    const std::string& want = GetParam().Message;
    if (want.starts_with("*"))
        EXPECT_NE(message.find(want.substr(1)), std::string::npos) << message;
    else
        EXPECT_EQ(message, want);
}

INSTANTIATE_TEST_SUITE_P(
    Skin, StartupErrors,
    ::testing::Values(
        StartupCase{"MissingPictureNamesTheFile", [](KioskFolder& f) { f.DropPicture("Right.bmp"); },
                    "*/Images/Right.bmp"},
        StartupCase{"MissingKeyGivesAnEmptyExtension", [](KioskFolder& f) { f.Remove("Image", "TabSumm"); },
                    "Unknown picture file extension (.)"},
        StartupCase{"UnregisteredExtension", [](KioskFolder& f) { f.Set("Image", "Left", {"left.pcx"}); },
                    "Unknown picture file extension (.pcx)"},
        StartupCase{"FirstFormInCreationOrderIsReported",
                    [](KioskFolder& f) {
                        f.Set("Image", "TabOrder", {"nothere1.bmp"});
                        f.Set("Image", "Left", {"nothere2.bmp"});
                    },
                    "*nothere2.bmp"},
        StartupCase{"WithinAFormTheKeyOrderCounts",
                    [](KioskFolder& f) {
                        f.Set("Image", "TabFormat", {"nothere1.bmp"});
                        f.Set("Image", "Cancel", {"nothere2.bmp"});
                    },
                    "*nothere2.bmp"},
        StartupCase{"FormatButtonPictureIsLoaded", [](KioskFolder& f) { f.Set("Image", "20x30", {"nothere.bmp"}); },
                    "*nothere.bmp"},
        StartupCase{"ImageFolderMissingGluesTheNameToTheWorkingFolder",
                    [](KioskFolder& f) { f.Remove("Orvanta", "Image"); }, "*" + std::string("Right.bmp")},
        StartupCase{"StartTimerNotANumber", [](KioskFolder& f) { f.Set("Start", "Timer", {"10s"}); },
                    "'10s' is not a valid integer value"},
        StartupCase{"FileMinSizeNotANumber", [](KioskFolder& f) { f.Set("Disk", "FileMinSize", {"big"}); },
                    "'big' is not a valid integer value"},
        StartupCase{"GridSizeNotANumber", [](KioskFolder& f) { f.Set("Zakaz", "FotoDist", {"ten"}); },
                    "'ten' is not a valid integer value"},
        StartupCase{"GridWithoutACell", [](KioskFolder& f) { f.Set("Main", "FotoSize", {"2000"}); },
                    "[Main] FotoSize 2000 and FotoDist 10 give no thumbnail cell"},
        StartupCase{"GridSizeBeyondIntegers", [](KioskFolder& f) { f.Set("Main", "FotoSize", {"2000000000"}); },
                    "[Main] FotoSize 2000000000 and FotoDist 10 give no thumbnail cell"},
        StartupCase{"GridDistanceBeyondIntegers",
                    [](KioskFolder& f) { f.Set("Zakaz", "FotoDist", {"2147483647"}); },
                    "[Zakaz] FotoSize 180 and FotoDist 2147483647 give no thumbnail cell"}),
    [](const auto& row) { return row.param.Name; });

TEST_F(ScreenKiosk, MissingImageFolderPathIsTheWorkingFolderGluedToTheName)
{
    Folder.Remove("Orvanta", "Image");
    std::string message;
    try {
        CreateKiosk();
    } catch (const Exception& e) {
        message = e.what();
    }
    EXPECT_NE(message.find(GetCurrentDir() + "Right.bmp"), std::string::npos) << message;
}

TEST_F(ScreenKiosk, EveryTextKeyLandsInItsLabel)
{
    CreateKiosk();
    const std::vector<std::pair<const TLabel*, std::string>> labels = {
        {&Form5->Label2, "Client1.1"}, {&Form1->Label3, "Main1.1"}, {&Form2->Label5, "Edit1"},
        {&Form2->Label6, "Edit2"},     {&Form2->Label2, "Edit3"},   {&Form4->Label3, "Order1.1"},
        {&Form6->Label1, "End1.1"},    {&Form6->Label2, "End2.1"},  {&Form6->Label3, "End3.1"}};
    for (const auto& [label, key] : labels)
        EXPECT_EQ(label->Caption(), "Текст " + key);
    EXPECT_EQ(Form1->Label4.Caption(), "Страница             из");
    EXPECT_EQ(Form4->Label4.Caption(), "Страница       из     ");
}

TEST_F(ScreenKiosk, MissingTextKeyGivesAnEmptyCaption)
{
    Folder.Remove("Message", "End2.1");
    CreateKiosk();
    EXPECT_EQ(Form6->Label2.Caption(), "");
}

TEST_F(ScreenKiosk, BrowserAndEditorAreVisibleFromCreationTheOthersHidden)
{
    CreateKiosk();
    EXPECT_TRUE(Form1->Visible());
    EXPECT_TRUE(Form2->Visible());
    for (TForm* form : std::vector<TForm*>{Form3, Form4, Form5, Form6})
        EXPECT_FALSE(form->Visible());
    EXPECT_EQ(Form2->PrintFormat, "10x15");
}

struct FormatCase {
    std::string Name;
    std::vector<std::string> Formats;
    std::array<bool, 4> Shown; // buttons 1 to 4
};

class FormatButtons : public ScreenKiosk, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatButtons, OnlyConfiguredFormatsGetAButton)
{
    Folder.Set("Orvanta", "Format", GetParam().Formats);
    CreateKiosk();
    const std::array<TImage*, 4> buttons{&Form2->Image7, &Form2->Image6, &Form2->Image3, &Form2->Image14};
    const std::array<TImage*, 4> marks{&Form2->Image11, &Form2->Image12, &Form2->Image13, &Form2->Image15};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(buttons[k]->Visible(), GetParam().Shown[k]) << k;
        EXPECT_EQ(marks[k]->Visible(), GetParam().Shown[k]) << k;
        EXPECT_EQ(buttons[k]->Picture().Empty(), !GetParam().Shown[k]) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Skin, FormatButtons,
    ::testing::Values(FormatCase{"Four", {"10x15", "15x21", "20x30", "25x38"}, {true, true, true, true}},
                      FormatCase{"Three", {"10x15", "15x21", "20x30"}, {true, true, true, false}},
                      FormatCase{"None", {}, {false, false, false, false}},
                      // Only four are read; a fifth line would be a picture key no form needs.
                      FormatCase{"Five", {"10x15", "15x21", "20x30", "25x38", "nothere"}, {true, true, true, true}}),
    [](const auto& row) { return row.param.Name; });

// --- thumbnail grids ---------------------------------------------------------------------------

struct GridCase {
    std::string Name;
    std::string Size, Dist;
    std::int32_t Cells;
    std::vector<int> Lefts;  // of the first row
    std::vector<int> Tops;   // of the first column
    int CaptionLeft;         // offset of a caption from its cell's left
};

class Grids : public ScreenKiosk, public ::testing::WithParamInterface<std::pair<bool, GridCase>> {};

TEST_P(Grids, CellsArePlacedAtCreation)
{
    const bool review = GetParam().first;
    const GridCase& c = GetParam().second;
    Folder.Set(review ? "Zakaz" : "Main", "FotoSize", {c.Size});
    Folder.Set(review ? "Zakaz" : "Main", "FotoDist", {c.Dist});
    CreateKiosk();
    const TGrid& grid = review ? Form4->Grid : Form1->Grid;
    ASSERT_EQ(grid.CellCount, c.Cells);
    ASSERT_EQ(grid.Cells.size(), std::size_t(c.Cells));
    ASSERT_EQ(grid.Captions.size(), std::size_t(c.Cells));
    const std::size_t columns = c.Lefts.size();
    for (std::size_t k = 0; k < columns; ++k)
        EXPECT_EQ(grid.Cells.at(k)->Left(), c.Lefts[k]) << k;
    for (std::size_t r = 0; r < c.Tops.size(); ++r)
        EXPECT_EQ(grid.Cells.at(r * columns)->Top(), c.Tops[r]) << r;
    const int s = std::stoi(c.Size);
    for (std::size_t k = 0; k < grid.Cells.size(); ++k) {
        const TImage& cell = *grid.Cells[k];
        const TLabel& caption = *grid.Captions[k];
        EXPECT_EQ(cell.Width(), s);
        EXPECT_EQ(cell.Height(), s / 3 * 2);
        EXPECT_TRUE(cell.Proportional());
        EXPECT_TRUE(cell.Center());
        EXPECT_FALSE(cell.Enabled());
        EXPECT_EQ(caption.Top(), cell.Top() + cell.Height());
        EXPECT_EQ(caption.Left(), cell.Left() + c.CaptionLeft);
        EXPECT_EQ(caption.Font().Height, review ? 19 : 16);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Skin, Grids,
    ::testing::Values(
        std::pair{false, GridCase{"BrowserWorkedExample", "180", "10", 20, {10, 200, 390, 580, 770}, {10, 150, 290, 430}, 10}},
        std::pair{true, GridCase{"ReviewRowsOneDistanceApart", "180", "10", 20, {10, 200, 390, 580, 770}, {10, 140, 270, 400}, 45}},
        // 13 rows of 15 would be 195 cells; the form has room for 30.
        std::pair{false, GridCase{"BrowserAtMostThirtyCells", "60", "5", 30, {5, 70, 135, 200, 265, 330, 395, 460, 525, 590, 655, 720, 785, 850, 915}, {5, 55}, 5}},
        // The count assumes 5 columns, the placement wraps after 4: a fifth row lies behind the panel.
        std::pair{false, GridCase{"CountAndPlacementDisagree", "200", "4", 20, {4, 208, 412, 616}, {4, 144, 284, 424, 564}, 4}}),
    [](const auto& row) { return (row.param.first ? "Review" : "Browser") + std::string("_") + row.param.second.Name; });

} // namespace
