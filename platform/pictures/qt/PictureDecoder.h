#pragma once
// Turning a picture's bytes into pixels, for platform/qt only: the one place where the
// thumbnails, the editor and the skin decode. Every decode is bounded whatever the bytes:
// before it starts it counts what its decoder will really hold against a budget shared by
// all decodes, and waits for its share (a picture that would pass the whole budget is
// refused); it stops when it runs too long, and when its caller cancels it (a medium pulled).
// A decoder for a family of formats is a PictureCodec; CodecFor picks the first that takes
// a format, so one more decoder is one more entry in that list.
#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QRect>
#include <QSize>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

class TMediumFile;

// When a decode must give up: past its deadline, or once the flag it watches is set.
class DecodeControl {
public:
    // How long one picture may take to decode.
    static constexpr std::chrono::milliseconds MaxTime{4000};

    explicit DecodeControl(const std::atomic<bool>* cancelled = nullptr);
    bool Stop() const;
    bool Cancelled() const;
    // Starts the clock again: waiting for a share of the budget is no decoding time.
    void StartClock() const;

private:
    const std::atomic<bool>* Flag;
    mutable std::chrono::steady_clock::time_point Deadline;
};

// How many of a picture's first Wanted bytes are in memory, once they are (fewer only at the
// end); -1 once they will not come.
using BytesArrived = std::function<qint64(qint64 Wanted)>;

// A picture's bytes as a decoder reads them: an open file, bytes already in memory, or bytes
// in memory that are still arriving (neither copied). Reads fail once the decode's control
// says stop, so every decoder ends soon after.
class PictureInput : public QIODevice {
public:
    explicit PictureInput(const TMediumFile& file);
    explicit PictureInput(const QByteArray& bytes);
    PictureInput(const char* data, qint64 size, BytesArrived arrived);

    // The bytes when they are all in memory; null for a file and for bytes still arriving.
    const QByteArray* Memory() const { return Bytes; }
    // True for bytes still arriving.
    bool Arrives() const { return Arriving != nullptr; }
    // For bytes still arriving: up to Most bytes from the current position, as far as they
    // have come once one has (waited for), read past without a copy; null with *Count 0 at
    // the end, -1 when they will not come.
    const char* Take(qint64 Most, qint64* Count);
    // For bytes still arriving: waits until the first Count are in (all, once all are); how
    // many are, -1 when they will not come. Nothing moves.
    qint64 AwaitArrived(qint64 Count) { return Arriving ? Arrived(Count) : -1; }
    // For bytes still arriving: where byte Offset lies (once it has come).
    const char* ArrivingAt(qint64 Offset) const { return Arriving ? Arriving + Offset : nullptr; }
    // Rewinds and watches control (or nothing) from now on.
    void Restart(const DecodeControl* control);
    const DecodeControl* Control() const { return Watch; }

    bool isSequential() const override { return false; }
    qint64 size() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const TMediumFile* File = nullptr;
    const QByteArray* Bytes = nullptr;
    const char* Arriving = nullptr;
    qint64 ArrivingSize = 0;
    BytesArrived Arrived;
    const DecodeControl* Watch = nullptr;
};

// What a header tells before the picture is decoded.
struct PictureInfo {
    QSize Size;            // as drawn: the orientation tag applied
    bool HasAlpha = false;
    QImage Decoded;        // set by a decoder that learns the size only by decoding
};

// The size to decode at, given the picture's size as drawn.
using DecodeSize = std::function<QSize(QSize drawn)>;

// One family of formats.
class PictureCodec {
public:
    virtual ~PictureCodec() = default;
    // True for the format names (lower-case extensions) this decoder reads.
    virtual bool Takes(const QByteArray& format) const = 0;
    // Reads the header; false when the bytes are no picture of that format.
    virtual bool ReadInfo(PictureInput& in, const QByteArray& format, PictureInfo& info) const = 0;
    // Decodes at the size sizeFor gives (as drawn, orientation applied), under the budget and
    // the control. Null when the bytes do not decode completely, are too large, or it stopped.
    virtual QImage Decode(PictureInput& in, const QByteArray& format, const DecodeSize& sizeFor,
                          const DecodeControl& control) const = 0;
};

// A picture file this large is refused before it is read.
constexpr std::int64_t MaxPictureFileBytes = std::int64_t(256) << 20;

// The decoder for a format; null when none reads it.
const PictureCodec* CodecFor(const QByteArray& format);

// A share of the decoding budget, held while a decode runs. What a header says a decode will
// hold decides the share it asks for; in a decoder process the share is granted by the kiosk,
// which holds the one budget of all decoders and lets the kernel enforce it: the process's
// memory limit is raised by what it was granted, so a header that lies meets that limit.
class DecodeBudget {
public:
    // What all decodes together may hold at once.
    static constexpr std::int64_t Bytes = std::int64_t(512) << 20;
    // Asks for a share of bytes: true once it is granted, false when it is refused.
    using Grant = std::function<bool(std::int64_t bytes)>;
    // From now on every share of this process is asked of Ask (a decoder process's kiosk),
    // and given back by the kiosk when the request is answered.
    static void GrantBy(Grant Ask);

    DecodeBudget() = default;
    ~DecodeBudget();
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    // Waits for need bytes; false at once when need passes the whole budget, or when the
    // control says stop while waiting.
    bool Take(std::int64_t need, const DecodeControl& control);

private:
    int Megabytes = 0;
};

// Where a picture of size Picture lands in a box of size Box, as TImage draws it.
QRect PictureDestRect(QSize Picture, QSize Box, bool Proportional, bool Center);
// The size a Proportional box of size box draws a picture of size picture at.
QSize FitInBox(QSize picture, QSize box);

// The image in 32-bit colour at exactly size: palette and one-bit pictures are converted
// before scaling, which would otherwise dither them into noise.
QImage ScaledTo(QImage image, QSize size);
// Applies an Exif orientation (1..8) to an image decoded as stored.
QImage Oriented(QImage image, int orientation);
// The size in the file's own storage for a size as drawn.
QSize StoredSize(QSize drawn, int orientation);
