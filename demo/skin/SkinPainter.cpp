#include "SkinPainter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor KeyBlue(0x2f, 0x6f, 0xb8);
const QColor ClearRed(0xd0, 0x45, 0x3f);
const QColor ConfirmGreen(0x3d, 0x9a, 0x4a);
const QColor ArrowOrange(0xf0, 0x8a, 0x24);
const QColor AlbumPurple(0x83, 0x52, 0xb8);
const QColor SummTeal(0x1f, 0x8f, 0x86);
const QColor OrderAmber(0xe8, 0xa8, 0x20);
const QColor CountIndigo(0x4f, 0x5f, 0xb5);
const QColor FormatPink(0xd8, 0x3c, 0x72);
const QColor InAlbumGreen(0x2e, 0x8b, 0x3e);
const QColor DeleteRed(0xb0, 0x22, 0x22);
const QColor CancelGrey(0x6e, 0x6e, 0x6e);
const QColor ApplyBlue(0x1c, 0x7c, 0xd6);
const QColor FinishOrange(0xe6, 0x4a, 0x19);
const QColor CheckGreen(0x2e, 0xa0, 0x43);
const QColor CheckGrey(0xb8, 0xb8, 0xb8);
constexpr qreal KeyDiameter = 58;

QImage Blank(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QFont Font(int pixels, bool bold = true)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void Fill(QPainter& painter, const QRectF& rect, QColor colour, qreal radius)
{
    painter.setPen(QPen(colour.darker(125), 2));
    painter.setBrush(colour);
    painter.drawRoundedRect(rect, radius, radius);
}

void Caption(QPainter& painter, const QRectF& rect, const QString& text, int pixels,
             QColor colour = Qt::white)
{
    painter.setPen(colour);
    painter.setFont(Font(pixels));
    painter.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap, text);
}

// Keypad cells as the screens split the box: 88-pixel columns, 86-pixel rows from the bottom,
// the pixels left over by the division going to the top row.
QRect KeyCell(int column, int rowFromBottom, QSize size)
{
    int width = size.width() / 3, height = size.height() / 4;
    int left = column * width, right = column == 2 ? size.width() : left + width;
    int bottom = size.height() - rowFromBottom * height;
    int top = rowFromBottom == 3 ? 0 : bottom - height;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}
QPointF KeyCentre(const QRect& cell)
{
    return QPointF(cell.left() + 44 - 11, cell.bottom() - 42.5 - 11);
}
} // namespace

std::vector<SkinPicture> SkinPainter::DrawAll() const
{
    return {
        Keypad(),
        BandTable(QStringLiteral("taborder.png"), {273, 113}, {273, 113}, OrderAmber,
                  QStringLiteral("Номер клиента")),
        Arrow(QStringLiteral("right.png"), true),
        Arrow(QStringLiteral("left.png"), false),
        Button(QStringLiteral("myalbum.png"), {225, 89}, AlbumPurple, QStringLiteral("Моя корзина")),
        ColumnTable(QStringLiteral("tabsumm.png"), {273, 113}, {257, 105}, SummTeal,
                    QStringLiteral("Клиент"), QStringLiteral("Сумма"), 100),
        Button(QStringLiteral("inalbum.png"), {201, 89}, InAlbumGreen, QStringLiteral("В корзину")),
        Button(QStringLiteral("delete.png"), {201, 89}, DeleteRed, QStringLiteral("Удалить")),
        Button(QStringLiteral("cancel.png"), {161, 89}, CancelGrey, QStringLiteral("Отмена")),
        BandTable(QStringLiteral("tabcount.bmp"), {257, 105}, {257, 105}, CountIndigo,
                  QStringLiteral("Количество копий")),
        ColumnTable(QStringLiteral("tabformat.bmp"), {257, 113}, {257, 113}, FormatPink,
                    QStringLiteral("Формат"), QStringLiteral("Цена, руб."), 100),
        FormatButton(QStringLiteral("10x15"), QColor(0x23, 0x9b, 0xd8)),
        FormatButton(QStringLiteral("15x21"), QColor(0x5a, 0xa8, 0x3c)),
        FormatButton(QStringLiteral("20x30"), QColor(0xe0, 0x8e, 0x0b)),
        FormatButton(QStringLiteral("25x38"), QColor(0x9c, 0x3f, 0xb0)),
        Check(QStringLiteral("checkyes.png"), true),
        Check(QStringLiteral("checkno.png"), false),
        // The finish button lies over the back button's right 41 pixels on the order review.
        Button(QStringLiteral("apply.png"), {233, 81}, ApplyBlue, QStringLiteral("Выбрать ещё"), 190),
        Button(QStringLiteral("finish.png"), {233, 81}, FinishOrange, QStringLiteral("Оформить заказ")),
    };
}

