// Phone photos (HEIC, AVIF) on a real exFAT card through the real screens: turned and mirrored
// ones stand upright in the browser's cells and in the editor, whose panel follows the upright
// size; a 10-bit one shows its colour; damaged ones leave their cells empty; the order folder
// gets the original file, or a JPEG named so in Order.txt when the shop asks for one.
#include "screens/browser/BrowserVisit.h"

#include "TestPictures.h"
#include "support/CardImage.h"
#include "support/HeifFiles.h"

#include "platform/files/Paths.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <ostream>

using Codec = HeifWriter::Codec;

namespace {

// What a box shows inside Rect, as it is painted.
QImage Painted(const TImage& box, QRect rect) { return box.Widget()->grab().toImage().copy(rect); }

class PhonePhotos : public BrowserVisit {
protected:
    void SetUp() override
    {
        BrowserVisit::SetUp();
        const std::string missing = CardImage::Missing();
        if (!missing.empty())
            GTEST_SKIP() << "no card image: " << missing;
        Folder.Set("Disk", "Ext", {"jpg", "eic", "vif", "eif"});
    }

    // A fresh exFAT card holding the files in the order given, not yet inserted.
    void MakeCard(const std::vector<std::pair<std::string, std::string>>& files)
    {
        const std::string stage = Folder / "stage";
        std::filesystem::create_directories(stage);
        ASSERT_TRUE(Card.Make(Folder / "card.img", 64ll << 20));
        ASSERT_TRUE(Card.Mount(stage));
        for (const auto& [name, bytes] : files)
            Folder.Dir.Write("stage/" + name, bytes);
        ASSERT_TRUE(Card.Unmount(stage));
    }

    // Start-up, the empty card reader, the card put in, a client number: the first page.
    void UpToBrowserWithCard()
    {
        CreateKiosk();
        Application->MainForm()->Show();
        Orvanta->FTimer->Tick();
        std::filesystem::create_directories(Folder / "card");
        ASSERT_TRUE(Card.Mount(Folder / "card"));
        Orvanta->FTimer->Tick();
        Type("77K");
        ASSERT_TRUE(OnTop(Form1));
    }

    // The cell whose caption is Name; fails the test when no cell shows it.
    TImage* CellOf(const std::string& name) const
    {
        for (std::size_t k = 0; k < Form1->Grid.Cells.size(); ++k)
            if (Form1->Grid.Captions[k]->Caption() == name && TGrid::PhotoShown(*Form1->Grid.Cells[k]))
                return Form1->Grid.Cells[k].get();
        ADD_FAILURE() << name << " is shown in no cell";
        return nullptr;
    }

    // The rectangle a Proportional, Centered cell draws a picture of that size in.
    static QRect InCell(const TImage& cell, QSize picture)
    {
        QSize drawn = picture.scaled(cell.Width(), cell.Height(), Qt::KeepAspectRatio);
        return {(cell.Width() - drawn.width()) / 2, (cell.Height() - drawn.height()) / 2, drawn.width(), drawn.height()};
    }

    // A release on the cell: the editor opens on its photo.
    void Choose(const TImage& cell)
    {
        Form1->FormMouseUp(TMouseButton::mbLeft, cell.Left() + cell.Width() / 2, cell.Top() + cell.Height() / 2);
    }

    // A digit on the editor's keypad (1 to 9), then the confirm button after a refresh.
    static void PutIntoBasket(int digit)
    {
        const int w = Form2->Image2.Width() / 3;
        const int h = Form2->Image2.Height() / 4;
        const int c = (digit - 1) % 3, r = (digit - 1) / 3 + 1;
        Application->Dispatch([&] { Form2->Image2MouseDown(TMouseButton::mbLeft, c * w + w / 2, Form2->Image2.Height() - r * h - h / 2); });
        Form2->Timer1.Tick();
        Application->Dispatch([] { Form2->Image4Click(); });
    }

