/*
 * Turns a text into a grid of black and white modules and paints it in a white box with lines of
 * text below. SetText fills the grid row by row, Place sizes the box from the side of the code and
 * the number of lines, and painting fits the grid into the resulting square. The control starts
 * hidden, so its user has to show it.
 */
#include "platform/toolkit/QrCode.h"

#include "platform/system/Errors.h"
#include "platform/toolkit/qt/Kiosk.h"

#include <QPainter>
#include <qrencode.h>

namespace {

constexpr int Margin = 12;     // white around the code, design pixels (more than the four modules a reader needs)
constexpr int LineHeight = 20; // design pixels per line of text
constexpr int FontHeight = 15;

class QrWidget : public QWidget {
public:
    QrWidget(TQrCode* owner, QWidget* parent) : QWidget(parent), Owner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const int count = Owner->ModuleCount();
        const QRect code = kiosk::ToDevice(QRect(Margin, Margin, Owner->Width() - 2 * Margin, Owner->Width() - 2 * Margin));
        // Whole screen pixels per module, so every module is drawn alike and the code reads.
        const int module = count > 0 ? code.width() / count : 0;
        // Centres what the whole-pixel division leaves over: 230 pixels for 29 modules give 7
        // each, 203 in all, and an offset of 13.
        const int offset = (code.width() - module * count) / 2;
        for (int y = 0; y < count; ++y)
            for (int x = 0; x < count; ++x)
                if (Owner->Modules()[static_cast<std::size_t>(y * count + x)])
                    p.fillRect(code.x() + offset + x * module, code.y() + offset + y * module, module, module, Qt::black);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(FontHeight);
        p.setFont(kiosk::ScaledFont(font));
        p.setPen(Qt::black);
        int top = Owner->Width() - Margin / 2;
        for (const std::string& line : Owner->Lines()) {
            const QRect box = kiosk::ToDevice(QRect(4, top, Owner->Width() - 8, LineHeight));
            p.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(line));
            top += LineHeight;
        }
    }

private:
    TQrCode* Owner;
};

} // namespace

TQrCode::TQrCode(TWinControl* Parent) : TControl(Parent, new QrWidget(this, Parent->Widget()), true)
{
    SetVisible(false);
}

TQrCode::~TQrCode() = default;

void TQrCode::SetText(const std::string& Text)
{
    // Version 0 lets the library pick the smallest code that fits. A failure throws before any
    // field changes, so the previous code stays.
    QRcode* code = QRcode_encodeString(Text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        throw Exception("Cannot make a QR code of " + Text);
    FText = Text;
    FCount = code->width;
    FModules.assign(static_cast<std::size_t>(FCount * FCount), false);
    // Only the lowest bit of a module's byte says whether it is black; the others describe its
    // role in the code.
    for (std::size_t i = 0; i < FModules.size(); ++i)
        FModules[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
    Widget()->update();
}

void TQrCode::SetLines(const std::vector<std::string>& Lines)
{
    FLines = Lines;
    Place(Left(), Top(), FSide);
}

// Side is the code alone, without its margins. A side of 200 with two lines gives a box 224 wide
// and 264 high; the lines start at 218 and 238, the first one 6 below the code's square.
void TQrCode::Place(int ALeft, int ATop, int Side)
{
    FSide = Side;
    const int width = Side + 2 * Margin;
    SetBounds(ALeft, ATop, width, width + static_cast<int>(FLines.size()) * LineHeight);
    Widget()->update();
}
