// Pictures: the decoder by extension and its errors, the orientation tag, the source bytes
// written back, and how a picture box draws (cut, proportional, centred, transparent).
#include "support/OffscreenApplication.h"
#include "support/TempDir.h"

#include "platform/system/Errors.h"
#include "platform/toolkit/Form.h"
#include "platform/files/Paths.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

QImage Filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A JPEG of w x h pixels whose Exif orientation tag says "rotate 90 degrees clockwise".
std::string RotatedJpeg(int w, int h)
{
    std::string jpg = Encode(Filled(w, h, Qt::red), "jpg");
    const std::string tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
    const std::string exif = std::string("Exif\0\0", 6) + tiff;
    const std::size_t length = exif.size() + 2;
    const std::string segment = std::string("\xFF\xE1") + char(length >> 8) + char(length & 0xFF) + exif;
    return jpg.insert(2, segment);
}

std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string BigEndian(std::uint32_t v)
{
    return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}

std::string Chunk(const std::string& type, const std::string& data)
{
    return BigEndian(std::uint32_t(data.size())) + type + data + BigEndian(Crc32(type + data));
}

// A PNG whose header claims w x h pixels, with next to no pixel data behind it.
std::string ClaimedPng(std::uint32_t w, std::uint32_t h)
{
    const std::string ihdr = BigEndian(w) + BigEndian(h) + std::string("\x08\x02\0\0\0", 5);
    const QByteArray z = qCompress(QByteArray(64, '\0')).mid(4);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", z.toStdString()) +
           Chunk("IEND", "");
}

class Pictures : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        StartOffscreenApplication(true);
    }
    void SetUp() override
    {
        Form = std::make_unique<TForm>(1024, 753);
        Form->SetColor(clWhite);
        Form->Show();
    }
    void TearDown() override { Form.reset(); }

    // The colour the form shows at (x, y).
    QColor At(int x, int y) const { return QColor(Form->Widget()->grab().toImage().pixel(x, y)); }

    TempDir Dir;
    std::unique_ptr<TForm> Form;
};

bool IsRed(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
bool IsWhite(QColor c) { return c.red() > 240 && c.green() > 240 && c.blue() > 240; }

// --- loading errors -------------------------------------------------------------------------

struct LoadCase {
    std::string Name;
    std::string File;     // below the test folder; "\" is a kiosk separator
    std::string Content;  // written when not "-"
    std::string Message;  // the exact message, or "path" for one that names the file
};

class LoadErrors : public Pictures, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadErrors, RaiseAClearMessageAndKeepThePreviousPicture)
{
    const LoadCase& c = GetParam();
    if (c.Content != "-")
        Dir.Write(c.File, c.Content);
    TPicture picture;
    picture.LoadFromFile(Dir.Write("good.bmp", Encode(Filled(7, 5, Qt::blue), "bmp")));
    const std::string path = Dir.Path() + "\\" + c.File;
    try {
        picture.LoadFromFile(path);
        FAIL() << "no error";
    } catch (const Exception& e) {
        if (c.Message == "path")
            EXPECT_NE(std::string(e.what()).find(NativePath(path)), std::string::npos) << e.what();
        else
            EXPECT_EQ(std::string(e.what()), c.Message);
    }
    EXPECT_EQ(picture.Width(), 7);
    EXPECT_EQ(picture.Height(), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Picture, LoadErrors,
    ::testing::Values(LoadCase{"KeyMissingLeavesTheFolder", "Images\\", "-", "Unknown picture file extension (.)"},
                      LoadCase{"NoExtension", "noext", "x", "Unknown picture file extension (.)"},
                      LoadCase{"UnregisteredExtension", "a.pcx", "x", "Unknown picture file extension (.pcx)"},
                      LoadCase{"MissingFile", "missing.bmp", "-", "path"},
                      LoadCase{"ZeroBytes", "empty.jpg", "", "path"},
                      LoadCase{"NotAPicture", "text.png", "this is no picture", "path"},
                      LoadCase{"PictureOfNoPixels", "flat.png", ClaimedPng(0, 0), "path"}),
    [](const auto& row) { return row.param.Name; });

TEST_F(Pictures, ExtensionCaseDoesNotMatterAndKioskPathsWork)
{
    Dir.Write("Images/Button.BMP", Encode(Filled(12, 9, Qt::red), "bmp"));
    TPicture picture;
    picture.LoadFromFile(Dir.Path() + "\\Images\\Button.BMP");
    EXPECT_EQ(picture.Width(), 12);
    EXPECT_EQ(picture.Height(), 9);
    EXPECT_FALSE(picture.Empty());
}

// --- orientation and source bytes ------------------------------------------------------------

TEST_F(Pictures, OrientationTagIsAppliedToSizeAndDrawing)
{
    const std::string file = Dir.Write("camera.jpg", RotatedJpeg(40, 20));
    TImage box(Form.get());
    box.SetBounds(0, 0, 100, 100);
    box.Picture().LoadFromFile(file);

    EXPECT_EQ(box.Picture().Width(), 20);
    EXPECT_EQ(box.Picture().Height(), 40);
    EXPECT_TRUE(IsRed(At(10, 35)));
    EXPECT_TRUE(IsWhite(At(30, 10)));
    EXPECT_TRUE(IsWhite(At(10, 45)));
}

TEST_F(Pictures, SaveWritesTheSourceBytesUnderTheNewName)
{
    const std::string source = RotatedJpeg(40, 20);
    TPicture picture;
    picture.LoadFromFile(Dir.Write("camera.jpg", source));
    std::filesystem::create_directory(Dir / "order");

    picture.SaveToFile(Dir.Path() + "\\order\\1_2_10x15.jpg");

    EXPECT_EQ(TempDir::Read(Dir / "order/1_2_10x15.jpg"), source);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir / "order"), {}), 1);
}

