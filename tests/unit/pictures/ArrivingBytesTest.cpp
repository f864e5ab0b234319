// A photo decoded while its bytes are still being read: the decoder process starts on what
// has arrived and reads only what the kiosk announced, it can change none of the bytes, and
// the bytes kept (for the order) are the very bytes it decoded.
#include "platform/pictures/qt/DecoderPool.h"
#include "platform/pictures/qt/GrowingMemory.h"
#include "platform/pictures/qt/SealedMemory.h"

#include "Scene.h"
#include "support/CameraJpeg.h"
#include "support/TempDir.h"

#include <QColor>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

class ArrivingBytes : public ::testing::Test {
protected:
    void SetUp() override
    {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        Bytes = CameraJpeg::Encode(image).toStdString();
        File = ::open(Dir.Write("photo.jpg", Bytes).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(File, 0);
        Memory = GrowingMemory::Make(Bytes.size());
        ASSERT_TRUE(Memory);
    }
    void TearDown() override { ::close(File); }

    // Reads the file's bytes from At up to To into the memory, announcing them.
    void Feed(std::size_t at, std::size_t to)
    {
        while (at < to) {
            const std::int64_t n = Memory->ReadFrom(File, at, to - at);
            ASSERT_GT(n, 0);
            at += std::size_t(n);
        }
        Memory->Arrived(to);
    }

    // Another photo's bytes in place of the fixture's.
    void Use(std::string bytes)
    {
        ::close(File);
        Bytes = std::move(bytes);
        File = ::open(Dir.Write("other.jpg", Bytes).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(File, 0);
        Memory = GrowingMemory::Make(Bytes.size());
        ASSERT_TRUE(Memory);
    }

    // The decode at Size, started at once; Asked is set once the decoder knows the size.
    std::future<DecoderPool::Result> Decode(QSize size = {160, 120})
    {
        return std::async(std::launch::async, [this, size] {
            return DecoderPool::Instance().DecodeArriving(*Memory, "jpg", [this, size](QSize drawn) {
                Drawn = drawn;
                Asked.set_value();
                return size;
            }, &Reading);
        });
    }

    // Waits for the decoder's question; a decoder that never asks fails here, not by hanging.
    bool WaitForTheQuestion() { return Asked.get_future().wait_for(30s) == std::future_status::ready; }

    TempDir Dir;
    std::string Bytes;
    int File = -1;
    std::shared_ptr<GrowingMemory> Memory;
    std::atomic<bool> Reading{true};
    std::promise<void> Asked;
    QSize Drawn;
};

TEST_F(ArrivingBytes, DecodeStartsOnTheFirstBytesAndTheSealedBytesAreTheDecodedOnes)
{
    auto decode = Decode();
    // The header is in the first bytes: the decoder asks for its size before the rest comes.
    Feed(0, Bytes.size() / 2);
    ASSERT_TRUE(WaitForTheQuestion());
    Feed(Bytes.size() / 2, Bytes.size());
    Reading = false;
    const std::shared_ptr<SealedMemory> sealed = Memory->Seal();
    const DecoderPool::Result result = decode.get();

    ASSERT_TRUE(result.Decoded) << result.Problem;
    EXPECT_EQ(Drawn, QSize(640, 480));
    EXPECT_EQ(result.Drawn, QSize(640, 480));
    ASSERT_EQ(result.Image.size(), QSize(160, 120));
    const QColor centre = result.Image.pixelColor(80, 60);
    EXPECT_NEAR(centre.green(), QColor(Qt::darkCyan).green(), 8);
    EXPECT_NEAR(centre.red(), 0, 8);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(std::string(sealed->Data(), sealed->Size()), Bytes);
}

TEST_F(ArrivingBytes, DecoderReadsNothingBeyondWhatWasAnnounced)
{
    // Every byte is in the memory, but only the first half is announced before the read fails:
    // a decoder that read on would show the whole photo.
    Feed(0, Bytes.size());
    Memory->Arrived(Bytes.size() / 2);
    auto decode = Decode();
    ASSERT_TRUE(WaitForTheQuestion());
    Memory->Fail();
    Reading = false;
    const DecoderPool::Result result = decode.get();
    EXPECT_FALSE(result.Decoded);
    EXPECT_TRUE(result.Image.isNull());
}

TEST_F(ArrivingBytes, PhotoLargeEnoughForEveryCoreGivesDjpegsPixels)
{
    // Over a megabyte of scan data: the decoder process cuts it into stretches on its threads.
    for (const char* program : {"cjpeg", "djpeg"})
        if (QStandardPaths::findExecutable(program).isEmpty())
            GTEST_SKIP() << program << " not installed (scripts/setup.sh installs it)";
    const QString source = QString::fromStdString(Dir / "big.ppm");
    const QString photo = QString::fromStdString(Dir / "big.jpg");
    const QString eighth = QString::fromStdString(Dir / "eighth.ppm");
    ASSERT_TRUE(Scene::Paint({3200, 2400}, 1).save(source, "PPM"));
    ASSERT_EQ(QProcess::execute("cjpeg", {"-quality", "92", "-sample", "2x2", "-outfile", photo, source}), 0);
    ASSERT_EQ(QProcess::execute("djpeg", {"-scale", "1/8", "-ppm", "-outfile", eighth, photo}), 0);
    Use(TempDir::Read(photo.toStdString()));
    ASSERT_GT(Bytes.size(), std::size_t(1) << 20);

    auto decode = Decode({400, 300});
    for (int third = 1; third <= 3; ++third)
        Feed(Bytes.size() * std::size_t(third - 1) / 3, Bytes.size() * std::size_t(third) / 3);
    Reading = false;
    ASSERT_TRUE(Memory->Seal());
    const DecoderPool::Result result = decode.get();
    ASSERT_TRUE(result.Decoded) << result.Problem;
    EXPECT_EQ(result.Image.convertToFormat(QImage::Format_RGB32), QImage(eighth).convertToFormat(QImage::Format_RGB32));
}

// How a holder of Fd could change the file behind it; "" when it cannot.
std::string WayToChange(int fd)
{
    const char byte = 'x';
    if (::pwrite(fd, &byte, 1, 0) == 1)
        return "pwrite";
    if (::ftruncate(fd, 1) == 0 || ::ftruncate(fd, 1 << 20) == 0)
        return "ftruncate";
    void* at = ::mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (at != MAP_FAILED) {
        ::munmap(at, 1);
        return "a writable mapping";
    }
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK) == 0)
        return "a seal of its own";
    return {};
}

TEST_F(ArrivingBytes, NeitherTheDecoderNorAnyoneAfterTheSealCanChangeTheBytes)
{
    Feed(0, Bytes.size());
    EXPECT_EQ(WayToChange(Memory->Descriptor()), "");
    EXPECT_EQ(WayToChange(Memory->PageDescriptor()), "");
    const std::shared_ptr<SealedMemory> sealed = Memory->Seal();
    ASSERT_TRUE(sealed);
    EXPECT_EQ(WayToChange(sealed->Descriptor()), "");
    EXPECT_EQ(std::string(sealed->Data(), sealed->Size()), Bytes);
}

} // namespace
