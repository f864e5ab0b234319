// The demo kiosk as demo/layout.sh lays it out: a configuration the kiosk can start with, a
// skin whose pictures fit the boxes and touch areas of the screens, and a sample card that
// shows what the kiosk does with real media.
#include "PhotoRules.h"
#include "core/Parametry.h"
#include "platform/text/Convert.h"
#include "platform/text/Text.h"
#include "platform/pictures/qt/HeifImagePlugin.h"
#include "support/Command.h"
#include "support/TempDir.h"

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <map>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace {

// "" when the command line succeeds, else what it wrote and its status.
std::string Shell(const std::string& command)
{
    std::string output;
    const int status = RunCommand(command, output);
    return status == 0 ? std::string() : output + " (status " + std::to_string(status) + ")";
}

class DemoKiosk : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterHeifImages();
        Dir = std::make_unique<TempDir>();
        Kiosk = *Dir / "kiosk";
        Card = *Dir / "card";
        LayoutError = Shell("bash '" DEMO_SOURCE_DIR "/layout.sh' '" + Kiosk + "' --build '" BUILD_DIR "'");
        if (LayoutError.empty())
            Store = std::make_unique<TParametry>(Kiosk + "/Config.ini");
    }
    static void TearDownTestSuite()
    {
        Store.reset();
        Dir.reset();
    }
    void SetUp() override { ASSERT_EQ(LayoutError, "") << "laying the demo out failed"; }

    static std::string Value(const std::string& section, const std::string& key)
    {
        return Store->Lookup("[" + section + "][" + key + "]", false);
    }
    static std::vector<std::string> List(const std::string& section, const std::string& key)
    {
        std::vector<std::string> values;
        for (std::string v; !(v = Store->Lookup("[" + section + "][" + key + "]", true)).empty();)
            values.push_back(v);
        return values;
    }
    static std::string ImagePath(const std::string& key)
    {
        return Kiosk + NativePathOf(Value("Orvanta", "Image")) + Value("Image", key);
    }
    static std::string NativePathOf(std::string path)
    {
        for (char& c : path)
            if (c == '\\')
                c = '/';
        return path;
    }
    static QImage Picture(const std::string& key)
    {
        return QImage(QString::fromStdString(ImagePath(key)));
    }
    static int CellsPerPage(const std::string& section, int panel)
    {
        int s = StrToInt(Value(section, "FotoSize")), d = StrToInt(Value(section, "FotoDist"));
        return (753 - panel) / ((2 * s) / 3 + d) * (1024 / (s + d));
    }
    // The photos the kiosk's catalogue takes from the card.
    static std::vector<fs::path> CataloguedPhotos()
    {
        // The card takes a few seconds to make: only the tests that look at it make it.
        static const std::string made = Shell("'" BUILD_DIR "/demo/kiosk_samplecard' '" + Card + "'");
        EXPECT_EQ(made, "") << "making the sample card failed";
        PhotoRules rules(*Store);
        std::vector<fs::path> photos;
        for (const auto& entry : fs::recursive_directory_iterator(Card))
            if (entry.is_regular_file() && rules.IsPhoto(entry.path().filename().string(), entry.file_size()))
                photos.push_back(entry.path());
        return photos;
    }

    static std::unique_ptr<TempDir> Dir;
    static std::unique_ptr<TParametry> Store;
    static std::string Kiosk, Card, LayoutError;
};

std::unique_ptr<TempDir> DemoKiosk::Dir;
std::unique_ptr<TParametry> DemoKiosk::Store;
std::string DemoKiosk::Kiosk, DemoKiosk::Card, DemoKiosk::LayoutError;

