// A baseline photo drawn at an eighth with its one entropy-coded stream cut into stretches
// decoded side by side: the pixels must be libjpeg's at that scale, bit for bit, however the
// stream is cut; a frame it does not take is left to libjpeg, and data that are not regular
// (cut short, damaged, noise) are refused rather than drawn otherwise.
#include "platform/pictures/qt/JpegEighth.h"

#include "Scene.h"
#include "support/TempDir.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csetjmp>
#include <random>
#include <string>

namespace {

bool RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// libjpeg with its header read and its output planned at an eighth, as the decoder plans it.
class Header {
public:
    explicit Header(const std::string& bytes)
    {
        Info.err = jpeg_std_error(&Errors);
        Errors.error_exit = [](j_common_ptr info) { std::longjmp(static_cast<Header*>(info->client_data)->Jump, 1); };
        Errors.output_message = [](j_common_ptr) {};
        Info.client_data = this;
        jpeg_create_decompress(&Info);
        if (setjmp(Jump))
            return;
        jpeg_mem_src(&Info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        jpeg_read_header(&Info, TRUE);
        Info.out_color_space = JCS_EXT_BGRA;
        Info.scale_num = 1;
        Info.scale_denom = 8;
        jpeg_calc_output_dimensions(&Info);
        Read = true;
    }
    ~Header() { jpeg_destroy_decompress(&Info); }

    QImage Blank() const { return QImage(int(Info.output_width), int(Info.output_height), QImage::Format_RGB32); }

    // The rest as libjpeg decodes it.
    QImage Libjpeg()
    {
        QImage out = Blank();
        if (setjmp(Jump))
            return {};
        jpeg_start_decompress(&Info);
        while (Info.output_scanline < Info.output_height) {
            JSAMPROW row = out.scanLine(int(Info.output_scanline));
            jpeg_read_scanlines(&Info, &row, 1);
        }
        return out;
    }

    // The rest drawn in stretches; null when refused. Trickling, the bytes are in only as far
    // as each wait asks.
    QImage Stretches(int threads, std::size_t minStretch, bool trickling = false)
    {
        QImage out = Blank();
        const unsigned char* data = Info.src->next_input_byte;
        const std::size_t size = Info.src->bytes_in_buffer;
        const auto arrived = [size, trickling](std::int64_t wanted) {
            return trickling ? std::min(std::int64_t(size), wanted) : std::int64_t(size);
        };
        if (!JpegEighth::Decode(Info, data, size, arrived, {}, threads, out.bits(), std::size_t(out.bytesPerLine()), minStretch))
            return {};
        return out;
    }

    jpeg_decompress_struct Info{};
    bool Read = false;

private:
    jpeg_error_mgr Errors{};
    std::jmp_buf Jump{};
};

struct Encoding {
    const char* Name;
    QSize Size;
    QStringList Options; // cjpeg's
};

const Encoding Encodings[] = {
    {"Sampled420", {1600, 1200}, {"-sample", "2x2"}},
    {"Sampled444", {1600, 1200}, {"-sample", "1x1"}},
    {"Sampled422", {1600, 1200}, {"-sample", "2x1"}},
    {"Grey", {1600, 1200}, {"-grayscale"}},
    {"OddSizeOptimisedTables", {1203, 797}, {"-sample", "2x2", "-optimize"}},
    // Quality this low writes 16-bit quantisation tables.
    {"CoarseSixteenBitTables", {1600, 1200}, {"-sample", "2x2", "-quality", "3"}},
};

struct Cut {
    const char* Name;
    int Threads;
    std::size_t MinStretch;
};

const Cut Cuts[] = {{"Whole", 1, std::size_t(1) << 30}, {"EightStretches", 8, 2048}, {"ManyOddStretches", 3, 777}};

std::string Encode(const TempDir& dir, QSize size, const QStringList& options)
{
    const QString source = QString::fromStdString(dir / "source.ppm");
    const QString file = QString::fromStdString(dir / "photo.jpg");
    if (!Scene::Paint(size, 1).save(source, "PPM"))
        return {};
    QStringList arguments{"-quality", "92"};
    if (!options.contains("-quality"))
        arguments += options;
    else
        arguments = options;
    if (!RunProgram("cjpeg", arguments + QStringList{"-outfile", file, source}))
        return {};
    return TempDir::Read(file.toStdString());
}

class ParallelEighth : public testing::TestWithParam<std::tuple<Encoding, Cut>> {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("cjpeg").isEmpty())
            GTEST_SKIP() << "cjpeg not installed (scripts/setup.sh installs it)";
        const Encoding& encoding = std::get<0>(GetParam());
        Bytes = Encode(Dir, encoding.Size, encoding.Options);
        ASSERT_FALSE(Bytes.empty());
    }