TEST_F(Pictures, SaveIntoAMissingFolderRaisesAndWritesNothing)
{
    TPicture picture;
    picture.LoadFromFile(Dir.Write("a.bmp", Encode(Filled(4, 4, Qt::red), "bmp")));
    const std::string target = Dir.Path() + "\\nowhere\\a.bmp";
    try {
        picture.SaveToFile(target);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("a.bmp"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(Dir / "nowhere"));
}

// A header that claims far more pixels than the allocation limit allows: the size is known,
// drawing it decodes nothing and the box stays empty.
TEST_F(Pictures, PictureBeyondTheAllocationLimitDrawsNothing)
{
    TImage box(Form.get());
    box.SetBounds(0, 0, 100, 100);
    box.SetProportional(true);
    box.Picture().LoadFromFile(Dir.Write("huge.png", ClaimedPng(30000, 30000)));
    EXPECT_EQ(box.Picture().Width(), 30000);
    box.Repaint();
    EXPECT_TRUE(IsWhite(At(50, 50)));
}

// --- drawing ---------------------------------------------------------------------------------

struct DrawCase {
    std::string Name;
    QSize Picture;
    bool Proportional;
    bool Center;
    std::vector<QPoint> Red;   // form points the picture covers (box at 10, 10, 100 x 100)
    std::vector<QPoint> White; // form points it leaves
};

class Drawing : public Pictures, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(Drawing, PictureLandsWhereTheBoxPutsIt)
{
    const DrawCase& c = GetParam();
    TImage box(Form.get());
    box.SetBounds(10, 10, 100, 100);
    box.SetProportional(c.Proportional);
    box.SetCenter(c.Center);
    box.Picture().LoadFromFile(Dir.Write("p.jpg", Encode(Filled(c.Picture.width(), c.Picture.height(), Qt::red), "jpg")));
    for (QPoint p : c.Red)
        EXPECT_TRUE(IsRed(At(p.x(), p.y()))) << p.x() << "," << p.y();
    for (QPoint p : c.White)
        EXPECT_TRUE(IsWhite(At(p.x(), p.y()))) << p.x() << "," << p.y();
}

INSTANTIATE_TEST_SUITE_P(
    Picture, Drawing,
    ::testing::Values(
        DrawCase{"LargerIsCutAtTheEdge", {300, 250}, false, false, {{12, 12}, {107, 107}}, {{114, 50}, {50, 114}}},
        DrawCase{"SmallerStaysTopLeft", {30, 20}, false, false, {{12, 12}, {37, 27}}, {{45, 20}, {20, 35}}},
        DrawCase{"ProportionalShrinksKeepingTheAspect", {2000, 1000}, true, false, {{20, 20}, {105, 55}}, {{50, 65}}},
        DrawCase{"ProportionalNeverEnlarges", {30, 20}, true, false, {{12, 12}}, {{50, 50}}},
        DrawCase{"CenterPutsItInTheMiddle", {50, 50}, false, true, {{60, 60}, {37, 37}}, {{20, 20}, {95, 95}}},
        DrawCase{"ProportionalCentredShrinks", {2000, 1000}, true, true, {{60, 60}, {15, 40}}, {{60, 20}, {60, 100}}}),
    [](const auto& row) { return row.param.Name; });

TEST_F(Pictures, TransparentBitmapLetsTheFormShowThroughItsBottomLeftColour)
{
    QImage image = Filled(40, 40, Qt::green);
    QPainter(&image).fillRect(20, 0, 20, 40, Qt::red);
    const std::string file = Dir.Write("key.bmp", Encode(image, "bmp"));
    TImage plain(Form.get());
    plain.SetBounds(0, 0, 40, 40);
    plain.Picture().LoadFromFile(file);
    TImage keyed(Form.get());
    keyed.SetBounds(100, 0, 40, 40);
    keyed.SetTransparent(true);
    keyed.Picture().LoadFromFile(file);

    EXPECT_EQ(At(5, 5).green(), 255);
    EXPECT_TRUE(IsWhite(At(105, 5)));
    EXPECT_TRUE(IsRed(At(130, 5)));
}

TEST_F(Pictures, TransparentPictureWithAlphaUsesItsAlpha)
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(0, 0, 20, 40, Qt::red);
    TImage keyed(Form.get());
    keyed.SetBounds(0, 0, 40, 40);
    keyed.SetTransparent(true);
    keyed.Picture().LoadFromFile(Dir.Write("alpha.png", Encode(image, "png")));

    EXPECT_TRUE(IsRed(At(5, 35)));
    EXPECT_TRUE(IsWhite(At(30, 5)));
}

} // namespace