TEST_F(DemoKiosk, ConfigIsCodePage1251WithCrLfAndNoLineIsCut)
{
    std::string raw = TempDir::Read(Kiosk + "/Config.ini");
    for (std::size_t i = raw.find('\n'); i != std::string::npos; i = raw.find('\n', i + 1))
        ASSERT_TRUE(i > 0 && raw[i - 1] == '\r') << "a line ends without CR LF at byte " << i;
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(raw)), raw);
    EXPECT_NE(raw.find(Utf8ToCp1251("Введите номер клиента")), std::string::npos) << "Russian texts in 1251";
    // The store cuts lines at 50 characters: each stored line must be its source line whole.
    std::ifstream source(DEMO_SOURCE_DIR "/Config.ini.in");
    std::size_t index = 0;
    for (std::string line; std::getline(source, line); ++index) {
        if (line.find('@') != std::string::npos)
            continue;
        ASSERT_LT(index, static_cast<std::size_t>(Store->LineCount));
        EXPECT_EQ(Store->Lines[index], Trim(line)) << "line " << index + 1;
    }
    EXPECT_EQ(static_cast<std::size_t>(Store->LineCount), index);
}

TEST_F(DemoKiosk, DriveRootIsTheEmptyCardSlotAndPrinterPortLiesInTheKiosk)
{
    std::vector<std::string> drives = List("Disk", "Drv");
    // The card's slot, then the phone's drive root, which appears only while a phone's visit runs.
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(fs::path(Kiosk) / drives[1], fs::path(Kiosk) / Value("Phone", "Folder") / "drive/");
    EXPECT_FALSE(fs::exists(fs::path(Kiosk) / drives[1]));
    EXPECT_EQ(drives[0].back(), '/');
    // A folder too long for a configured value is given relative to the kiosk's folder.
    fs::path drive = fs::path(Kiosk) / drives[0];
    EXPECT_EQ(fs::canonical(drive), fs::canonical(Kiosk + "/card"));
    EXPECT_TRUE(fs::is_empty(drive)) << "the kiosk must start with no card";
    fs::path port = fs::path(Kiosk) / Value("Orvanta", "PrinterPort");
    EXPECT_TRUE(fs::is_directory(port.parent_path())) << port;
    EXPECT_FALSE(fs::exists(port)) << "an existing port file would refuse every ticket";
    EXPECT_TRUE(fs::is_regular_file(Kiosk + "/kiosk"));
    EXPECT_TRUE(fs::is_directory(Kiosk + NativePathOf(Value("Korzina", "Dir"))));
}

TEST_F(DemoKiosk, EveryNumberSettingConverts)
{
    for (auto [section, key] : std::vector<std::pair<std::string, std::string>>{
             {"Disk", "FileMinSize"}, {"Main", "FotoSize"}, {"Main", "FotoDist"}, {"Zakaz", "FotoSize"},
             {"Zakaz", "FotoDist"}, {"Edit", "FotoSize"}, {"Start", "Timer"}})
        EXPECT_NO_THROW(StrToInt(Value(section, key))) << section << " " << key;
    EXPECT_EQ(CellsPerPage("Main", 153), 20);
    EXPECT_EQ(CellsPerPage("Zakaz", 169), 20);
}

TEST_F(DemoKiosk, FourFormatsWithPricesOneWithDecimals)
{
    std::vector<std::string> formats = List("Orvanta", "Format");
    EXPECT_EQ(formats, (std::vector<std::string>{"10x15", "15x21", "20x30", "25x38"}));
    bool decimals = false;
    for (const std::string& format : formats) {
        std::string price = Value("Orvanta", "Price" + format);
        EXPECT_GT(StrToFloat(price), 0) << format;
        decimals = decimals || price.find('.') != std::string::npos;
        EXPECT_FALSE(Picture(format).isNull()) << "button picture of " << format;
    }
    EXPECT_TRUE(decimals);
    std::string def = Value("Orvanta", "PriceDef");
    EXPECT_NE(std::find(formats.begin(), formats.end(), def), formats.end()) << def;
}

TEST_F(DemoKiosk, TwelveMessagesAreSet)
{
    for (const char* key : {"Client1.1", "Client1.2", "Main1.1", "Main1.2", "Edit1", "Edit2", "Edit3",
                            "Order1.1", "Order1.2", "End1.1", "End2.1", "End3.1"})
        EXPECT_FALSE(Value("Message", key).empty()) << key;
}

// A picture key, the box that shows it, and whether the box draws it scaled.
struct Box {
    const char* Key;
    int Width, Height;
    bool Proportional;
};

void PrintTo(const Box& box, std::ostream* out) { *out << box.Key << " " << box.Width << "x" << box.Height; }