    TempDir Dir;
    std::string Bytes;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(EncodingsAndCuts, ParallelEighth, testing::Combine(testing::ValuesIn(Encodings), testing::ValuesIn(Cuts)),
                         [](const testing::TestParamInfo<std::tuple<Encoding, Cut>>& p) {
                             return std::string(std::get<0>(p.param).Name) + std::get<1>(p.param).Name;
                         });

TEST_P(ParallelEighth, GivesLibjpegsPixels)
{
    const Cut& cut = std::get<1>(GetParam());
    Header reference(Bytes), drawn(Bytes);
    ASSERT_TRUE(drawn.Read);
    ASSERT_TRUE(JpegEighth::Takes(drawn.Info));
    const QImage expected = reference.Libjpeg();
    const QImage got = drawn.Stretches(cut.Threads, cut.MinStretch);
    ASSERT_FALSE(got.isNull()) << "refused";
    ASSERT_EQ(got.size(), expected.size());
    for (int y = 0; y < got.height(); ++y)
        ASSERT_EQ(std::memcmp(got.constScanLine(y), expected.constScanLine(y), std::size_t(got.width()) * 4), 0)
            << "row " << y;
}

namespace {

void PrintTo(const Encoding& encoding, std::ostream* os) { *os << encoding.Name; }
void PrintTo(const Cut& cut, std::ostream* os) { *os << cut.Name; }

// Damaged copies of a photo's scan data, each as libjpeg would decode it.
class DamagedScan : public testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("cjpeg").isEmpty())
            GTEST_SKIP() << "cjpeg not installed (scripts/setup.sh installs it)";
        Bytes = Encode(Dir, {800, 600}, {"-sample", "2x2"});
        ASSERT_FALSE(Bytes.empty());
        Header header(Bytes);
        ASSERT_TRUE(header.Read);
        ScanStart = Bytes.size() - header.Info.src->bytes_in_buffer;
    }

    // Drawn in stretches, the copy is refused or gives libjpeg's pixels.
    void ExpectRefusedOrAsLibjpeg(const std::string& bytes, bool mustRefuse, bool trickling = false)
    {
        for (const Cut& cut : Cuts) {
            Header reference(bytes), drawn(bytes);
            ASSERT_TRUE(drawn.Read);
            const QImage got = drawn.Stretches(cut.Threads, cut.MinStretch / 16, trickling);
            if (mustRefuse) {
                EXPECT_TRUE(got.isNull()) << cut.Name;
            } else if (!got.isNull()) {
                EXPECT_EQ(got, reference.Libjpeg()) << cut.Name;
            }
        }
    }

    TempDir Dir;
    std::string Bytes;
    std::size_t ScanStart = 0;
};

} // namespace

TEST_F(DamagedScan, CutShortIsRefused)
{
    // libjpeg would draw the missing part grey; the decoder refuses such a file as it is.
    for (const double part : {0.1, 0.5, 0.97})
        ExpectRefusedOrAsLibjpeg(Bytes.substr(0, ScanStart + std::size_t(double(Bytes.size() - ScanStart) * part)), true);
}

TEST_F(DamagedScan, BytesChangedOrNoiseAreRefusedOrDrawnAsLibjpegDrawsThem)
{
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        std::string bytes = Bytes;
        std::uniform_int_distribution<std::size_t> at(ScanStart, bytes.size() - 3);
        for (int i = 0; i < 1 + round; ++i)
            bytes[at(random)] = char(random());
        SCOPED_TRACE(round);
        ExpectRefusedOrAsLibjpeg(bytes, false);
    }
    std::string noise = Bytes.substr(0, ScanStart);
    for (std::size_t i = 0; i < 200000; ++i)
        noise += char(random() & 0xFE); // never a marker
    ExpectRefusedOrAsLibjpeg(noise, false);
    // A marker in the middle of the data ends it before the last MCU.
    std::string marked = Bytes;
    marked[ScanStart + 5000] = char(0xFF);
    marked[ScanStart + 5001] = char(0xD4);
    ExpectRefusedOrAsLibjpeg(marked, true);
}

TEST_F(DamagedScan, HuffmanTableWithMoreCodesThanFitIsRefused)
{
    // A second DC table 0 before the scan: 200 codes of one bit. libjpeg reads it and refuses
    // it only when it starts decoding.
    std::string table("\xFF\xC4\x00\xDB\x00", 5);
    table += char(200);
    table += std::string(15, '\0') + std::string(200, '\0');
    std::string bytes = Bytes;
    bytes.insert(ScanStart - 14, table); // before the scan's header of three components
    ExpectRefusedOrAsLibjpeg(bytes, true);
}

TEST_F(DamagedScan, FillBytesInTheDataAreRefusedOrDrawnAsLibjpegDrawsThem)
{
    // libjpeg's fast path takes fill bytes before a stuffed 0xFF for a marker and keeps part
    // of what it decoded from zeros past them; its tables decide what that is.
    const std::string optimised = Encode(Dir, {800, 600}, {"-sample", "2x2", "-optimize"});
    ASSERT_FALSE(optimised.empty());
    const std::size_t scanStart = optimised.size() - Header(optimised).Info.src->bytes_in_buffer;
    std::string bytes = optimised;
    for (std::size_t at = bytes.find(std::string("\xFF\x00", 2), scanStart); at != std::string::npos;
         at = bytes.find(std::string("\xFF\x00", 2), at + 4))
        bytes.insert(at, "\xFF\xFF");
    ExpectRefusedOrAsLibjpeg(bytes, false);
}

TEST_F(DamagedScan, LongRunOfFillBytesWhileTheDataArriveIsRefused)
{
    // More fill bytes than are taken in at a time, the data in only as far as asked.
    std::string bytes = Bytes;
    bytes.insert(ScanStart + 5000, std::string(300 * 1024, char(0xFF)));
    ExpectRefusedOrAsLibjpeg(bytes, true, true);
}

TEST(ParallelEighthFrames, LeavesToLibjpegWhatItDoesNotDraw)
{
    if (QStandardPaths::findExecutable("cjpeg").isEmpty())
        GTEST_SKIP() << "cjpeg not installed (scripts/setup.sh installs it)";
    TempDir dir;
    const QStringList others[] = {{"-progressive"}, {"-restart", "1"}, {"-arithmetic"}, {"-sample", "4x1"},
                                  {"-sample", "1x2"}, {"-rgb"}};
    for (const QStringList& options : others) {
        const std::string bytes = Encode(dir, {320, 240}, options);
        Header header(bytes);
        ASSERT_TRUE(header.Read);
        EXPECT_FALSE(JpegEighth::Takes(header.Info)) << options.join(' ').toStdString();
    }
}
