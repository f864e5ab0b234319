#include "PhoneHeic.h"

#include "HeifWriter.h"
#include "Poison.h"

#include <QList>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

// libheif of this Debian release writes no grids: each tile (and the thumbnail) is encoded as
// a file of its own, and its coded data and properties are put together here in the boxes a
// phone writes.
namespace {

struct Coded {
    QList<QByteArray> Properties; // hvcC and colour boxes, whole
    QByteArray Data;              // the coded picture (length-prefixed NAL units)
};

std::uint32_t Get32(const QByteArray& b, qsizetype at)
{
    return (std::uint32_t(uchar(b[at])) << 24) | (std::uint32_t(uchar(b[at + 1])) << 16) |
           (std::uint32_t(uchar(b[at + 2])) << 8) | std::uint32_t(uchar(b[at + 3]));
}

// Calls visit(type, start, end) for each box in [from, to).
template <typename Visit>
void Boxes(const QByteArray& b, qsizetype from, qsizetype to, Visit visit)
{
    while (from + 8 <= to) {
        const qsizetype size = Get32(b, from);
        if (size < 8 || from + size > to)
            throw std::runtime_error("unexpected box layout in an encoded tile");
        visit(b.mid(from + 4, 4), from, from + size);
        from += size;
    }
}

// The tile's coded data and properties from a single-image file written by libheif.
Coded Split(const QByteArray& file)
{
    Coded coded;
    Boxes(file, 0, file.size(), [&](const QByteArray& type, qsizetype start, qsizetype end) {
        if (type == "mdat")
            coded.Data = file.mid(start + 8, end - start - 8);
        if (type != "meta")
            return;
        Boxes(file, start + 12, end, [&](const QByteArray& t, qsizetype s, qsizetype e) {
            if (t != "iprp")
                return;
            Boxes(file, s + 8, e, [&](const QByteArray& t2, qsizetype s2, qsizetype e2) {
                if (t2 != "ipco")
                    return;
                Boxes(file, s2 + 8, e2, [&](const QByteArray& t3, qsizetype s3, qsizetype e3) {
                    if (t3 == "hvcC" || t3 == "colr" || t3 == "pixi")
                        coded.Properties.append(file.mid(s3, e3 - s3));
                });
            });
        });
    });
    if (coded.Data.isEmpty() || coded.Properties.isEmpty())
        throw std::runtime_error("an encoded tile without data or properties");
    return coded;
}

Coded EncodeOne(const QImage& picture)
{
    HeifWriter::Picture p;
    p.Stored = picture;
    p.Quality = 60;
    p.Preset = "fast"; // closer to a phone's encoder than the demo's fastest
    return Split(HeifWriter::Encode(p));
}

void Put16(QByteArray& out, std::uint32_t v)
{
    out.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
}

void Put32(QByteArray& out, std::uint32_t v)
{
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

QByteArray Box(const char* type, const QByteArray& body)
{
    QByteArray out;
    Put32(out, std::uint32_t(body.size() + 8));
    out.append(type, 4).append(body);
    return out;
}

QByteArray FullBox(const char* type, int version, std::uint32_t flags, const QByteArray& body)
{
    QByteArray head;
    Put32(head, (std::uint32_t(version) << 24) | flags);
    return Box(type, head + body);
}

QByteArray Ispe(int w, int h)
{
    QByteArray body;
    Put32(body, std::uint32_t(w));
    Put32(body, std::uint32_t(h));
    return FullBox("ispe", 0, 0, body);
}

struct Item {
    const char* Type;
    bool Hidden;
    QByteArray Data;
    QList<int> Properties; // 1-based indices into the property container
};

class Layout {
public:
    // The index of the property, added once.
    int Property(const QByteArray& box)
    {
        const qsizetype at = properties_.indexOf(box);
        if (at >= 0)
            return int(at) + 1;
        properties_.append(box);
        return int(properties_.size());
    }

    QList<Item> Items;
    QList<QByteArray> References;
    int Primary = 0;

    QByteArray File() const
    {
        const QByteArray ftyp = Box("ftyp", QByteArray("heic\0\0\0\0mif1heic", 16));
        // The offsets depend on the meta box's size, which does not depend on them.
        const qsizetype metaSize = Meta(0).size();
        QByteArray mdat;
        for (const Item& item : Items)
            mdat.append(item.Data);
        return ftyp + Meta(std::uint32_t(ftyp.size() + metaSize + 8)) + Box("mdat", mdat);
    }

private:
    QByteArray Meta(std::uint32_t dataStart) const
    {
        QByteArray hdlr(4, '\0');
        hdlr.append("pict").append(QByteArray(13, '\0'));
        QByteArray pitm;
        Put16(pitm, std::uint32_t(Primary));
        return FullBox("meta", 0, 0,
                       FullBox("hdlr", 0, 0, hdlr) + FullBox("pitm", 0, 0, pitm) + Iloc(dataStart) + Iinf() +
                           FullBox("iref", 0, 0, References.join()) + Box("iprp", Ipco() + Ipma()));
    }

    QByteArray Iloc(std::uint32_t at) const
    {
        QByteArray body;
        body.append(char(0x44)).append(char(0x00)); // 4-byte offsets and lengths, no base offset
        Put16(body, std::uint32_t(Items.size()));
        for (qsizetype k = 0; k < Items.size(); ++k) {
            Put16(body, std::uint32_t(k + 1));
            Put16(body, 0); // this file
            Put16(body, 1);
            Put32(body, at);
            Put32(body, std::uint32_t(Items[k].Data.size()));
            at += std::uint32_t(Items[k].Data.size());
        }
        return FullBox("iloc", 0, 0, body);
    }

    QByteArray Iinf() const
    {
        QByteArray body;
        Put16(body, std::uint32_t(Items.size()));
        for (qsizetype k = 0; k < Items.size(); ++k) {
            QByteArray infe;
            Put16(infe, std::uint32_t(k + 1));
            Put16(infe, 0);
            infe.append(Items[k].Type, 4).append('\0');
            body.append(FullBox("infe", 2, Items[k].Hidden ? 1 : 0, infe));
        }
        return FullBox("iinf", 0, 0, body);
    }

    QByteArray Ipco() const { return Box("ipco", properties_.join()); }

    QByteArray Ipma() const
    {
        QByteArray body;
        Put32(body, std::uint32_t(Items.size()));
        for (qsizetype k = 0; k < Items.size(); ++k) {
            Put16(body, std::uint32_t(k + 1));
            body.append(char(Items[k].Properties.size()));
            for (int p : Items[k].Properties)
                Put16(body, 0x8000u | std::uint32_t(p)); // every property essential
        }
        return FullBox("ipma", 0, 1, body);
    }

    QList<QByteArray> properties_;
};

QByteArray Reference(const char* type, int from, const QList<int>& to)
{
    QByteArray body;
    Put16(body, std::uint32_t(from));
    Put16(body, std::uint32_t(to.size()));
    for (int id : to)
        Put16(body, std::uint32_t(id));
    return Box(type, body);
}

// The turn that stands the stored picture upright, as irot's anticlockwise quarter turns.
QByteArray Irot(int orientation)
{
    const char quarters = orientation == 6 ? 3 : orientation == 8 ? 1 : 0;
    return Box("irot", QByteArray(1, quarters));
}

// Encodes the picture as one more coded item of the layout; its id.
int AddCoded(Layout& layout, const QImage& picture, bool hidden, int orientation)
{
    const Coded coded = EncodeOne(picture);
    Item item{"hvc1", hidden, coded.Data, {}};
    for (const QByteArray& p : coded.Properties)
        item.Properties.append(layout.Property(p));
    item.Properties.append(layout.Property(Ispe(picture.width(), picture.height())));
    if (orientation != 1)
        item.Properties.append(layout.Property(Irot(orientation)));
    layout.Items.append(item);
    return int(layout.Items.size());
}

// The grid item over the tiles, made the primary image.
void AddGrid(Layout& layout, QSize size, int rows, int columns, const QList<int>& tiles, int orientation)
{
    QByteArray grid;
    grid.append('\0').append('\0').append(char(rows - 1)).append(char(columns - 1));
    Put16(grid, std::uint32_t(size.width()));
    Put16(grid, std::uint32_t(size.height()));
    Item whole{"grid", false, grid, {layout.Property(Ispe(size.width(), size.height()))}};
    if (orientation != 1)
        whole.Properties.append(layout.Property(Irot(orientation)));
    layout.Items.append(whole);
    layout.Primary = int(layout.Items.size());
    layout.References.append(Reference("dimg", layout.Primary, tiles));
}

} // namespace

PhoneHeic::Files PhoneHeic::Make(const QImage& stored, int orientation)
{
    const int columns = (stored.width() + Tile - 1) / Tile, rows = (stored.height() + Tile - 1) / Tile;
    // The tiles overhang the picture on the right and at the bottom, as a phone's do.
    QImage canvas(columns * Tile, rows * Tile, QImage::Format_RGB32);
    canvas.fill(stored.pixel(stored.width() - 1, stored.height() - 1));
    for (int y = 0; y < stored.height(); ++y)
        std::copy_n(reinterpret_cast<const QRgb*>(stored.constScanLine(y)), stored.width(),
                    reinterpret_cast<QRgb*>(canvas.scanLine(y)));
    Layout layout;
    QList<int> tiles;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            tiles.append(AddCoded(layout, canvas.copy(c * Tile, r * Tile, Tile, Tile), true, 1));
    AddGrid(layout, stored.size(), rows, columns, tiles, orientation);
    Files files;
    files.Stripped = layout.File();
    QImage small(stored.size().scaled(320, 320, Qt::KeepAspectRatio), QImage::Format_RGB32);
    small.fill(Poison::Colour);
    const int thumbnail = AddCoded(layout, small, false, orientation);
    layout.References.append(Reference("thmb", thumbnail, {layout.Primary}));
    files.WithThumbnail = layout.File();
    return files;
}
