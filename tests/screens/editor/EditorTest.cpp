// The photo editor on a new photo: placement of the photo, the keypad, the format buttons and
// their indicators, confirm and cancel, and what happens when files fail.
#include "EditorVisit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct Placement {
    std::string Name;
    int Width, Height, FotoSize;
    int PanelWidth, PanelHeight, Left, Top;
};

std::string NameOf(const ::testing::TestParamInfo<Placement>& info) { return info.param.Name; }

} // namespace

class EditorPlacement : public EditorVisit, public ::testing::WithParamInterface<Placement> {};

// The panel takes the photo's orientation; the 600 px photo box is centred across its short side.
TEST_P(EditorPlacement, PanelAndPhotoBox)
{
    const Placement& p = GetParam();
    Folder.Set("Edit", "FotoSize", {std::to_string(p.FotoSize)});
    CreateKiosk();
    Touch([&] { Form2->Open(WritePhoto("photo.jpg", p.Width, p.Height)); });
    ASSERT_TRUE(Form2->Visible());
    EXPECT_EQ(Form2->Panel1.Left(), 8);
    EXPECT_EQ(Form2->Panel1.Top(), 8);
    EXPECT_EQ(Form2->Panel1.Width(), p.PanelWidth);
    EXPECT_EQ(Form2->Panel1.Height(), p.PanelHeight);
    EXPECT_EQ(Form2->Image1.Left(), p.Left);
    EXPECT_EQ(Form2->Image1.Top(), p.Top);
    EXPECT_EQ(Form2->Image1.Width(), 600);
    EXPECT_EQ(Form2->Image1.Height(), 600);
    EXPECT_TRUE(Form2->Timer1.Enabled());
    EXPECT_TRUE(Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Photos, EditorPlacement,
    ::testing::Values(Placement{"Portrait2to3FillsThePanel", 2000, 3000, 600, 400, 600, 0, 0},
                      Placement{"Portrait3to4CutAtBothSides", 1536, 2048, 600, 400, 600, -24, 0},
                      Placement{"Landscape4to3CutAtTopAndBottom", 2048, 1536, 600, 600, 400, 0, -24},
                      Placement{"SquareTakesTheLandscapeBranch", 1000, 1000, 600, 600, 400, 0, -99},
                      Placement{"SmallerPanelHalvesTowardZero", 2000, 3000, 450, 300, 450, -49, 0},
                      Placement{"SmallPhotoPlacedByTheSameFormula", 300, 200, 600, 600, 400, 0, 0}),
    NameOf);

TEST_F(EditorVisit, PhotoThatDoesNotDecodeHidesTheEditorSilently)
{
    StartVisit();
    const std::string broken = Folder.Dir.Write("card/broken.jpg", "not a jpeg at all");
    Form2->Show();
    Touch([&] { Form2->Open(broken); });
    EXPECT_FALSE(Form2->Visible());
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Korzina->ItemCount(), 0);
}

namespace {

struct FotoSizeCase {
    std::string Name, Value, Message;
};

} // namespace

class EditorFotoSizeErrors : public EditorVisit, public ::testing::WithParamInterface<FotoSizeCase> {};

TEST_P(EditorFotoSizeErrors, FailBeforeLoading)
{
    Folder.Set("Edit", "FotoSize", {GetParam().Value});
    StartVisit();
    Touch([] { Orvanta->ShowScreen("Edit"); });
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], GetParam().Message);
    EXPECT_TRUE(Form2->Visible());
    EXPECT_TRUE(Form2->Image1.Picture().Empty());
    EXPECT_FALSE(Form2->Timer1.Enabled());
    Touch([] { Form2->Image5Click(); });
    EXPECT_FALSE(Form2->Visible());
}

INSTANTIATE_TEST_SUITE_P(
    Config, EditorFotoSizeErrors,
    ::testing::Values(FotoSizeCase{"NotANumber", "big", "'big' is not a valid integer value"},
                      FotoSizeCase{"BeyondAnyScreen", "2000000000", "[Edit] FotoSize 2000000000 does not fit on any screen"},
                      FotoSizeCase{"FarBelowZero", "-2147483648", "[Edit] FotoSize -2147483648 does not fit on any screen"}),
    [](const auto& c) { return c.param.Name; });

namespace {

struct KeypadCase {
    std::string Name;
    std::vector<std::pair<int, int>> Presses; // (X, Y) inside the 257 x 337 keypad
    std::string Typed;                        // the count before the next refresh
    std::string Shown;                        // the count after it
};

std::string KeypadName(const ::testing::TestParamInfo<KeypadCase>& info) { return info.param.Name; }

// Centre of column c, row r from the bottom, of the 85 x 84 cells.
std::pair<int, int> Cell(int c, int r) { return {c * 85 + 42, 337 - r * 84 - 42}; }

} // namespace