std::string BoxName(const ::testing::TestParamInfo<Box>& row)
{
    return std::string(row.param.Key) + "_" + std::to_string(row.param.Width) + "x" + std::to_string(row.param.Height);
}

class DemoPicture : public DemoKiosk, public ::testing::WithParamInterface<Box> {};

// A picture smaller than its box leaves part of a touch area or table blank; one much larger
// than an unscaled box is cut where the screen expects its content.
TEST_P(DemoPicture, LoadsAndFillsItsBox)
{
    Box box = GetParam();
    QImage picture = Picture(box.Key);
    ASSERT_FALSE(picture.isNull()) << ImagePath(box.Key);
    if (box.Proportional) {
        double scale = std::min(1.0, std::min(double(box.Width) / picture.width(), double(box.Height) / picture.height()));
        EXPECT_GE(picture.width() * scale, box.Width - 3);
        EXPECT_GE(picture.height() * scale, box.Height - 12);
    } else {
        EXPECT_GE(picture.width(), box.Width - 16);
        EXPECT_GE(picture.height(), box.Height - 16);
        EXPECT_LE(picture.width(), box.Width + 16);
        EXPECT_LE(picture.height(), box.Height + 16);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, DemoPicture,
    ::testing::Values(Box{"NumKey", 265, 345, false}, Box{"NumKey", 257, 337, true}, Box{"TabOrder", 273, 113, false},
                      Box{"Right", 105, 89, false}, Box{"Right", 105, 105, false}, Box{"Left", 105, 89, false},
                      Box{"Left", 105, 105, false}, Box{"MyAlbum", 225, 89, false}, Box{"TabSumm", 273, 105, false},
                      Box{"TabSumm", 257, 113, false}, Box{"TabSumm", 273, 113, false}, Box{"InAlbum", 201, 89, false},
                      Box{"Delete", 201, 89, false}, Box{"Cancel", 161, 89, false}, Box{"TabCount", 257, 105, false},
                      Box{"TabFormat", 257, 113, false}, Box{"CheckYes", 49, 49, false}, Box{"CheckNo", 49, 49, false},
                      Box{"Apply", 233, 81, false}, Box{"Finish", 233, 81, false}),
    BoxName);

// Where a screen writes a value over a table picture (offset of the label inside the box).
struct LabelSpot {
    const char* Key;
    int X, Y;
};

void PrintTo(const LabelSpot& spot, std::ostream* out) { *out << spot.Key << " +" << spot.X << "+" << spot.Y; }

std::string SpotName(const ::testing::TestParamInfo<LabelSpot>& row)
{
    return std::string(row.param.Key) + "_" + std::to_string(row.param.X) + "_" + std::to_string(row.param.Y);
}

class DemoTable : public DemoKiosk, public ::testing::WithParamInterface<LabelSpot> {};

TEST_P(DemoTable, ValueLabelsFallOnItsWhiteField)
{
    LabelSpot spot = GetParam();
    QImage table = Picture(spot.Key);
    ASSERT_FALSE(table.isNull());
    // The label's first characters, about 20 x 14 pixels, must stand on the white field.
    for (int dx : {4, 20})
        for (int dy : {6, 18})
            EXPECT_EQ(table.pixelColor(spot.X + dx, spot.Y + dy), QColor(Qt::white))
                << spot.Key << " at " << spot.X + dx << "," << spot.Y + dy;
}

INSTANTIATE_TEST_SUITE_P(
    Labels, DemoTable,
    ::testing::Values(LabelSpot{"TabOrder", 32, 56}, LabelSpot{"TabCount", 48, 56}, LabelSpot{"TabFormat", 104, 16},
                      LabelSpot{"TabFormat", 104, 48}, LabelSpot{"TabSumm", 104, 16}, LabelSpot{"TabSumm", 104, 48},
                      LabelSpot{"TabSumm", 112, 16}, LabelSpot{"TabSumm", 112, 48}, LabelSpot{"TabSumm", 104, 56}),
    SpotName);

// The most frequent colour other than white among the picture's pixels in a rectangle, and
// how many pixels have it.
std::pair<QRgb, int> MainColour(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QRgb p = image.pixel(x, y) | 0xff000000u; p != 0xffffffffu)
                ++counts[p];
    std::pair<QRgb, int> best {0, 0};
    for (auto [colour, n] : counts)
        if (n > best.second)
            best = {colour, n};
    return best;
}

