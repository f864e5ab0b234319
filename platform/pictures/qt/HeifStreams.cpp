/*
 * Finds the largest picture size that the HEVC and AV1 headers inside a HEIF file announce,
 * without decoding any pixels. Largest walks the top-level boxes to the meta box and, through
 * Children, down to the codec configurations, which FromHevcConfig and FromAv1Config parse bit by
 * bit. For AV1 it also matches the item ids from Av1Items with the offsets from ItemStarts and
 * parses the first bytes of those items. Sizes are merged with Larger, where an invalid size means
 * that nothing was found.
 */
#include "platform/pictures/qt/HeifStreams.h"

#include <QIODevice>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

// The item properties of a camera's or phone's file take a few kilobytes; a tiled picture's a
// few hundred.
constexpr qint64 MaxMetaBytes = 16ll << 20;

// Reads bits most significant first; reading past the end gives zeros and sets Overrun.
class Bits {
public:
    explicit Bits(QByteArray data) : Data(std::move(data)) {}

    std::uint32_t Read(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            // Position counts bits: at 10 this is byte 1, and the shift below is 7 - 2 = 5, the
            // third bit from the top.
            const qsizetype byte = Position >> 3;
            if (byte >= Data.size()) {
                Overrun = true;
                value <<= 1;
                continue;
            }
            value = (value << 1) | ((std::uint8_t(Data[byte]) >> (7 - (Position & 7))) & 1);
            ++Position;
        }
        return value;
    }
    void Skip(qint64 count)
    {
        // Landing right behind the last byte is not yet an overrun; the next Read sets the flag.
        Position += count;
        if ((Position >> 3) > Data.size())
            Overrun = true;
    }
    // Exp-Golomb, as HEVC codes its sizes.
    std::uint32_t Unsigned()
    {
        int zeros = 0;
        while (Read(1) == 0) {
            // Past the end Read keeps giving zeros, so Overrun has to end the loop too. With at
            // most 31 zeros the result still fits 32 bits.
            if (++zeros > 31 || Overrun) {
                Overrun = true;
                return 0;
            }
        }
        // For the bits 00101 there are two zeros, so this is (4 - 1) + 1 = 4.
        return ((1u << zeros) - 1) + Read(zeros);
    }

    bool Overrun = false;

private:
    QByteArray Data;
    qint64 Position = 0;
};

// A NAL unit's payload without its emulation prevention bytes (00 00 03).
QByteArray Unescaped(const QByteArray& nal)
{
    QByteArray out;
    out.reserve(nal.size());
    int zeros = 0;
    for (char c : nal) {
        // 00 00 03 01 becomes 00 00 01. The count restarts after a dropped byte, so a second 00 00
        // 03 right behind it is caught as well.
        if (zeros >= 2 && c == 3) {
            zeros = 0;
            continue;
        }
        zeros = c == 0 ? zeros + 1 : 0;
        out.append(c);
    }
    return out;
}