    CardImage Card;
};

// --- turned and mirrored photos -----------------------------------------------------------------

struct UprightCase {
    const char* Name;
    const char* File;
    Codec Compression;
    int Tag;
    QSize Upright;
    // The editor's panel and photo box, by its formulas on the upright size ([Edit] FotoSize 600).
    QSize Panel;
    QPoint PhotoAt;
};

void PrintTo(const UprightCase& c, std::ostream* out) { *out << c.Name; }

class Upright : public PhonePhotos, public testing::WithParamInterface<UprightCase> {};

INSTANTIATE_TEST_SUITE_P(
    Photos, Upright,
    testing::Values(UprightCase{"HeicTurnedClockwise", "IMG_0001.HEIC", Codec::Hevc, 6, {450, 600}, {400, 600}, {-24, 0}},
                    UprightCase{"HeicMirrored", "IMG_0002.heic", Codec::Hevc, 2, {600, 450}, {600, 400}, {0, -24}},
                    UprightCase{"AvifTurnedBack", "photo.avif", Codec::Av1, 8, {450, 600}, {400, 600}, {-24, 0}},
                    UprightCase{"AvifTurnedAndMirrored", "selfie.avif", Codec::Av1, 7, {600, 450}, {600, 400}, {0, -24}}),
    [](const testing::TestParamInfo<UprightCase>& p) { return p.param.Name; });

TEST_P(Upright, StandsUprightInTheBrowserAndTheEditor)
{
    const UprightCase& c = GetParam();
    MakeCard({{c.File, HeifFiles::Photo(TestPictures::Quadrants(c.Upright.width(), c.Upright.height()), c.Compression, c.Tag)}});
    UpToBrowserWithCard();

    const TImage* cell = CellOf(c.File);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(TestPictures::Corners(Painted(*cell, InCell(*cell, c.Upright))), "RGBY");

    Choose(*cell);
    ASSERT_TRUE(OnTop(Form2));
    EXPECT_EQ(Form2->Image1.Picture().Width(), c.Upright.width());
    EXPECT_EQ(Form2->Image1.Picture().Height(), c.Upright.height());
    EXPECT_EQ(QSize(Form2->Panel1.Width(), Form2->Panel1.Height()), c.Panel);
    EXPECT_EQ(QPoint(Form2->Image1.Left(), Form2->Image1.Top()), c.PhotoAt);
    EXPECT_EQ(TestPictures::Corners(Painted(Form2->Image1, QRect(QPoint(0, 0), c.Upright))), "RGBY");
}

// --- the skin ---------------------------------------------------------------------------------

// A shop may draw its buttons and panels as HEIF pictures: they stand upright at their own size.
class HeifSkin : public BrowserVisit {};

TEST_F(HeifSkin, PicturesStandUprightWhenTurnedOrMirrored)
{
    Folder.Set("Image", "Right", {"right.heic"});
    Folder.Dir.Write("Images/right.heic", HeifFiles::Photo(TestPictures::Quadrants(104, 88), Codec::Hevc, 6));
    Folder.Set("Image", "TabSumm", {"summ.avif"});
    Folder.Dir.Write("Images/summ.avif", HeifFiles::Photo(TestPictures::Quadrants(272, 104), Codec::Av1, 2));
    CreateKiosk();

    struct Box {
        const TImage& Image;
        QSize Upright;
    };
    for (const Box& box : {Box{Form1->Image1, {104, 88}}, Box{Form1->Image4, {272, 104}}}) {
        EXPECT_EQ(QSize(box.Image.Picture().Width(), box.Image.Picture().Height()), box.Upright);
        EXPECT_EQ(TestPictures::Corners(Painted(box.Image, QRect(QPoint(0, 0), box.Upright))), "RGBY");
    }
}

// --- a phone's card ------------------------------------------------------------------------------

// Only HEIC files, and only their ending listed: the page shows every one of them.
TEST_F(PhonePhotos, CardOfOnlyHeicFilesFillsThePage)
{
    Folder.Set("Disk", "Ext", {"eic"});
    std::vector<std::pair<std::string, std::string>> files;
    for (int k = 1; k <= 3; ++k)
        files.push_back({"DCIM/100APPLE/IMG_000" + std::to_string(k) + ".HEIC",
                         HeifFiles::Photo(TestPictures::Quadrants(320, 240), Codec::Hevc, k == 2 ? 6 : 1)});
    MakeCard(files);
    UpToBrowserWithCard();
    Form1->Timer1.Tick();

    for (std::size_t k = 0; k < 3; ++k) {
        const TImage& cell = *Form1->Grid.Cells[k];
        EXPECT_EQ(Form1->Grid.Captions[k]->Caption(), "IMG_000" + std::to_string(k + 1) + ".HEIC");
        ASSERT_TRUE(cell.Visible() && TGrid::PhotoShown(cell)) << k;
        EXPECT_EQ(TestPictures::Corners(Painted(cell, InCell(cell, {320, 240}))), "RGBY") << k;
    }
    EXPECT_FALSE(Form1->Grid.Cells[3]->Visible());
    EXPECT_EQ(Form1->Label6.Caption() + " of " + Form1->Label7.Caption(), "1 of 1");
}

// --- depth and damage -------------------------------------------------------------------------

TEST_F(PhonePhotos, TenBitPhotoShowsItsColourAndDamagedOnesLeaveTheirCellsEmpty)
{
    const QColor teal(30, 160, 150);
    QImage deep(600, 400, QImage::Format_RGB32);
    deep.fill(teal);
    const std::string small = HeifFiles::Photo(TestPictures::Quadrants(64, 48), Codec::Hevc);
    MakeCard({{"deep.heic", HeifFiles::Photo(deep, Codec::Hevc, 1, 10)},
              {"truncated.heic", small.substr(0, small.size() / 2)},
              {"garbage.avif", std::string(4000, 'x')},
              {"huge.heic", HeifFiles::ClaimingSize(small, 20000, 20000)},
              {"fine.avif", HeifFiles::Photo(TestPictures::Quadrants(300, 200), Codec::Av1)},
              {"notes.heif", "not a picture"}});
    UpToBrowserWithCard();

    // The damaged cells stay where they are, empty; the others are unaffected.
    std::string shown;
    for (std::size_t k = 0; k < Form1->Grid.Cells.size(); ++k)
        if (TGrid::PhotoShown(*Form1->Grid.Cells[k]) && Form1->Grid.Cells[k]->Visible())
            shown += std::to_string(k) + ":" + Form1->Grid.Captions[k]->Caption() + " ";
    EXPECT_EQ(shown, "0:deep.heic 4:fine.avif ");
    for (std::size_t k : {1u, 2u, 3u, 5u})
        EXPECT_FALSE(Form1->Grid.Captions[k]->Visible()) << k;

    const TImage* cell = CellOf("deep.heic");
    ASSERT_NE(cell, nullptr);
    const QRgb middle = Painted(*cell, InCell(*cell, {600, 400})).pixel(90, 60);
    EXPECT_NEAR(qRed(middle), teal.red(), 10);
    EXPECT_NEAR(qGreen(middle), teal.green(), 10);
    EXPECT_NEAR(qBlue(middle), teal.blue(), 10);
}

// --- the copy in the order folder -----------------------------------------------------------------

struct CopyCase {
    const char* Name;
    const char* Setting; // [Orvanta] HeifToJpeg; nullptr leaves it out
    const char* File;
    Codec Compression;
    std::string Item;    // the copy's name in the order folder and in Order.txt
    bool Original;       // the card file's bytes, else a JPEG of the upright photo
};

void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.Name; }

