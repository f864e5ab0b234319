#include "platform/pictures/qt/DecoderWorker.h"

#include "platform/files/MediumFile.h"
#include "platform/pictures/qt/DecoderSandbox.h"
#include "platform/pictures/qt/DecoderSocket.h"
#include "platform/pictures/qt/DecoderWire.h"
#include "platform/pictures/qt/HeifDecoder.h"
#include "platform/pictures/qt/HeifImagePlugin.h"
#include "platform/pictures/qt/PictureDecoder.h"
#include "platform/pictures/qt/SealedMemory.h"

#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <new>
#include <pthread.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

using DecoderWire::Kind;

// Threads of the decoders (HEVC, AV1) get stacks of this size rather than the 8 MB default,
// which would spend the address space a picture needs.
constexpr std::size_t ThreadStack = std::size_t(2) << 20;

// Every decoder and plugin is loaded, and every table they build on first use is built,
// before the filter forbids opening the files they come from.
void LoadDecoders()
{
    // One heap for every thread: each further one would reserve 64 MB of address space.
    ::mallopt(M_ARENA_MAX, 1);
    // Large buffers are mapped and unmapped whole, so that what a decode maps ends with it
    // and its share of the budget measures it.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) == 0) {
        pthread_attr_setstacksize(&attr, ThreadStack);
        pthread_setattr_default_np(&attr);
        pthread_attr_destroy(&attr);
    }
    RegisterHeifImages();
    // Listing the formats loads every image plugin.
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        CodecFor(format);
    HeifDecoder::Init();
    QImage probe(8, 8, QImage::Format_RGB32);
    probe.fill(0);
    (void)probe.scaled(3, 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Faults a test may ask for, to see the kiosk survive them: enabled only by the environment
// of a test, triggered only by a file that names one in its first bytes.
class TestFaults {
public:
    TestFaults() : Enabled(std::getenv("KIOSK_DECODER_TEST_FAULTS") != nullptr) {}

    // Acts out the fault the file names, if any; returns for none.
    void ActOn(const TMediumFile& file) const
    {
        if (!Enabled)
            return;
        char head[4096] = {};
        const std::int64_t n = file.ReadAt(head, sizeof head - 1, 0);
        const std::string text(head, std::size_t(std::max<std::int64_t>(0, n)));
        const std::size_t at = text.find("decoder-test-fault:");
        if (at == std::string::npos)
            return;
        const std::string fault = text.substr(at + 19, text.find_first_of(" \n", at + 19) - at - 19);
        if (fault == "crash")
            *static_cast<volatile int*>(nullptr) = 1;
        if (fault == "kill")
            ::raise(SIGKILL);
        if (fault == "hang")
            for (;;)
                ::usleep(100000);
        if (fault.rfind("open:", 0) == 0) {
            const int fd = ::open(fault.substr(5).c_str(), O_RDONLY | O_CLOEXEC);
            throw std::runtime_error(fd < 0 ? std::string("it may not open a file: ") + std::strerror(errno)
                                            : std::string("it opened a file"));
        }
        if (fault == "memory") {
            std::vector<std::unique_ptr<char[]>> held;
            for (;;) {
                held.emplace_back(new char[std::size_t(16) << 20]);
                std::memset(held.back().get(), 1, std::size_t(16) << 20);
            }
        }
    }

private:
    bool Enabled;
};

struct Answer {
    DecoderWire::Reply Reply;
    std::shared_ptr<SealedMemory> Pixels;
};

void Fail(Answer& answer, const std::string& problem)
{
    answer.Reply.Decoded = 0;
    std::snprintf(answer.Reply.Problem, sizeof answer.Reply.Problem, "%s", problem.c_str());
}

// The pixels into a sealed memory file, as the toolkit lays them out.
bool Deliver(Answer& answer, const QImage& image)
{
    const std::size_t bytes = std::size_t(image.sizeInBytes());
    answer.Pixels = SealedMemory::Make(bytes, [&](char* into) {
        std::memcpy(into, image.constBits(), bytes);
        return true;
    });
    if (!answer.Pixels)
        return false;
    answer.Reply.Width = image.width();
    answer.Reply.Height = image.height();
    answer.Reply.Stride = int(image.bytesPerLine());
    answer.Reply.Format = int(image.format());
    return true;
}

void Decode(const DecoderWire::Request& request, const TMediumFile& file, Answer& answer)
{
    const QByteArray format(request.Format, qsizetype(strnlen(request.Format, sizeof request.Format)));
    const PictureCodec* codec = CodecFor(format);
    if (!codec)
        return Fail(answer, "no decoder reads ." + format.toStdString() + " pictures");
    QImageReader::setAllocationLimit(request.AllocationLimitMb);
    PictureInput in(file);
    PictureInfo info;
    if (request.What == Kind::Info) {
        if (!codec->ReadInfo(in, format, info))
            return Fail(answer, "it is no " + format.toStdString() + " picture");
        if (info.Size.isEmpty())
            return Fail(answer, "the picture has no pixels");
        answer.Reply.DrawnWidth = info.Size.width();
        answer.Reply.DrawnHeight = info.Size.height();
        answer.Reply.HasAlpha = info.HasAlpha;
        answer.Reply.Decoded = 1;
        return;
    }
    const QSize box(request.Width, request.Height);
    QSize drawn;
    const DecodeControl control;
    const QImage image = codec->Decode(in, format, [&](QSize size) {
        drawn = size;
        return request.What == Kind::Fit ? FitInBox(size, box) : request.What == Kind::Exact ? box : size;
    }, control);
    if (image.isNull())
        return Fail(answer, control.Stop() ? "it took longer than a picture may" : "it does not decode, or is too large");
    answer.Reply.DrawnWidth = drawn.width();
    answer.Reply.DrawnHeight = drawn.height();
    answer.Reply.HasAlpha = image.hasAlphaChannel();
    if (!Deliver(answer, image))
        return Fail(answer, "its pixels passed the decoder's memory limit");
    answer.Reply.Decoded = 1;
}

Answer Serve(const DecoderWire::Request& request, int fd, const TestFaults& faults)
{
    Answer answer;
    try {
        const TMediumFile file = TMediumFile::Adopt(fd, "picture");
        faults.ActOn(file);
        Decode(request, file, answer);
    } catch (const std::bad_alloc&) {
        Fail(answer, "it passed the decoder's memory limit");
    } catch (const std::exception& e) {
        Fail(answer, e.what());
    }
    return answer;
}

// A share of the budget, asked of the kiosk on the socket of the request in hand.
bool AskForShare(int socket, std::int64_t bytes)
{
    DecoderWire::Reply question;
    question.NeedBytes = bytes;
    if (!DecoderSocket::Send(socket, &question, sizeof question))
        return false;
    DecoderWire::Request answer;
    int fd = -1;
    const ssize_t n = DecoderSocket::Receive(socket, &answer, sizeof answer, &fd);
    if (fd >= 0)
        ::close(fd);
    return n > 0 && answer.Version == DecoderWire::Version && answer.What == Kind::Granted;
}

} // namespace