class EditorKeypad : public EditorVisit, public ::testing::WithParamInterface<KeypadCase> {};

TEST_P(EditorKeypad, CountAfterPresses)
{
    StartVisit();
    Touch([] { Orvanta->ShowScreen("Edit"); });
    ASSERT_EQ(Form2->Label4.Caption(), "0");
    for (const auto& [x, y] : GetParam().Presses)
        Touch([&] { Form2->Image2MouseDown(TMouseButton::mbLeft, x, y); });
    EXPECT_EQ(Form2->Label4.Caption(), GetParam().Typed);
    Refresh();
    EXPECT_EQ(Form2->Label4.Caption(), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, EditorKeypad,
    ::testing::Values(
        KeypadCase{"TopRowReads789", {Cell(0, 3), Cell(1, 3), Cell(2, 3)}, "789", "789"},
        KeypadCase{"MiddleRowsRead456And123", {Cell(0, 2), Cell(2, 1)}, "43", "43"},
        KeypadCase{"FourthDigitDroppedByTheRefresh", {Cell(0, 1), Cell(1, 1), Cell(2, 1), Cell(0, 2)}, "1234", "123"},
        KeypadCase{"ZeroOnZeroStaysZero", {Cell(1, 0)}, "0", "0"},
        KeypadCase{"ZeroAppendedToADigit", {Cell(1, 2), Cell(1, 0)}, "50", "50"},
        KeypadCase{"BottomLeftClears", {Cell(2, 3), Cell(2, 3), Cell(0, 0)}, "0", "0"},
        KeypadCase{"BottomRightDoesNothing", {Cell(0, 3), Cell(2, 0)}, "7", "7"},
        KeypadCase{"LeftOverColumnsAndRowsBelongToTheOuterCells", {{256, 0}, {255, 1}, {0, 0}}, "997", "997"},
        KeypadCase{"BottomPixelRowIsTheBottomRow", {Cell(1, 3), {85, 336}}, "80", "80"}),
    KeypadName);

namespace {

struct FormatCase {
    std::string Name;
    void (TForm2::*Click)();
    std::string Format, Price;
    TImage TForm2::*Chosen;
};

std::string FormatName(const ::testing::TestParamInfo<FormatCase>& info) { return info.param.Name; }

} // namespace

class EditorFormats : public EditorVisit, public ::testing::WithParamInterface<FormatCase> {};

// A button selects its fixed format; the next refresh shows format, price and one "CheckYes".
TEST_P(EditorFormats, ButtonSelectsItsFormatAndTheRefreshMarksIt)
{
    const FormatCase& p = GetParam();
    StartVisit();
    Touch([] { Orvanta->ShowScreen("Edit"); });
    Touch([&] { (Form2->*p.Click)(); });
    EXPECT_EQ(Form2->PrintFormat, p.Format);
    EXPECT_EQ(Form2->Label7.Caption(), "") << "shown only by the refresh";
    Refresh();
    EXPECT_EQ(Form2->Label7.Caption(), p.Format);
    EXPECT_EQ(Form2->Label8.Caption(), p.Price);
    for (TImage TForm2::*mark : {&TForm2::Image11, &TForm2::Image12, &TForm2::Image13, &TForm2::Image15})
        EXPECT_EQ(Face(Form2->*mark), mark == p.Chosen ? "CheckYes.bmp" : "CheckNo.bmp");
    EXPECT_TRUE(Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, EditorFormats,
                         ::testing::Values(FormatCase{"First", &TForm2::Image7Click, "10x15", "5", &TForm2::Image11},
                                           FormatCase{"Second", &TForm2::Image6Click, "15x21", "12.5", &TForm2::Image12},
                                           FormatCase{"Third", &TForm2::Image3Click, "20x30", "20", &TForm2::Image13},
                                           FormatCase{"Fourth", &TForm2::Image14Click, "25x38", "30", &TForm2::Image15}),
                         FormatName);

TEST_F(EditorVisit, FormatOutsideTheFourLeavesTheIndicatorsAsTheyWere)
{
    Folder.Set("Orvanta", "Price13x18", {"9"});
    StartVisit();
    Touch([] { Orvanta->ShowScreen("Edit"); });
    Refresh();
    ASSERT_EQ(Face(Form2->Image11), "CheckYes.bmp");
    Form2->PrintFormat = "13x18";
    Refresh();
    EXPECT_EQ(Form2->Label7.Caption(), "13x18");
    EXPECT_EQ(Form2->Label8.Caption(), "9");
    EXPECT_EQ(Face(Form2->Image11), "CheckYes.bmp");
    EXPECT_EQ(Face(Form2->Image12), "CheckNo.bmp");
}

namespace {

struct FormatList {
    std::string Name;
    std::vector<std::string> Formats;
    int Shown; // buttons shown, from the first
};

std::string ListName(const ::testing::TestParamInfo<FormatList>& info) { return info.param.Name; }

} // namespace

class EditorFormatList : public EditorVisit, public ::testing::WithParamInterface<FormatList> {};

// The list decides which buttons are shown and the picture of each; the buttons keep their formats.
TEST_P(EditorFormatList, ShownButtonsAndTheirPictures)
{
    Folder.Set("Orvanta", "Format", GetParam().Formats);
    CreateKiosk();
    const std::vector<TImage*> buttons{&Form2->Image7, &Form2->Image6, &Form2->Image3, &Form2->Image14};
    const std::vector<TImage*> marks{&Form2->Image11, &Form2->Image12, &Form2->Image13, &Form2->Image15};
    for (int k = 0; k < 4; ++k) {
        const bool shown = k < GetParam().Shown;
        EXPECT_EQ(buttons[std::size_t(k)]->Visible(), shown) << "button " << k + 1;
        EXPECT_EQ(marks[std::size_t(k)]->Visible(), shown) << "indicator " << k + 1;
        EXPECT_EQ(Face(*buttons[std::size_t(k)]), shown ? GetParam().Formats[std::size_t(k)] + ".bmp" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, EditorFormatList,
                         ::testing::Values(FormatList{"AllFour", {"10x15", "15x21", "20x30", "25x38"}, 4},
                                           FormatList{"Three", {"10x15", "15x21", "20x30"}, 3},
                                           FormatList{"None", {}, 0},
                                           FormatList{"OtherOrderShowsOtherPictures", {"20x30", "10x15"}, 2}),
                         ListName);

TEST_F(EditorVisit, NewPhotoIsConfirmedIntoTheBasketWithItsOwnBytes)
{
    StartVisit();
    Touch([] { Orvanta->ShowScreen("Edit"); });
    EXPECT_EQ(Form2->Label4.Caption(), "0");
    EXPECT_EQ(Form2->PrintFormat, "10x15");
    EXPECT_FALSE(Form2->EditingBasketItem());
    Refresh();
    EXPECT_FALSE(Form2->Image4.Visible()) << "no confirm without a count";
    EXPECT_EQ(Face(Form2->Image11), "CheckYes.bmp");
    EXPECT_EQ(Form2->Label1.Caption(), "4711");
    EXPECT_EQ(Form2->Label3.Caption(), "0");

    Touch([] { Form2->Image4Click(); });
    EXPECT_TRUE(Form2->Visible()) << "confirming a count of 0 does nothing";
    Type("3");
    Touch([] { Form2->Image6Click(); });
    Refresh();
    EXPECT_TRUE(Form2->Image4.Visible());
    Touch([] { Form2->Image4Click(); });

    EXPECT_FALSE(Form2->Visible());
    EXPECT_FALSE(Form2->Timer1.Enabled());
    EXPECT_EQ(Form2->Label4.Caption(), "0");
    const std::string ten(10, ' ');
    EXPECT_EQ(OrderText(), "37.5\r\n1_3_15x21.jpg" + ten + "3" + ten + "15x21" + ten + "37.5\r\n");
    EXPECT_EQ(TempDir::Read(NativePath(Korzina->ClientFolder() + "1_3_15x21.jpg")), TempDir::Read(Disk->FileName(0)));
    EXPECT_TRUE(Messages.empty());
}

// Digits typed faster than the refresh are cut at confirm too: the basket never gets a count
// of more than three digits.
TEST_F(EditorVisit, CountTypedAndConfirmedWithinOneTickKeepsThreeDigits)
{
    StartVisit();
    Touch([] { Orvanta->ShowScreen("Edit"); });
    Type("9999999");
    Touch([] { Form2->Image4Click(); });
    ASSERT_FALSE(Form2->Visible());
    const std::string ten(10, ' ');
    EXPECT_EQ(OrderText(), "4995\r\n1_999_10x15.jpg" + ten + "999" + ten + "10x15" + ten + "4995\r\n");
    EXPECT_TRUE(std::filesystem::exists(NativePath(Korzina->ClientFolder() + "1_999_10x15.jpg")));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(EditorVisit, ClearingTheCountHidesTheConfirmButtonAtTheNextTick)
{
    StartVisit();
    Touch([] { Orvanta->ShowScreen("Edit"); });
    Type("2");
    Refresh();
    ASSERT_TRUE(Form2->Image4.Visible());
    Key(0, 0);
    EXPECT_TRUE(Form2->Image4.Visible());
    Refresh();
    EXPECT_FALSE(Form2->Image4.Visible());
}

TEST_F(EditorVisit, CancelLeavesTheBasketAlone)
{
    StartVisit();
    Touch([] { Orvanta->ShowScreen("Edit"); });
    Type("4");
    Touch([] { Form2->Image5Click(); });
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(OrderText(), "0\r\n");
    Touch([] { Orvanta->ShowScreen("Edit"); });
    EXPECT_EQ(Form2->Label4.Caption(), "0") << "the count starts afresh at the next opening";
}

TEST_F(EditorVisit, PriceNotANumberKeepsTheBasketAndTheEditor)
{
    Folder.Set("Orvanta", "Price15x21", {"cheap"});
    StartVisit();
    Touch([] { Orvanta->ShowScreen("Edit"); });
    Type("2");
    Touch([] { Form2->Image6Click(); });
    Touch([] { Form2->Image4Click(); });
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "'cheap' is not a valid floating point value");
    EXPECT_EQ(OrderText(), "0\r\n");
    EXPECT_TRUE(Form2->Visible());
    EXPECT_EQ(Form2->Label4.Caption(), "2");
}

namespace {

// Counts the paints of the widgets it watches.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(const std::vector<const TControl*>& controls)
    {
        for (const TControl* control : controls)
            control->Widget()->installEventFilter(this);
    }
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        Paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

// The refresh reads its pictures and texts on every tick; what did not change paints nothing,
// and a picture whose file changed shows at the next tick.
TEST_F(EditorVisit, RefreshPaintsOnlyWhatChanged)
{
    StartVisit();
    Application->ShowWindow();
    Touch([] { Orvanta->ShowScreen("Edit"); });
    Refresh();
    QCoreApplication::processEvents();
    PaintCounter counter({&Form2->Image11, &Form2->Image12, &Form2->Image4, &Form2->Label3, &Form2->Label7,
                          &Form2->Label8, &Form2->Label1});
    for (int tick = 0; tick < 3; ++tick) {
        Refresh();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(counter.Paints, 0);

    Folder.Dir.Write("Images/CheckYes.bmp", KioskFolder::Bmp(8, 8, 0xFF8800));
    Refresh();
    QCoreApplication::processEvents();
    EXPECT_GT(counter.Paints, 0);
    const QImage shown = Form2->Image11.Widget()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(0xFF, 0x88, 0x00)) << "the 8 x 8 picture at the top left";
    EXPECT_TRUE(Messages.empty());
}

// A face or indicator that cannot be loaded is reported once while it stays missing, and again
// only after it loaded in between; the rest of the refresh goes on.
TEST_F(EditorVisit, MissingIndicatorPictureIsReportedOnce)
{
    StartVisit();
    Touch([] { Orvanta->ShowScreen("Edit"); });
    const std::string checkNo = Folder / "Images/CheckNo.bmp";
    const std::string saved = TempDir::Read(checkNo);
    std::filesystem::remove(checkNo);
    Touch([] { Form2->Image6Click(); });
    for (int tick = 0; tick < 5; ++tick)
        Refresh();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("CheckNo.bmp"), std::string::npos) << Messages[0];
    EXPECT_EQ(Form2->Label7.Caption(), "15x21");
    EXPECT_EQ(Face(Form2->Image12), "CheckYes.bmp");

    Folder.Dir.Write("Images/CheckNo.bmp", saved);
    Refresh();
    EXPECT_EQ(Messages.size(), 1u);
    std::filesystem::remove(checkNo);
    Refresh();
    Refresh();
    EXPECT_EQ(Messages.size(), 2u);
}

TEST_F(EditorVisit, MissingDeleteFaceIsReportedOnceAndTriedAgain)
{
    StartVisit();
    AddItem(2, "10x15");
    Korzina->ItemPath(1);
    Touch([] { Orvanta->ShowScreen("EditKorzina"); });
    const std::string del = Folder / "Images/Delete.bmp";
    const std::string saved = TempDir::Read(del);
    std::filesystem::remove(del);
    Key(0, 0);
    Refresh();
    Refresh();
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Face(Form2->Image4), "InAlbum.bmp");
    Folder.Dir.Write("Images/Delete.bmp", saved);
    Refresh();
    EXPECT_EQ(Face(Form2->Image4), "Delete.bmp");
    EXPECT_TRUE(Form2->DeleteFaceShown());
    EXPECT_EQ(Messages.size(), 1u);
}

// The order root on a small disk that is full: a photo whose copy cannot be written gets no
// basket line, and the error is shown.
class FullOrderDisk : public EditorVisit {
protected:
    void SetUp() override
    {
        EditorVisit::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a tmpfs needs root";
        Mount = Folder / "disk";
        std::filesystem::create_directory(Mount);
        if (::mount("tmpfs", Mount.c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
        Mounted = true;
    }
    void TearDown() override
    {
        EditorVisit::TearDown();
        if (Mounted)
            ::umount2(Mount.c_str(), MNT_DETACH);
    }
    // Takes every free block, then gives back a few: enough for Order.txt, not for a photo.
    void FillLeaving(std::uintmax_t bytes)
    {
        const std::string filler = Mount + "/filler";
        std::FILE* f = std::fopen(filler.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
        }
        std::fclose(f);
        std::filesystem::resize_file(filler, std::filesystem::file_size(filler) - bytes);
    }

    std::string Mount;
    bool Mounted = false;
};

TEST_F(FullOrderDisk, FailedCopyAddsNoBasketLine)
{
    Folder.Set("Disk", "Ext", {"bmp"});
    CreateKiosk();
    Orvanta->FTimer->Tick();
    Folder.Dir.Write("card/big.bmp", KioskFolder::Bmp(200, 200, 0x336699)); // 120 KB
    Orvanta->FTimer->Tick();
    Korzina->SetRoot(Mount + "/Orders");
    ASSERT_EQ(Korzina->CreateClientFolder(Client), Client);
    Form5->Hide();
    FillLeaving(16 * 1024);

    Touch([] { Orvanta->ShowScreen("Edit"); });
    ASSERT_TRUE(Form2->Visible());
    Type("2");
    Touch([] { Form2->Image4Click(); });

    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("No space left on device"), std::string::npos) << Messages[0];
    EXPECT_NE(Messages[0].find("1_2_10x15.bmp"), std::string::npos) << Messages[0];
    EXPECT_EQ(OrderText(), "0\r\n");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(NativePath(Korzina->OrderFolder)))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"Order.txt"});
    EXPECT_TRUE(Form2->Visible()) << "the customer can cancel";
    EXPECT_EQ(Form2->Label4.Caption(), "2");

    // With room again the same photo goes in; the number the failed copy had is not reused.
    std::filesystem::remove(Mount + "/filler");
    Touch([] { Form2->Image4Click(); });
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_FALSE(Form2->Visible());
    EXPECT_TRUE(std::filesystem::exists(NativePath(Korzina->ClientFolder() + "2_2_10x15.bmp")));
    EXPECT_EQ(Korzina->ItemCount(), 1);
}

// On a 1920 x 1080 screen the editor's 600-pixel photo box is 844 screen pixels wide. A photo
// of one-pixel black and white columns that wide is drawn column for column: the photo is
// decoded for the screen, not at the design's 600 pixels and enlarged. The editor's own
// numbers stay those of the design.
TEST_F(EditorVisit, OnAScaledScreenThePhotoIsDecodedAtTheScreensPixels)
{
    struct DesignScreenAfterwards {
        ~DesignScreenAfterwards() { Application->ResizeWindow(1024, 768); }
    } restore;
    Application->ResizeWindow(1920, 1080);
    StartVisit({"stripes.bmp"});
    QImage stripes(844, 400, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    ASSERT_TRUE(stripes.save(QString::fromStdString(NativePath(Disk->FileName(0))), "BMP"));

    Touch([] { Orvanta->ShowScreen("Edit"); });
    ASSERT_TRUE(Form2->Visible());
    EXPECT_EQ(Form2->Image1.Width(), 600);
    EXPECT_EQ(Form2->Image1.Picture().Width(), 844);

    QWidget* box = Form2->Image1.Widget();
    const QImage shot = box->grab().toImage();
    const int row = 100; // the photo, 284 design pixels high, is drawn from the top
    int black = 0, white = 0, grey = 0;
    for (int x = 2; x < 842; ++x) {
        const int v = qGray(shot.pixel(x, row));
        (v < 40 ? black : v > 215 ? white : grey) += 1;
    }
    EXPECT_EQ(grey, 0) << black << " black, " << white << " white";
    EXPECT_GT(black, 400);
    EXPECT_GT(white, 400);
    EXPECT_TRUE(Messages.empty());
}
