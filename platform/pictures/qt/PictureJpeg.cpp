// JPEG through libjpeg itself rather than the toolkit's plugin, which hides it: only here can
// a decode count the coefficient buffer a progressive file needs before it starts, watch the
// number of scans and the clock while it runs, shrink in the decoder by eighths, stream the
// file instead of holding it, and tell a picture that lacks only its end marker from one
// whose picture data is cut short. A progressive file shrunk by eight is fed only the scans
// its pixels are made of. A baseline photo for the editor, whose bytes arrive while it
// decodes, is drawn at an eighth on all cores (JpegEighth), the same pixels sooner.
#include "platform/pictures/qt/PictureDecoder.h"
#include "platform/pictures/qt/JpegEighth.h"

#include "platform/pictures/JpegMarkers.h"
#include "platform/pictures/JpegScans.h"

#include <sched.h>

#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>
#include <utility>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// Real encoders' progressions use a few dozen scans at most; a file with more is made to
// take time (each scan walks the whole frame).
constexpr int MaxScans = 100;
constexpr std::size_t ChunkBytes = 64 * 1024;
constexpr JOCTET EndOfImage[2] = {0xFF, JPEG_EOI};
// A stretch of scan data one thread decodes is no shorter than this: each costs a thread and
// a few MCUs decoded twice where it joins the one before.
constexpr std::size_t MinStretch = 512 * 1024;
constexpr int MostThreads = 8;
// What one more thread holds: its stack (as the decoder process sets it) and a little more.
constexpr std::int64_t ThreadBytes = (std::int64_t(2) << 20) + (64 << 10);

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE Rgb32 = JCS_EXT_BGRA;
#else
constexpr J_COLOR_SPACE Rgb32 = JCS_EXT_ARGB;
#endif

// One decompression. libjpeg reports errors, and is stopped, by a jump back to the setjmp at
// the top of the step that is running; a step's locals are therefore all trivial, and what
// outlives a step lives here.
class Session {
public:
    Session(PictureInput& in, const DecodeControl* control);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads the header and the orientation tag.
    bool Begin();
    // Chooses the smallest eighth that still covers target (in the file's orientation).
    bool Plan(QSize target);
    // What the decode will hold: the coefficients of a multi-scan file, the decoder's rows,
    // the output at the planned scale, and the final picture of drawn size.
    std::int64_t Need(QSize drawn) const;
    // How many threads could draw the frame side by side (0 or 1: libjpeg decodes it), and
    // what they would hold besides Need.
    int Threads() const;
    std::int64_t ThreadsNeed(int threads) const;
    // Decodes into Output, holding libjpeg's own arrays to limit bytes, on threads threads
    // where the frame allows.
    bool Run(std::int64_t limit, int threads);

    QSize Stored() const { return QSize(int(Info.image_width), int(Info.image_height)); }
    int Orientation = 1;
    QImage Output;

private:
    static Session& Of(j_common_ptr info) { return *static_cast<Session*>(info->client_data); }
    static Session& Of(j_decompress_ptr info) { return *static_cast<Session*>(info->client_data); }
    [[noreturn]] void Escape() { std::longjmp(Jump, 1); }

    static void ErrorExit(j_common_ptr info) { Of(info).Escape(); }
    static void EmitMessage(j_common_ptr info, int level);
    static void OutputMessage(j_common_ptr) {}
    static void Monitor(j_common_ptr info);
    static void InitSource(j_decompress_ptr) {}
    static boolean Fill(j_decompress_ptr info);
    static void Skip(j_decompress_ptr info, long count);
    static void TermSource(j_decompress_ptr) {}
    static boolean ReadApp1(j_decompress_ptr info);
    bool Take(JOCTET* into, std::size_t count);

    void ReadOrientation();
    bool SkipsScans() const;
    bool NeedsAc(int component) const;
    void SkipUnneededScans();
    bool AllCoefficientsIn() const;
    void ReadRows();
    bool RunEighth(int threads);

