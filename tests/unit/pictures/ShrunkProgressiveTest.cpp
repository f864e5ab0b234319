// A progressive photo shrunk by eight is decoded from fewer of its scans: the pixels must be
// those of the whole file decoded at that scale, as djpeg gives them, for every sampling and
// for the file read from a descriptor (the cell) and from memory (the picture a box draws).
#include "platform/pictures/Picture.h"
#include "platform/pictures/qt/PictureImpl.h"
#include "platform/pictures/qt/ThumbnailDecoder.h"

#include "Scene.h"
#include "support/TempDir.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

constexpr QSize Photo{1600, 1200};
constexpr QSize Eighth{200, 150};

// A camera-like scene, grain on every pixel: every coefficient of every component carries weight.
QImage Detailed() { return Scene::Paint(Photo, 1); }

bool RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Largest difference of any channel of any pixel; -1 when the sizes differ.
int Difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

struct Encoding {
    const char* Name;
    QStringList Options; // cjpeg's, besides -progressive
};

const Encoding Encodings[] = {
    {"Sampled420", {"-sample", "2x2"}},
    {"Sampled444", {"-sample", "1x1"}},
    {"Sampled422", {"-sample", "2x1"}},
    {"WithRestartMarkers", {"-sample", "2x2", "-restart", "1"}},
    {"Grey", {"-grayscale"}},
    {"ArithmeticCoded", {"-sample", "2x2", "-arithmetic"}},
};

class ShrunkProgressive : public testing::TestWithParam<Encoding> {
protected:
    void SetUp() override
    {
        for (const char* program : {"cjpeg", "djpeg"})
            if (QStandardPaths::findExecutable(program).isEmpty())
                GTEST_SKIP() << program << " not installed (scripts/setup.sh installs it)";
        const QString source = QString::fromStdString(Dir / "source.ppm");
        ASSERT_TRUE(Detailed().save(source, "PPM"));
        File = Dir / "photo.jpg";
        ASSERT_TRUE(RunProgram("cjpeg", QStringList{"-progressive", "-quality", "92"} + GetParam().Options +
                                     QStringList{"-outfile", QString::fromStdString(File), source}));
        const QString reference = QString::fromStdString(Dir / "eighth.ppm");
        ASSERT_TRUE(RunProgram("djpeg", {"-scale", "1/8", "-ppm", "-outfile", reference, QString::fromStdString(File)}));
        Whole = QImage(reference).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(Whole.size(), Eighth);
    }

    TempDir Dir;
    std::string File;
    QImage Whole;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Encodings, ShrunkProgressive, testing::ValuesIn(Encodings),
                         [](const testing::TestParamInfo<Encoding>& p) { return p.param.Name; });

TEST_P(ShrunkProgressive, GivesThePixelsOfTheWholeFile)
{
    ThumbnailDecoder::Options options;
    EXPECT_EQ(Difference(ThumbnailDecoder::Decode(File, Eighth, options).convertToFormat(QImage::Format_RGB32), Whole), 0)
        << "in a cell";
    TPicture picture;
    picture.LoadFromFile(File);
    EXPECT_EQ(Difference(picture.Internal().Render(Eighth, false).convertToFormat(QImage::Format_RGB32), Whole), 0)
        << "in a box";
}

TEST_P(ShrunkProgressive, CutBeforeTheLastScanOfItsDcIsRefused)
{
    // The DC refinement is the last scan with a spectral start of 0: without it every pixel
    // is off, whatever scans are passed over.
    const std::string bytes = TempDir::Read(File);
    std::size_t refinement = std::string::npos;
    for (std::size_t at = bytes.find("\xFF\xDA"); at != std::string::npos; at = bytes.find("\xFF\xDA", at + 2)) {
        const std::size_t components = std::uint8_t(bytes[at + 4]);
        if (bytes[at + 5 + 2 * components] == 0)
            refinement = at;
    }
    ASSERT_NE(refinement, std::string::npos);
    const std::string cut = Dir.Write("cut.jpg", bytes.substr(0, refinement));
    ThumbnailDecoder::Options options;
    EXPECT_TRUE(ThumbnailDecoder::Decode(cut, Eighth, options).isNull());
}