class OrderCopy : public PhonePhotos, public testing::WithParamInterface<CopyCase> {};

INSTANTIATE_TEST_SUITE_P(
    Settings, OrderCopy,
    testing::Values(CopyCase{"HeicAsItIs", nullptr, "IMG_0001.HEIC", Codec::Hevc, "1_2_10x15.HEIC", true},
                    CopyCase{"AvifAsItIsWhenTheSettingIsNotYes", "No", "photo.avif", Codec::Av1, "1_2_10x15.avif", true},
                    CopyCase{"HeicAsJpeg", "Yes", "IMG_0001.HEIC", Codec::Hevc, "1_2_10x15.jpg", false},
                    CopyCase{"AvifAsJpeg", "Yes", "photo.avif", Codec::Av1, "1_2_10x15.jpg", false}),
    [](const testing::TestParamInfo<CopyCase>& p) { return p.param.Name; });

TEST_P(OrderCopy, OrderFolderGetsTheFileOrderTxtNames)
{
    const CopyCase& c = GetParam();
    if (c.Setting)
        Folder.Set("Orvanta", "HeifToJpeg", {c.Setting});
    const std::string original = HeifFiles::Photo(TestPictures::Quadrants(300, 400), c.Compression, 6);
    MakeCard({{c.File, original}});
    UpToBrowserWithCard();
    const TImage* cell = CellOf(c.File);
    ASSERT_NE(cell, nullptr);
    Choose(*cell);
    ASSERT_TRUE(OnTop(Form2));

    PutIntoBasket(2);

    EXPECT_TRUE(Messages.empty()) << Messages.front();
    ASSERT_EQ(Korzina->ItemCount(), 1);
    const std::string line = Korzina->BasketLines[1];
    EXPECT_EQ(TKorzina::Field(line, 0), c.Item) << line;
    EXPECT_EQ(TKorzina::Field(line, 1), "2");
    const std::string orderTxt = TempDir::Read(NativePath(Korzina->OrderFolder + "\\Order.txt"));
    EXPECT_NE(orderTxt.find("\r\n" + line + "\r\n"), std::string::npos) << orderTxt;
    const std::string copy = TempDir::Read(NativePath(Korzina->OrderFolder + "\\" + c.Item));
    if (c.Original) {
        EXPECT_EQ(copy, original);
    } else {
        const QImage jpeg = QImage::fromData(QByteArray::fromStdString(copy), "jpeg");
        EXPECT_EQ(jpeg.size(), QSize(300, 400));
        EXPECT_EQ(TestPictures::Corners(jpeg), "RGBY");
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(NativePath(Korzina->OrderFolder)))
        files += entry.path().filename() != "Order.txt" ? 1 : 0;
    EXPECT_EQ(files, 1u);

    // The review shows the copy in the order folder, whichever form it took, upright.
    Application->Dispatch([] { Orvanta->ShowScreen("Zakaz"); });
    ASSERT_TRUE(OnTop(Form4));
    const TImage& reviewed = *Form4->Grid.Cells[0];
    ASSERT_TRUE(reviewed.Visible());
    EXPECT_EQ(TGrid::CopyCount(reviewed), 2);
    EXPECT_EQ(TestPictures::Corners(Painted(reviewed, InCell(reviewed, {300, 400}))), "RGBY");
}