    jpeg_decompress_struct Info{};
    jpeg_error_mgr Errors{};
    jpeg_source_mgr Source{};
    jpeg_progress_mgr Progress{};
    std::jmp_buf Jump{};
    PictureInput& In;
    const DecodeControl* Control;
    bool Created = false;
    bool ReachedEnd = false; // the bytes ran out and an end marker was put in their place
    std::vector<JOCTET> Chunk;
    std::vector<JOCTET> CmykRow;
    // The first Exif segment's TIFF block; every later APP1 segment is skipped unread.
    std::vector<JOCTET> Exif;
    bool ExifSeen = false;
    // With scans skipped: the rest of a file read from a descriptor, and what is fed of it.
    std::vector<JOCTET> Rest;
    std::vector<TJpegScans::TSpan> Spans;
    std::size_t NextSpan = 0;
    bool Filtered = false;
};

// True for a component decoded at one pixel per block: its DC coefficient alone makes it.
bool DcAlone(const jpeg_component_info& component)
{
#if JPEG_LIB_VERSION >= 70
    return component.DCT_h_scaled_size == 1 && component.DCT_v_scaled_size == 1;
#else
    return component.DCT_scaled_size == 1;
#endif
}

Session::Session(PictureInput& in, const DecodeControl* control) : In(in), Control(control)
{
    Info.err = jpeg_std_error(&Errors);
    Errors.error_exit = ErrorExit;
    Errors.emit_message = EmitMessage;
    Errors.output_message = OutputMessage;
    Info.client_data = this;
}

Session::~Session()
{
    if (Created)
        jpeg_destroy_decompress(&Info);
}

void Session::EmitMessage(j_common_ptr info, int level)
{
    // Entropy data that runs into the end of the file, or into the end marker, leaves the
    // picture cut short. A warning elsewhere (stray bytes, a bad code, a damaged restart
    // interval) leaves a picture that still decodes to its end.
    Session& s = Of(info);
    if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER && (s.ReachedEnd || s.Info.unread_marker == JPEG_EOI))
        s.Escape();
}

void Session::Monitor(j_common_ptr info)
{
    Session& s = Of(info);
    if (s.Info.input_scan_number > MaxScans || (s.Control && s.Control->Stop()))
        s.Escape();
}

boolean Session::Fill(j_decompress_ptr info)
{
    Session& s = Of(info);
    if (s.Filtered) {
        if (s.NextSpan < s.Spans.size()) {
            const TJpegScans::TSpan span = s.Spans[s.NextSpan++];
            s.Source.next_input_byte = span.Data;
            s.Source.bytes_in_buffer = span.Size;
            return TRUE;
        }
    } else if (s.In.Arrives()) {
        // Bytes still arriving are read in place, as far as they have come.
        qint64 n = 0;
        if (const char* bytes = s.In.Take(s.In.size(), &n)) {
            s.Source.next_input_byte = reinterpret_cast<const JOCTET*>(bytes);
            s.Source.bytes_in_buffer = std::size_t(n);
            return TRUE;
        }
        if (n < 0)
            s.Escape();
    } else if (!s.In.Memory()) {
        const qint64 n = s.In.read(reinterpret_cast<char*>(s.Chunk.data()), qint64(s.Chunk.size()));
        if (n < 0)
            s.Escape();
        if (n > 0) {
            s.Source.next_input_byte = s.Chunk.data();
            s.Source.bytes_in_buffer = std::size_t(n);
            return TRUE;
        }
    }
    s.ReachedEnd = true;
    s.Source.next_input_byte = EndOfImage;
    s.Source.bytes_in_buffer = sizeof EndOfImage;
    return TRUE;
}

void Session::Skip(j_decompress_ptr info, long count)
{
    Session& s = Of(info);
    if (count <= 0)
        return;
    if (std::size_t(count) <= s.Source.bytes_in_buffer) {
        s.Source.next_input_byte += count;
        s.Source.bytes_in_buffer -= std::size_t(count);
        return;
    }
    const qint64 beyond = qint64(count) - qint64(s.Source.bytes_in_buffer);
    s.Source.bytes_in_buffer = 0;
    if (s.Filtered) {
        s.Take(nullptr, std::size_t(beyond));
        return;
    }
    // Bytes still arriving are skipped by position too: the next take waits for them.
    if (!s.In.Memory() && !s.In.seek(s.In.pos() + beyond))
        s.Escape();
}