// The keypad picture is touched by cells: 3 columns by 4 rows from the bottom of the box,
// 88 x 86 on the client number screen (unscaled) and 85 x 84 in the editor (scaled to fit).
// Each key must lie in its cell: digits in one colour, clear and confirm in two others.
TEST_F(DemoKiosk, KeypadKeysLieInTheTouchCellsOfBothScreens)
{
    QImage keypad = Picture("NumKey");
    ASSERT_FALSE(keypad.isNull());
    EXPECT_EQ(keypad.pixelColor(0, keypad.height() - 1), QColor(Qt::white))
        << "the editor keys its transparent colour on the bottom-left pixel: it must be the white of the form";
    double scale = std::min(257.0 / keypad.width(), 337.0 / keypad.height());
    struct Layout { int Width, Height; double Scale; };
    for (Layout layout : {Layout{265, 345, 1.0}, Layout{257, 337, scale}}) {
        int cw = layout.Width / 3, rh = layout.Height / 4;
        auto cell = [&](int c, int r) {
            int left = c * cw, right = c == 2 ? layout.Width : left + cw;
            int bottom = layout.Height - r * rh, top = r == 3 ? 0 : bottom - rh;
            return QRect(QPoint(int(left / layout.Scale + 2), int(top / layout.Scale + 2)),
                         QPoint(std::min(int(right / layout.Scale) - 2, keypad.width() - 1),
                                std::min(int(bottom / layout.Scale) - 2, keypad.height() - 1)));
        };
        auto [digit, digitArea] = MainColour(keypad, cell(0, 3));
        auto [clear, clearArea] = MainColour(keypad, cell(0, 0));
        auto [confirm, confirmArea] = MainColour(keypad, cell(2, 0));
        EXPECT_NE(digit, clear);
        EXPECT_NE(digit, confirm);
        EXPECT_NE(clear, confirm);
        EXPECT_GT(clearArea, 1500);
        EXPECT_GT(confirmArea, 1500);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                if (r > 0 || c == 1) {
                    auto [colour, area] = MainColour(keypad, cell(c, r));
                    EXPECT_EQ(colour, digit) << "cell c" << c << " r" << r << " of the " << layout.Width << " box";
                    EXPECT_GT(area, 1500) << "cell c" << c << " r" << r;
                }
    }
    // The editor covers its unused bottom-right cell with a white 65 x 65 panel at (168, 248)
    // of the box: whatever the picture draws in that cell must lie under it.
    QRectF panel(168 / scale, 248 / scale, 65 / scale, 65 / scale);
    for (int y = 345 - 86; y < keypad.height(); ++y) {
        for (int x = 2 * 88; x < keypad.width(); ++x) {
            if ((keypad.pixel(x, y) | 0xff000000u) != 0xffffffffu) {
                ASSERT_TRUE(panel.contains(x + 0.5, y + 0.5)) << "the confirm key shows beside the panel at " << x << "," << y;
            }
        }
    }
}

TEST_F(DemoKiosk, TransparentBitmapsKeyOnTheFormsWhite)
{
    for (const char* key : {"TabCount", "TabFormat"}) {
        QImage table = Picture(key);
        ASSERT_FALSE(table.isNull());
        EXPECT_TRUE(Value("Image", key).ends_with(".bmp")) << key;
        EXPECT_EQ(table.pixelColor(0, table.height() - 1), QColor(Qt::white)) << key;
    }
}

TEST_F(DemoKiosk, StartPagesAreLocalFiles)
{
    std::vector<std::string> pages;
    for (std::string first = Value("Start", "URL"), page = first;;) {
        pages.push_back(page);
        page = Value("Start", "URL");
        if (page == first)
            break;
    }
    ASSERT_EQ(pages.size(), 2u) << "two pages shown in turn";
    for (const std::string& page : pages) {
        std::string html = TempDir::Read(Kiosk + NativePathOf(page));
        ASSERT_FALSE(html.empty()) << page;
        EXPECT_EQ(html.find("http"), std::string::npos) << page << " must not need the network";
        EXPECT_EQ(html.find("src="), std::string::npos) << page;
    }
    EXPECT_TRUE(List("Start", "AutoRun").empty());
}