// The coded luma size from an HEVC sequence parameter set, before any cropping. The fields ahead
// of it vary in length, so each has to be stepped over exactly; an invalid size comes back when
// the data ends early or a side is zero or too large for an int.
QSize FromSps(const QByteArray& nal)
{
    // After the two-byte NAL header.
    Bits b(Unescaped(nal.mid(2)));
    b.Read(4); // video parameter set
    // Stored as the number of sub-layers minus one; three bits give at most 7, which stays within
    // the arrays of 8 below.
    const int subLayers = int(b.Read(3));
    b.Read(1);
    b.Skip(88 + 8); // the general profile, tier and level
    bool profile[8] = {}, level[8] = {};
    for (int i = 0; i < subLayers; ++i) {
        profile[i] = b.Read(1);
        level[i] = b.Read(1);
    }
    // The flag pairs are padded to eight when there are any: with 2 sub-layers, 6 unused pairs or
    // 12 bits follow.
    if (subLayers > 0)
        b.Skip(2 * (8 - subLayers));
    for (int i = 0; i < subLayers; ++i)
        b.Skip((profile[i] ? 88 : 0) + (level[i] ? 8 : 0));
    b.Unsigned(); // sequence parameter set
    // Chroma format 3 (4:4:4) alone carries one more flag, for separately coded colour planes.
    if (b.Unsigned() == 3)
        b.Read(1);
    const std::uint32_t width = b.Unsigned();
    const std::uint32_t height = b.Unsigned();
    if (b.Overrun || width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        return {};
    return {int(width), int(height)};
}

QSize Larger(QSize a, QSize b)
{
    if (!a.isValid())
        return b;
    if (!b.isValid())
        return a;
    // Compared by area in 64 bits, since the product of two int sides can overflow an int; on a
    // tie the first stays.
    return qint64(a.width()) * a.height() >= qint64(b.width()) * b.height() ? a : b;
}

// The children of a box's payload, each given to Visit as type and payload; false when a
// child's size does not fit.
bool Children(const QByteArray& payload, const std::function<void(const QByteArray&, const QByteArray&)>& visit)
{
    qsizetype at = 0;
    // Fewer than 8 bytes left over cannot hold a header and are ignored, without making the result
    // false.
    while (at + 8 <= payload.size()) {
        auto u32 = [&](qsizetype p) {
            return std::uint32_t(std::uint8_t(payload[p])) << 24 | std::uint32_t(std::uint8_t(payload[p + 1])) << 16 |
                   std::uint32_t(std::uint8_t(payload[p + 2])) << 8 | std::uint32_t(std::uint8_t(payload[p + 3]));
        };
        qint64 size = u32(at);
        const QByteArray type = payload.mid(at + 4, 4);
        qsizetype header = 8;
        // A size of 1 means the real size follows the type as 64 bits; 0 means the box runs to the
        // end of the payload.
        if (size == 1) {
            if (at + 16 > payload.size())
                return false;
            size = qint64(u32(at + 8)) << 32 | u32(at + 12);
            header = 16;
        } else if (size == 0) {
            size = payload.size() - at;
        }
        // Comparing with what remains avoids adding to at, which a huge size could overflow. A
        // size of at least the header also makes each round move forward. Children visited before
        // a bad one have already been reported.
        if (size < header || size > payload.size() - at)
            return false;
        visit(type, payload.mid(at + header, qsizetype(size) - header));
        at += qsizetype(size);
    }
    return true;
}

// Big-endian fields of a box's payload; reading past the end gives zeros and sets Overrun.
class Fields {
public:
    // Keeps a reference, so the array must outlive this reader.
    explicit Fields(const QByteArray& data) : Data(data) {}
    std::uint64_t Read(int bytes)
    {
        // A count of 0 consumes nothing and gives 0, which is how ItemStarts passes over fields
        // the box declares as absent.
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            if (At >= Data.size()) {
                Overrun = true;
                return 0;
            }
            value = value << 8 | std::uint8_t(Data[At++]);
        }
        return value;
    }
    QByteArray Take(int bytes)
    {
        if (At + bytes > Data.size()) {
            Overrun = true;
            return {};
        }
        At += bytes;
        return Data.mid(At - bytes, bytes);
    }
    bool Overrun = false;

private:
    const QByteArray& Data;
    qsizetype At = 0;
};

// The ids of the AV1 items an item information box lists.
std::vector<std::uint32_t> Av1Items(const QByteArray& iinf, bool& ok)
{
    std::vector<std::uint32_t> ids;
    Fields f(iinf);
    const int version = int(f.Read(1));
    f.Read(3);
    f.Read(version == 0 ? 2 : 4); // the count: the boxes that follow tell
    if (f.Overrun)
        return ids;
    // The entries start after version, flags and count: 1 + 3 + 2 bytes in version 0, 1 + 3 + 4
    // otherwise. Children stands left of && so that it runs even when ok is already false, and an
    // earlier failure is kept.
    ok = Children(iinf.mid(version == 0 ? 6 : 8), [&](const QByteArray& type, const QByteArray& infe) {
        if (type != "infe")
            return;
        Fields e(infe);
        const int v = int(e.Read(1));
        e.Read(3);
        // Entries before version 2 carry no four-character item type to compare.
        if (v < 2)
            return;
        const std::uint32_t id = std::uint32_t(e.Read(v == 2 ? 2 : 4));
        e.Read(2);
        if (e.Take(4) == "av01" && !e.Overrun)
            ids.push_back(id);
    }) && ok;
    return ids;
}