bool Session::Take(JOCTET* into, std::size_t count)
{
    while (count > 0) {
        if (Source.bytes_in_buffer == 0)
            Fill(&Info);
        if (ReachedEnd)
            return false;
        const std::size_t n = std::min(count, Source.bytes_in_buffer);
        if (into) {
            std::memcpy(into, Source.next_input_byte, n);
            into += n;
        }
        Source.next_input_byte += n;
        Source.bytes_in_buffer -= n;
        count -= n;
    }
    return true;
}

boolean Session::ReadApp1(j_decompress_ptr info)
{
    Session& s = Of(info);
    JOCTET length[2];
    if (!s.Take(length, 2))
        return TRUE;
    const std::size_t size = (std::size_t(length[0]) << 8 | length[1]);
    if (size < 2)
        return TRUE;
    std::size_t rest = size - 2;
    JOCTET tag[6];
    if (s.ExifSeen || rest < sizeof tag) {
        (*s.Source.skip_input_data)(info, long(rest));
        return TRUE;
    }
    if (!s.Take(tag, sizeof tag))
        return TRUE;
    rest -= sizeof tag;
    if (std::memcmp(tag, "Exif\0\0", 6) != 0) {
        (*s.Source.skip_input_data)(info, long(rest));
        return TRUE;
    }
    s.ExifSeen = true;
    s.Exif.resize(rest);
    if (!s.Take(s.Exif.data(), rest))
        s.Exif.clear();
    return TRUE;
}

bool Session::Begin()
{
    if (setjmp(Jump))
        return false;
    jpeg_create_decompress(&Info);
    Created = true;
    Info.src = &Source;
    Source.init_source = InitSource;
    Source.fill_input_buffer = Fill;
    Source.skip_input_data = Skip;
    Source.resync_to_restart = jpeg_resync_to_restart;
    Source.term_source = TermSource;
    if (const QByteArray* bytes = In.Memory()) {
        Source.next_input_byte = reinterpret_cast<const JOCTET*>(bytes->constData());
        Source.bytes_in_buffer = std::size_t(bytes->size());
    } else if (!In.Arrives()) {
        Chunk.resize(ChunkBytes);
    }
    Progress.progress_monitor = Monitor;
    Info.progress = &Progress;
    // A file may hold thousands of APP1 segments; libjpeg would keep every one.
    jpeg_set_marker_processor(&Info, JPEG_APP0 + 1, ReadApp1);
    if (jpeg_read_header(&Info, TRUE) != JPEG_HEADER_OK)
        return false;
    ReadOrientation();
    return true;
}

void Session::ReadOrientation()
{
    if (!Exif.empty())
        Orientation = TJpegMarkers::ReadExifBlock(Exif.data(), Exif.size()).Orientation;
}

bool Session::Plan(QSize target)
{
    if (setjmp(Jump))
        return false;
    const bool cmyk = Info.jpeg_color_space == JCS_CMYK || Info.jpeg_color_space == JCS_YCCK;
    Info.out_color_space = cmyk ? JCS_CMYK : Rgb32;
    Info.scale_denom = 8;
    for (unsigned eighths = 1; eighths <= 8; ++eighths) {
        Info.scale_num = eighths;
        jpeg_calc_output_dimensions(&Info);
        if (int(Info.output_width) >= target.width() && int(Info.output_height) >= target.height())
            break;
    }
    return true;
}

