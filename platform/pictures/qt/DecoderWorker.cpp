#include "platform/pictures/qt/DecoderWorker.h"

#include "platform/files/MediumFile.h"
#include "platform/pictures/qt/DecoderSandbox.h"
#include "platform/pictures/qt/DecoderSocket.h"
#include "platform/pictures/qt/DecoderWire.h"
#include "platform/pictures/qt/GrowingMemory.h"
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
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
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

    // Acts out the fault the picture names, if any; returns for none.
    void ActOn(PictureInput& in) const
    {
        if (!Enabled)
            return;
        char head[4096] = {};
        const qint64 n = in.read(head, sizeof head - 1);
        in.seek(0);
        const std::string text(head, std::size_t(std::max<qint64>(0, n)));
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
    // What the decode used, let go only once the reply has gone: unmapping costs time the
    // kiosk need not wait for.
    std::vector<std::shared_ptr<const void>> Held;
    QImage Decoded;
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
    answer.Pixels = SealedMemory::Copy(reinterpret_cast<const char*>(image.constBits()), bytes);
    if (!answer.Pixels)
        return false;
    answer.Reply.Width = image.width();
    answer.Reply.Height = image.height();
    answer.Reply.Stride = int(image.bytesPerLine());
    answer.Reply.Format = int(image.format());
    return true;
}

// The size a Sized request decodes at, asked of the kiosk once the size as drawn is known;
// invalid when the kiosk refuses or has gone.
QSize AskForSize(int socket, QSize drawn)
{
    DecoderWire::Reply question;
    question.Header = 1;
    question.DrawnWidth = drawn.width();
    question.DrawnHeight = drawn.height();
    if (!DecoderSocket::Send(socket, &question, sizeof question))
        return {};
    DecoderWire::Request answer;
    int fd = -1;
    const ssize_t n = DecoderSocket::Receive(socket, &answer, sizeof answer, &fd);
    if (fd >= 0)
        ::close(fd);
    const bool sized = answer.Width > 0 && answer.Height > 0 && answer.Width <= 65535 && answer.Height <= 65535;
    if (n <= 0 || answer.Version != DecoderWire::Version || answer.What != Kind::Target || !sized)
        return {};
    return QSize(answer.Width, answer.Height);
}

void Decode(const DecoderWire::Request& request, PictureInput& in, const DecodeControl& control, int socket,
            Answer& answer)
{
    const QByteArray format(request.Format, qsizetype(strnlen(request.Format, sizeof request.Format)));
    const PictureCodec* codec = CodecFor(format);
    if (!codec)
        return Fail(answer, "no decoder reads ." + format.toStdString() + " pictures");
    QImageReader::setAllocationLimit(request.AllocationLimitMb);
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
    QSize drawn, target;
    const QImage image = codec->Decode(in, format, [&](QSize size) {
        drawn = size;
        switch (request.What) {
        case Kind::Fit: target = FitInBox(size, box); break;
        case Kind::Exact: target = box; break;
        case Kind::Sized: target = size.isEmpty() ? QSize() : AskForSize(socket, size); break;
        default: target = size;
        }
        return target;
    }, control);
    if (request.What == Kind::Sized && drawn.isValid() && !target.isValid())
        return Fail(answer, drawn.isEmpty() ? "the picture has no pixels" : "no size to show it at");
    if (image.isNull())
        return Fail(answer, control.Stop() ? "it took longer than a picture may" : "it does not decode, or is too large");
    answer.Reply.DrawnWidth = drawn.width();
    answer.Reply.DrawnHeight = drawn.height();
    answer.Reply.HasAlpha = image.hasAlphaChannel();
    answer.Decoded = image;
    if (!Deliver(answer, image))
        return Fail(answer, "its pixels passed the decoder's memory limit");
    answer.Reply.Decoded = 1;
}

// A read-only mapping of a descriptor the kiosk handed over, of at least a given size.
class Mapping {
public:
    Mapping(int fd, std::size_t size) : Size(size)
    {
        struct stat st {};
        if (size > 0 && ::fstat(fd, &st) == 0 && std::size_t(st.st_size) >= size) {
            void* at = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
            Data = at == MAP_FAILED ? nullptr : static_cast<const char*>(at);
        }
        if (!Data)
            throw std::runtime_error("the kiosk handed over no memory of its size");
    }
    ~Mapping() { ::munmap(const_cast<char*>(Data), Size); }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    const char* Data = nullptr;
    std::size_t Size;
};

// Bytes still arriving: read in place as far as the kiosk has announced them. Time spent
// waiting for them is no decoding time.
void DecodeArriving(const DecoderWire::Request& request, int fd, int page, const TestFaults& faults, int socket,
                    Answer& answer)
{
    const auto bytes = std::make_shared<const Mapping>(fd, std::size_t(request.Bytes));
    const auto announced = std::make_shared<const Mapping>(page, sizeof(GrowingMemory::Page));
    answer.Held = {bytes, announced};
    const auto& announcement = *reinterpret_cast<const GrowingMemory::Page*>(announced->Data);
    const DecodeControl control;
    PictureInput in(bytes->Data, request.Bytes, [&](qint64 wanted) {
        bool waited = false;
        const qint64 count =
            GrowingMemory::WaitFor(announcement, wanted, request.Bytes, [&] { return control.Stop(); }, &waited);
        if (waited)
            control.StartClock();
        return count;
    });
    faults.ActOn(in);
    Decode(request, in, control, socket, answer);
}

Answer Serve(const DecoderWire::Request& request, int fd, int page, const TestFaults& faults, int socket)
{
    Answer answer;
    try {
        if (request.Bytes > 0) {
            struct Closing {
                int Fd;
                ~Closing() { ::close(Fd); }
            } closeBytes{fd}, closePage{page};
            DecodeArriving(request, fd, page, faults, socket, answer);
        } else {
            const TMediumFile file = TMediumFile::Adopt(fd, "picture");
            PictureInput in(file);
            faults.ActOn(in);
            const DecodeControl control;
            Decode(request, in, control, socket, answer);
        }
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
        int fd = -1, page = -1;
        const ssize_t n = DecoderSocket::Receive(Socket, &request, sizeof request, &fd, &page);
        if (n == 0)
            return 0;
        if (n < 0 || request.Version != DecoderWire::Version || fd < 0 || (request.Bytes > 0) != (page >= 0)) {
            for (int held : {fd, page})
                if (held >= 0)
                    ::close(held);
            return 3;
        }
        Answer answer = Serve(request, fd, page, faults, Socket);
        if (!DecoderSocket::Send(Socket, &answer.Reply, sizeof answer.Reply,
                                 answer.Pixels ? answer.Pixels->Descriptor() : -1))
            return 0;
        answer = Answer{};
        // What the decode freed goes back, so an idle decoder holds little.
        ::malloc_trim(0);
    }
}