int RunDecoderWorker(int Socket, std::int64_t Idle, std::int64_t Headroom)
{
    // The kiosk's end of the socket is the only way in and out: once the kiosk has gone, the
    // next receive (or the reply of a decode in flight) fails and the process ends. (A parent
    // death signal would fire with the kiosk's thread that happened to start this process.)
    ::prctl(PR_SET_DUMPABLE, 0);
    const TestFaults faults;
    LoadDecoders();
    if (!DecoderSandbox::LimitMemory(Idle, Headroom) || !DecoderSandbox::InstallFilter())
        return 2;
    DecodeBudget::GrantBy([Socket](std::int64_t bytes) { return AskForShare(Socket, bytes); });
    for (;;) {
        DecoderWire::Request request;
        int fd = -1;
        const ssize_t n = DecoderSocket::Receive(Socket, &request, sizeof request, &fd);
        if (n == 0)
            return 0;
        if (n < 0 || request.Version != DecoderWire::Version || fd < 0) {
            if (fd >= 0)
                ::close(fd);
            return 3;
        }
        Answer answer = Serve(request, fd, faults);
        if (!DecoderSocket::Send(Socket, &answer.Reply, sizeof answer.Reply,
                                 answer.Pixels ? answer.Pixels->Descriptor() : -1))
            return 0;
        // What the decode freed goes back, so an idle decoder holds little.
        ::malloc_trim(0);
    }
}