std::int64_t Session::Need(QSize drawn) const
{
    const std::int64_t outWidth = Info.output_width, outHeight = Info.output_height;
    std::int64_t need = outWidth * outHeight * 4 + std::int64_t(drawn.width()) * drawn.height() * 4 * 2 +
                        std::int64_t(Exif.capacity());
    int maxV = 1;
    for (int c = 0; c < Info.num_components; ++c)
        maxV = qMax(maxV, Info.comp_info[c].v_samp_factor);
    // The decoder's row buffers, generously: a few rows of every component at full scale.
    need += 16 * outWidth * Info.num_components * maxV * 8 + (std::int64_t(1) << 20);
    if (SkipsScans() && !In.Memory())
        need += In.size();
    if (jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&Info))) {
        // Every coefficient of the frame is kept until the last scan is in.
        const std::int64_t maxH = Info.max_h_samp_factor, maxVs = Info.max_v_samp_factor;
        for (int c = 0; c < Info.num_components; ++c) {
            const jpeg_component_info& comp = Info.comp_info[c];
            const std::int64_t wide = (std::int64_t(Info.image_width) * comp.h_samp_factor + maxH * DCTSIZE - 1) /
                                      (maxH * DCTSIZE);
            const std::int64_t high = (std::int64_t(Info.image_height) * comp.v_samp_factor + maxVs * DCTSIZE - 1) /
                                      (maxVs * DCTSIZE);
            const std::int64_t blocksWide = (wide + comp.h_samp_factor - 1) / comp.h_samp_factor * comp.h_samp_factor;
            const std::int64_t blocksHigh = (high + comp.v_samp_factor - 1) / comp.v_samp_factor * comp.v_samp_factor;
            need += blocksWide * blocksHigh * std::int64_t(sizeof(JBLOCK));
        }
    }
    return need;
}

int Session::Threads() const
{
    if (!In.Arrives() || ReachedEnd || std::size_t(In.size()) < 2 * MinStretch || !JpegEighth::Takes(Info))
        return 0;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return 0;
    // Twice as many stretches as cores: the later stretches wait for their bytes to arrive,
    // and the earlier ones keep the cores busy meanwhile.
    return std::min(2 * CPU_COUNT(&cpus), MostThreads);
}

std::int64_t Session::ThreadsNeed(int threads) const
{
    return JpegEighth::Need(Info, In.size(), threads) + threads * ThreadBytes;
}

bool Session::RunEighth(int threads)
{
    // The scan's data start where libjpeg stopped reading the header.
    const qint64 offset = In.pos() - qint64(Source.bytes_in_buffer);
    const auto* data = reinterpret_cast<const unsigned char*>(In.ArrivingAt(offset));
    if (!data || offset < 0 || offset >= In.size())
        return false;
    const auto arrived = [&](std::int64_t bytes) -> std::int64_t {
        const qint64 in = In.AwaitArrived(offset + bytes);
        return in < 0 ? -1 : std::max<qint64>(0, in - offset);
    };
    const auto stop = [&] { return Control && Control->Stop(); };
    return JpegEighth::Decode(Info, data, std::size_t(In.size() - offset), arrived, stop, threads, Output.bits(),
                              std::size_t(Output.bytesPerLine()), MinStretch);
}

bool Session::Run(std::int64_t limit, int threads)
{
    if (setjmp(Jump))
        return false;
    // What the estimate missed fails here instead of growing past the share.
    Info.mem->max_memory_to_use = long(limit);
    Output = QImage(int(Info.output_width), int(Info.output_height), QImage::Format_RGB32);
    if (Output.isNull())
        return false;
    // Anything the threads find irregular is decoded again by libjpeg, which judges it.
    if (threads > 1 && RunEighth(threads))
        return !(Control && Control->Stop());
    if (SkipsScans())
        SkipUnneededScans();
    jpeg_start_decompress(&Info);
    if (Info.out_color_space == JCS_CMYK)
        CmykRow.resize(std::size_t(Info.output_width) * 4);
    ReadRows();
    // A progressive file that ends early, between scans, decodes without a complaint; it is
    // whole only if every coefficient has come in to its last bit.
    return !(ReachedEnd && Info.progressive_mode && !AllCoefficientsIn());
}

void Session::ReadRows()
{
    const bool cmyk = Info.out_color_space == JCS_CMYK;
    while (Info.output_scanline < Info.output_height) {
        auto* line = Output.scanLine(int(Info.output_scanline));
        JSAMPROW row = cmyk ? CmykRow.data() : line;
        if (jpeg_read_scanlines(&Info, &row, 1) != 1)
            Escape();
        if (!cmyk)
            continue;
        // Adobe's inverted CMYK, as cameras and image editors write it.
        auto* out = reinterpret_cast<QRgb*>(line);
        for (std::size_t x = 0; x < Info.output_width; ++x) {
            const JOCTET* p = CmykRow.data() + 4 * x;
            out[x] = qRgb(p[3] * p[0] / 255, p[3] * p[1] / 255, p[3] * p[2] / 255);
        }
    }
}