TEST_F(DemoKiosk, TicketTemplateUsesEveryPlaceholder)
{
    std::string ticket = TempDir::Read(Kiosk + NativePathOf(Value("Orvanta", "Ticket")));
    ASSERT_FALSE(ticket.empty());
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(ticket)), ticket);
    EXPECT_NE(ticket.find("\r\n"), std::string::npos);
    for (const char* key : {"Summ", "Order", "Date", "Time", "Count", "10x15", "10x15Summ", "15x21", "15x21Summ",
                            "20x30", "20x30Summ", "25x38", "25x38Summ"})
        EXPECT_NE(ticket.find(std::string("#") + key + "#"), std::string::npos) << key;
}

TEST_F(DemoKiosk, SampleCardFillsMoreThanOnePageWithPhotosOfEveryKind)
{
    std::vector<fs::path> photos = CataloguedPhotos();
    EXPECT_GE(photos.size(), 25u);
    EXPECT_GT(static_cast<int>(photos.size()), CellsPerPage("Main", 153)) << "paging must show";
    std::set<std::string> formats;
    int portrait = 0, landscape = 0, depth = 0;
    for (const fs::path& photo : photos) {
        QImageReader reader(QString::fromStdString(photo.string()));
        reader.setAutoTransform(true);
        formats.insert(reader.format().toStdString());
        QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << photo << ": " << reader.errorString().toStdString();
        (image.height() > image.width() ? portrait : landscape) += 1;
        fs::path inCard = fs::relative(photo, Card);
        depth = std::max(depth, static_cast<int>(std::distance(inCard.begin(), inCard.end())));
    }
    EXPECT_EQ(formats, (std::set<std::string>{"avif", "bmp", "heic", "jpeg", "png", "tiff"}));
    EXPECT_GE(portrait, 3);
    EXPECT_GE(landscape, 10);
    EXPECT_GE(depth, 3) << "photos in nested folders";
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Card))
        files += entry.is_regular_file();
    EXPECT_GE(files, static_cast<int>(photos.size()) + 3) << "files the catalogue passes over";
}

// The size a HEIF file's pixels are stored at, before its own turn and mirror; invalid for
// any other file.
QSize HeifStoredSize(const fs::path& photo)
{
    QSize stored;
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    if (heif_context_read_from_file(context, photo.c_str(), nullptr).code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
        // The size boxes may already give the turned size: decode the pixels as stored.
        heif_decoding_options* options = heif_decoding_options_alloc();
        options->ignore_transformations = 1;
        heif_image* image = nullptr;
        if (heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, options).code ==
            heif_error_Ok) {
            stored = QSize(heif_image_get_width(image, heif_channel_interleaved),
                           heif_image_get_height(image, heif_channel_interleaved));
            heif_image_release(image);
        }
        heif_decoding_options_free(options);
        heif_image_handle_release(handle);
    }
    heif_context_free(context);
    return stored;
}

TEST_F(DemoKiosk, SampleCardHoldsAPortraitStoredOnItsSideAsJpegAndAsHeic)
{
    int rotated = 0, rotatedHeif = 0;
    for (const fs::path& photo : CataloguedPhotos()) {
        QImageReader reader(QString::fromStdString(photo.string()));
        if (const QSize stored = HeifStoredSize(photo); stored.isValid()) {
            // The reader turns HEIF pictures itself: its size is the upright one.
            if (stored.width() > stored.height() && reader.size().height() > reader.size().width()) {
                ++rotatedHeif;
                reader.setAutoTransform(true);
                const QImage upright = reader.read();
                EXPECT_GT(upright.height(), upright.width()) << photo;
            }
            continue;
        }
        if (reader.transformation() == QImageIOHandler::TransformationRotate90) {
            ++rotated;
            QSize stored = reader.size();
            EXPECT_GT(stored.width(), stored.height()) << photo;
            reader.setAutoTransform(true);
            QImage upright = reader.read();
            EXPECT_GT(upright.height(), upright.width()) << photo;
        }
    }
    EXPECT_EQ(rotated, 1);
    EXPECT_EQ(rotatedHeif, 1);
}

} // namespace