// A JPEG photo keeps its own bytes with the setting on: only HEIF photos are converted.
TEST_F(PhonePhotos, JpegPhotoStaysItsOriginalWithTheSettingOn)
{
    Folder.Set("Orvanta", "HeifToJpeg", {"Yes"});
    MakeCard({{"IMG_0003.JPG", Photo().toStdString()}});
    UpToBrowserWithCard();
    const TImage* cell = CellOf("IMG_0003.JPG");
    ASSERT_NE(cell, nullptr);
    Choose(*cell);
    PutIntoBasket(1);

    ASSERT_EQ(Korzina->ItemCount(), 1);
    EXPECT_EQ(TKorzina::Field(Korzina->BasketLines[1], 0), "1_1_10x15.JPG");
    EXPECT_EQ(TempDir::Read(NativePath(Korzina->OrderFolder + "\\1_1_10x15.JPG")), Photo().toStdString());
}

} // namespace

// A phone's embedded thumbnail that shows another picture (here another colour) is never what
// the customer sees: the browser, the editor and the review all show the primary image, the
// one that is printed.
TEST_F(PhonePhotos, EveryScreenShowsThePrimaryImageNeverTheEmbeddedThumbnail)
{
    HeifWriter::Picture heif;
    heif.Stored = QImage(1200, 800, QImage::Format_RGB32);
    heif.Stored.fill(Qt::red);
    heif.Thumbnail = QImage(960, 640, QImage::Format_RGB32);
    heif.Thumbnail.fill(Qt::green);
    heif.ThumbnailBox = 240;
    MakeCard({{"phone.heic", HeifWriter::Encode(heif).toStdString()}});
    UpToBrowserWithCard();
    const auto middle = [](const TImage& box) {
        const QImage shown = box.Widget()->grab().toImage();
        return TestPictures::Colour(shown.pixel(shown.width() / 2, shown.height() / 2));
    };
    const TImage* cell = CellOf("phone.heic");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(middle(*cell), 'R');

    Choose(*cell);
    ASSERT_TRUE(OnTop(Form2));
    EXPECT_EQ(middle(Form2->Image1), 'R');
    PutIntoBasket(1);

    Application->Dispatch([] { Orvanta->ShowScreen("Zakaz"); });
    ASSERT_TRUE(OnTop(Form4));
    ASSERT_TRUE(Form4->Grid.Cells[0]->Visible());
    EXPECT_EQ(middle(*Form4->Grid.Cells[0]), 'R');
}

// The card pulled while a page of phone photos decodes: the page stops there, decodes in
// flight included, and the kiosk stays up, whatever the HEIF decoder makes of reads that
// fail under it.
TEST_F(PhonePhotos, PullingTheCardDuringAPageOfHeicPhotosStopsThePage)
{
    QImage scene(2400, 1800, QImage::Format_RGB32);
    for (int y = 0; y < scene.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(scene.scanLine(y));
        for (int x = 0; x < scene.width(); ++x)
            line[x] = qRgb((x * 7 + y) & 0xFF, (y * 5) & 0xFF, (x ^ y) & 0xFF);
    }
    const QByteArray photo = QByteArray::fromStdString(HeifFiles::Photo(scene, Codec::Hevc));
    for (int k = 0; k < 12; ++k)
        WriteCardFile("DCIM/IMG_" + std::to_string(1000 + k) + ".HEIC", photo);
    UpToClientScreen();

    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(watch, (Folder / "card/DCIM").c_str(), IN_OPEN), 0);
    std::thread puller([&] {
        char events[4096];
        if (::read(watch, events, sizeof events) > 0)
            std::filesystem::rename(Folder / "card", Folder / "pulled");
    });
    Type("77K");
    ::close(watch);
    puller.join();

    EXPECT_LT(std::count_if(Form1->Grid.Cells.begin(), Form1->Grid.Cells.end(),
                            [](const auto& cell) { return TGrid::PhotoShown(*cell); }),
              12) << "the page stopped at the pull";
    Orvanta->FTimer->Tick();
    EXPECT_FALSE(OnTop(Form1));
}