// Where each item's data begins in the file (items stored in the file itself only).
std::vector<std::pair<std::uint32_t, qint64>> ItemStarts(const QByteArray& iloc)
{
    std::vector<std::pair<std::uint32_t, qint64>> starts;
    Fields f(iloc);
    const int version = int(f.Read(1));
    f.Read(3);
    const int sizes = int(f.Read(1));
    // Each half byte is a field width in bytes: 0x44 means 4-byte offsets and 4-byte lengths.
    const int offsetSize = sizes >> 4, lengthSize = sizes & 0xF;
    const int sizes2 = int(f.Read(1));
    const int baseSize = sizes2 >> 4, indexSize = version == 1 || version == 2 ? sizes2 & 0xF : 0;
    const std::uint64_t items = f.Read(version < 2 ? 2 : 4);
    // The count may claim billions of items; Overrun ends the loop as soon as the box runs out.
    for (std::uint64_t i = 0; i < items && !f.Overrun; ++i) {
        const std::uint32_t id = std::uint32_t(f.Read(version < 2 ? 2 : 4));
        int method = 0;
        if (version == 1 || version == 2)
            method = int(f.Read(2) & 0xF);
        f.Read(2);
        const std::uint64_t base = f.Read(baseSize);
        const int extents = int(f.Read(2));
        for (int e = 0; e < extents && !f.Overrun; ++e) {
            f.Read(indexSize);
            const std::uint64_t offset = f.Read(offsetSize);
            f.Read(lengthSize);
            // The stream header sits at the start of an item, so the first extent is enough.
            // Construction method 0 counts from the file's start: base 1000 and offset 24 give
            // 1024.
            if (e == 0 && method == 0)
                starts.push_back({id, qint64(base + offset)});
        }
    }
    return starts;
}

} // namespace