SkinPicture SkinPainter::Keypad() const
{
    // A bitmap on white: the editor shows it Transparent, keyed on the bottom-left pixel. Round
    // keys in the touch cells, up and left of the cells' centres so that the white panel over the
    // editor's unused bottom-right cell hides the confirm key whole.
    QSize size(265, 345);
    QImage image = Blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const char* faces[4][3] = {{"Сброс", "0", "OK"}, {"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            QRect cell = KeyCell(column, row, size);
            QPointF centre = KeyCentre(cell);
            QRectF key(centre.x() - KeyDiameter / 2, centre.y() - KeyDiameter / 2, KeyDiameter, KeyDiameter);
            QColor colour = row == 0 && column == 0 ? ClearRed : row == 0 && column == 2 ? ConfirmGreen : KeyBlue;
            Fill(painter, key, colour, KeyDiameter / 2);
            QString face = QString::fromUtf8(faces[row][column]);
            Caption(painter, key, face, face.size() > 2 ? 14 : face.size() > 1 ? 20 : 36);
        }
    }
    QPointF seven = KeyCentre(KeyCell(0, 3, size));
    return {QStringLiteral("numkey.bmp"), image, QPoint(int(seven.x()) - 19, int(seven.y()))};
}

SkinPicture SkinPainter::Button(const QString& file, QSize size, QColor colour, const QString& caption,
                                int captionWidth) const
{
    QImage image = Blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF face = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(2, 2, -2, -2);
    Fill(painter, face, colour, 14);
    painter.fillRect(QRectF(face.left() + 10, face.top() + 6, face.width() - 20, 5), colour.lighter(125));
    QRectF text = face.adjusted(8, 8, -8, -8);
    if (captionWidth > 0)
        text.setRight(captionWidth - 10);
    Caption(painter, text, caption, 22);
    return {file, image, QPoint(10, size.height() / 2)};
}

SkinPicture SkinPainter::FormatButton(const QString& format, QColor colour) const
{
    QSize size(161, 89);
    QImage image = Blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF face(2, 2, 157, 85);
    Fill(painter, face, colour, 14);
    QString shown = QString(format).replace(QLatin1Char('x'), QStringLiteral(" × "));
    // The buttons stand 80 pixels apart, so the next one up covers the bottom 9 of each.
    Caption(painter, QRectF(8, 4, 145, 44), shown, 30);
    Caption(painter, QRectF(8, 46, 145, 26), QStringLiteral("см"), 17);
    return {format + QStringLiteral(".png"), image, QPoint(10, 44)};
}

SkinPicture SkinPainter::Arrow(const QString& file, bool pointsRight) const
{
    // 105 x 89 serves both boxes: the review's 105 x 105 box shows white below it.
    QSize size(105, 89);
    QImage image = Blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    Fill(painter, QRectF(4, 4, 97, 81), ArrowOrange, 18);
    QPainterPath arrow;
    qreal tip = pointsRight ? 78 : 27, base = pointsRight ? 38 : 67;
    arrow.moveTo(tip, 44.5);
    arrow.lineTo(base, 20);
    arrow.lineTo(base, 69);
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(arrow);
    return {file, image, QPoint(pointsRight ? 14 : 90, 44)};
}

SkinPicture SkinPainter::Check(const QString& file, bool chosen) const
{
    QSize size(49, 49);
    QImage image = Blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(chosen ? CheckGreen : CheckGrey);
    painter.drawEllipse(QRectF(2, 2, 45, 45));
    if (chosen) {
        painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(13, 25), QPointF(21, 33), QPointF(36, 16)}));
    } else {
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(11, 11, 27, 27));
    }
    return {file, image, QPoint(24, 6)};
}

SkinPicture SkinPainter::BandTable(const QString& file, QSize size, QSize frame, QColor colour,
                                   const QString& caption) const
{
    // A coloured band with the caption above a white field where the screen writes its value.
    QImage image = Blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF outer = QRectF(QPointF(0, 0), QSizeF(frame)).adjusted(2, 2, -2, -2);
    Fill(painter, outer, colour, 12);
    Caption(painter, QRectF(outer.left(), outer.top(), outer.width(), 42), caption, 19);
    painter.setPen(QPen(colour.darker(125), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(outer.left() + 6, 48, outer.width() - 12, outer.bottom() - 54), 6, 6);
    return {file, image, QPoint(8, 24)};
}

SkinPicture SkinPainter::ColumnTable(const QString& file, QSize size, QSize frame, QColor colour,
                                     const QString& top, const QString& bottom, int split) const
{
    // Captions in a coloured left column, a white field for each value right of it. The value
    // labels stand 16 and 48 (56 on the end screen) pixels down, so the rows part at 44.
    QImage image = Blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF outer = QRectF(QPointF(0, 0), QSizeF(frame)).adjusted(2, 2, -2, -2);
    Fill(painter, outer, colour, 12);
    Caption(painter, QRectF(outer.left() + 4, 6, split - 10, 36), top, 16);
    Caption(painter, QRectF(outer.left() + 4, 46, split - 10, outer.bottom() - 50), bottom, 16);
    painter.setPen(QPen(colour.darker(125), 1));
    painter.setBrush(Qt::white);
    qreal right = outer.right() - 6;
    painter.drawRoundedRect(QRectF(split, 6, right - split, 36), 5, 5);
    painter.drawRoundedRect(QRectF(split, 46, right - split, outer.bottom() - 52), 5, 5);
    return {file, image, QPoint(8, 30)};
}