bool Session::SkipsScans() const
{
    if (!Info.progressive_mode)
        return false;
    for (int c = 0; c < Info.num_components; ++c)
        if (DcAlone(Info.comp_info[c]))
            return true;
    return false;
}

bool Session::NeedsAc(int component) const
{
    for (int c = 0; c < Info.num_components; ++c)
        if (Info.comp_info[c].component_id == component)
            return !DcAlone(Info.comp_info[c]);
    return true;
}

void Session::SkipUnneededScans()
{
    // The header is read up to the first scan's data, which is where the spans start: a
    // file's bytes in memory are fed from where they lie, a descriptor's are read first.
    const JOCTET* from = Source.next_input_byte;
    const JOCTET* end = from + Source.bytes_in_buffer;
    if (!In.Memory()) {
        Rest.assign(from, end);
        const std::size_t held = Rest.size();
        const qint64 more = std::max<qint64>(0, In.size() - In.pos());
        Rest.resize(held + std::size_t(more));
        std::size_t got = held;
        while (got < Rest.size()) {
            const qint64 n = In.read(reinterpret_cast<char*>(Rest.data() + got), qint64(std::min(Rest.size() - got, ChunkBytes * 16)));
            if (n < 0)
                Escape();
            if (n == 0)
                break;
            got += std::size_t(n);
        }
        Rest.resize(got);
        from = Rest.data();
        end = from + Rest.size();
    }
    TJpegScans scans = TJpegScans::Needed(from, end, [this](int id) { return NeedsAc(id); });
    if (scans.Scans >= MaxScans)
        Escape();
    Spans = std::move(scans.Spans);
    NextSpan = 0;
    Filtered = true;
    Source.bytes_in_buffer = 0;
    Fill(&Info);
    // What smoothing would guess for the missing coefficients is never drawn at this scale,
    // and the whole file, decoded in full, is not smoothed either.
    Info.do_block_smoothing = FALSE;
}

bool Session::AllCoefficientsIn() const
{
    for (int c = 0; c < Info.num_components; ++c)
        for (int k = 0; k < (DcAlone(Info.comp_info[c]) ? 1 : DCTSIZE2); ++k)
            if (Info.coef_bits[c][k] != 0)
                return false;
    return true;
}

QSize Drawn(const Session& s)
{
    return StoredSize(s.Stored(), s.Orientation);
}

class JpegPictureCodec : public PictureCodec {
public:
    bool Takes(const QByteArray& format) const override
    {
        return format == "jpg" || format == "jpeg" || format == "jfif";
    }

    bool ReadInfo(PictureInput& in, const QByteArray&, PictureInfo& info) const override
    {
        in.Restart(nullptr);
        Session s(in, nullptr);
        if (!s.Begin())
            return false;
        info.Size = Drawn(s);
        info.HasAlpha = false;
        return true;
    }

    QImage Decode(PictureInput& in, const QByteArray&, const DecodeSize& sizeFor,
                  const DecodeControl& control) const override
    {
        in.Restart(&control);
        Session s(in, &control);
        if (!s.Begin())
            return {};
        const QSize drawn = sizeFor(Drawn(s));
        const QSize stored = StoredSize(drawn, s.Orientation);
        if (drawn.isEmpty() || !s.Plan(stored))
            return {};
        std::int64_t need = s.Need(drawn);
        int threads = s.Threads();
        DecodeBudget hold;
        const std::int64_t threadsNeed = threads > 1 ? s.ThreadsNeed(threads) : 0;
        if (threads > 1 && hold.Take(need + threadsNeed, control)) {
            need += threadsNeed;
        } else {
            threads = 0;
            if (!hold.Take(need, control))
                return {};
        }
        if (!s.Run(need, threads) || control.Stop())
            return {};
        return Oriented(ScaledTo(std::move(s.Output), stored), s.Orientation);
    }
};

} // namespace

const PictureCodec& JpegCodec()
{
    static const JpegPictureCodec codec;
    return codec;
}