namespace HeifStreams {

QSize FromHevcConfig(const QByteArray& payload)
{
    // The fixed part of the record is 23 bytes, the last of them the number of parameter set
    // arrays.
    if (payload.size() < 23)
        return {};
    QSize largest;
    const int arrays = std::uint8_t(payload[22]);
    qsizetype at = 23;
    for (int a = 0; a < arrays; ++a) {
        if (at + 3 > payload.size())
            break;
        const int type = std::uint8_t(payload[at]) & 0x3F;
        const int count = std::uint8_t(payload[at + 1]) << 8 | std::uint8_t(payload[at + 2]);
        at += 3;
        for (int n = 0; n < count; ++n) {
            if (at + 2 > payload.size())
                return largest;
            const int length = std::uint8_t(payload[at]) << 8 | std::uint8_t(payload[at + 1]);
            at += 2;
            // A cut-off record is no failure here: the sizes found up to this point still count.
            if (at + length > payload.size())
                return largest;
            // NAL type 33 is the sequence parameter set. A record may hold several, and the
            // largest wins.
            if (type == 33)
                largest = Larger(largest, FromSps(payload.mid(at, length)));
            at += length;
        }
    }
    return largest;
}

QSize FromAv1Config(const QByteArray& payload)
{
    // Four bytes of configuration, then the configuration OBUs.
    qsizetype at = 4;
    QSize largest;
    while (at < payload.size()) {
        const std::uint8_t header = std::uint8_t(payload[at++]);
        // For a header byte of 0x0A this gives type 1, a sequence header, with the size flag set
        // and no extension byte.
        const int type = (header >> 3) & 0xF;
        if (header & 0x04)
            ++at; // the extension byte
        if (!(header & 0x02))
            return largest; // without a size the OBU runs to the end: nothing to step over
        // The size is coded seven bits a byte, lowest first: 0x8B 0x01 is 11 + 128 = 139. Eight
        // bytes give at most 56 bits, so it cannot turn negative.
        qint64 size = 0;
        for (int i = 0; i < 8 && at < payload.size(); ++i) {
            const std::uint8_t byte = std::uint8_t(payload[at++]);
            size |= qint64(byte & 0x7F) << (7 * i);
            if (!(byte & 0x80))
                break;
        }
        // Also the normal way out for the 64 bytes Largest reads from an item: the frame data
        // behind the sequence header usually reaches past them.
        if (size > payload.size() - at)
            return largest;
        if (type == 1) {
            Bits b(payload.mid(at, qsizetype(size)));
            b.Read(3); // profile
            b.Read(1); // still picture
            // The reduced still picture header holds just a 5-bit level before the size; the full
            // one has optional parts that must be stepped over.
            if (b.Read(1)) {
                b.Read(5);
            } else {
                bool decoderModel = false;
                int delayLength = 0;
                if (b.Read(1)) { // timing info
                    b.Read(32);
                    b.Read(32);
                    if (b.Read(1)) { // equal picture interval: uvlc
                        int zeros = 0;
                        while (b.Read(1) == 0 && zeros < 32 && !b.Overrun)
                            ++zeros;
                        b.Read(zeros);
                    }
                    decoderModel = b.Read(1);
                    if (decoderModel) {
                        // Kept for the operating points below, where two delays of this many bits
                        // each may follow.
                        delayLength = int(b.Read(5)) + 1;
                        b.Read(32);
                        b.Read(5);
                        b.Read(5);
                    }
                }
                const bool displayDelay = b.Read(1);
                const int points = int(b.Read(5)) + 1;
                for (int i = 0; i < points; ++i) {
                    b.Read(12);
                    // The tier bit is present for levels above 7 only.
                    if (b.Read(5) > 7)
                        b.Read(1);
                    if (decoderModel && b.Read(1)) {
                        b.Skip(2 * delayLength);
                        b.Read(1);
                    }
                    if (displayDelay && b.Read(1))
                        b.Read(4);
                }
            }
            // First come the widths of the two size fields, then the sizes minus one: a 12-bit
            // field holding 4031 means 4032. With at most 16 bits a side reaches 65536 at most.
            const int widthBits = int(b.Read(4)) + 1;
            const int heightBits = int(b.Read(4)) + 1;
            const qint64 width = qint64(b.Read(widthBits)) + 1;
            const qint64 height = qint64(b.Read(heightBits)) + 1;
            if (!b.Overrun)
                largest = Larger(largest, QSize(int(width), int(height)));
        }
        at += qsizetype(size);
    }
    return largest;
}

QSize Largest(QIODevice* device, bool* readable)
{
    if (readable)
        *readable = true;
    const qint64 start = device->pos();
    QSize largest;
    bool ok = true;
    // The top-level boxes, by their headers, up to the one holding the item properties.
    qint64 at = start;
    // A file holds a handful of top-level boxes; thousands of them only cost time.
    for (int boxes = 0; ok; ++boxes) {
        if (boxes == 1024) {
            ok = false;
            break;
        }
        if (!device->seek(at))
            break;
        const QByteArray head = device->read(16);
        // Running out of boxes ends the walk with ok still true and no size found.
        if (head.size() < 8)
            break;
        auto u32 = [&](int p) {
            return std::uint32_t(std::uint8_t(head[p])) << 24 | std::uint32_t(std::uint8_t(head[p + 1])) << 16 |
                   std::uint32_t(std::uint8_t(head[p + 2])) << 8 | std::uint32_t(std::uint8_t(head[p + 3]));
        };
        qint64 size = u32(0);
        qint64 header = 8;
        // With fewer than 16 bytes read the size stays 1 and is refused below as smaller than its
        // header.
        if (size == 1 && head.size() == 16) {
            size = qint64(u32(8)) << 32 | u32(12);
            header = 16;
        } else if (size == 0) {
            size = device->size() - at;
        }
        if (size < header) {
            ok = false;
            break;
        }
        if (head.mid(4, 4) == "meta") {
            // Checked before reading, so a declared size cannot make the read below allocate more
            // than the limit.
            if (size - header > MaxMetaBytes) {
                ok = false;
                break;
            }
            device->seek(at + header);
            const QByteArray meta = device->read(size - header);
            if (meta.size() != size - header || meta.size() < 4) {
                ok = false;
                break;
            }
            // The meta box is a full box: version and flags come first.
            std::vector<std::uint32_t> av1;
            // Gathered first and matched after the walk, because the item list and the locations
            // may come in either order.
            std::vector<std::pair<std::uint32_t, qint64>> starts;
            // The visitor changes ok while Children runs; the && ok behind the call reads it
            // afterwards, so a failure further down is not overwritten by a true from here.
            ok = Children(meta.mid(4), [&](const QByteArray& type, const QByteArray& payload) {
                if (type == "iinf")
                    av1 = Av1Items(payload, ok);
                if (type == "iloc")
                    starts = ItemStarts(payload);
                if (type != "iprp")
                    return;
                ok = Children(payload, [&](const QByteArray& t, const QByteArray& p) {
                    if (t != "ipco")
                        return;
                    ok = Children(p, [&](const QByteArray& property, const QByteArray& config) {
                        if (property == "hvcC")
                            largest = Larger(largest, FromHevcConfig(config));
                        else if (property == "av1C")
                            largest = Larger(largest, FromAv1Config(config));
                    }) && ok;
                }) && ok;
            }) && ok;
            // AV1 keeps its sequence header, with the picture size, at the start of the
            // item's data rather than in its configuration.
            for (const auto& [id, offset] : starts) {
                // Locations count from where the picture begins on the device, hence start +
                // offset. Items that are not AV1 or cannot be reached are passed over.
                if (std::find(av1.begin(), av1.end(), id) == av1.end() || !device->seek(start + offset))
                    continue;
                // The four zero bytes fill the place of the configuration bytes that FromAv1Config
                // skips.
                largest = Larger(largest, FromAv1Config(QByteArray(4, '\0') + device->read(64)));
            }
            break;
        }
        at += size;
    }
    // Puts the device back where the caller had it, whichever way the loop ended.
    device->seek(start);
    if (readable)
        *readable = ok;
    return largest;
}

} // namespace HeifStreams
