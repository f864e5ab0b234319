#include "platform/toolkit/Label.h"

#include "platform/toolkit/qt/Kiosk.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

QFont ToQFont(const TFont& font)
{
    QFont f(QString::fromStdString(font.Name));
    f.setPixelSize(font.Height > 0 ? font.Height : 1);
    return f;
}

class LabelWidget : public QWidget {
public:
    LabelWidget(TLabel* owner, QWidget* parent) : QWidget(parent), Owner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!Owner->Transparent())
            p.fillRect(rect(), kiosk::ToQColor(Owner->Color()));
        p.setFont(kiosk::ScaledFont(ToQFont(Owner->Font())));
        p.setPen(kiosk::ToQColor(Owner->Font().Color));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(Owner->Caption()));
    }
    // An enabled label takes the presses over it, as every enabled control does.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }

private:
    TLabel* Owner;
};

} // namespace

TLabel::TLabel(TWinControl* Parent) : TControl(Parent, new LabelWidget(this, Parent->Widget()), false) { Changed(); }

TLabel::~TLabel() = default;

void TLabel::SetCaption(const std::string& Text)
{
    // The refresh timers set their captions on every tick: the same text paints nothing.
    if (Text == FCaption)
        return;
    FCaption = Text;
    Changed();
}

void TLabel::SetFont(const TFont& Value)
{
    FFont = Value;
    Changed();
}

void TLabel::SetFontColor(TColor Value)
{
    FFont.Color = Value;
    Widget()->update();
}

void TLabel::SetColor(TColor Value)
{
    FColor = Value;
    FTransparent = false;
    Widget()->update();
}

void TLabel::SetTransparent(bool Value)
{
    FTransparent = Value;
    Widget()->update();
}

// The label sizes itself to its caption, in design pixels.
void TLabel::Changed()
{
    const QFontMetrics metrics(ToQFont(FFont));
    SetBounds(Left(), Top(), metrics.horizontalAdvance(QString::fromStdString(FCaption)), metrics.height());
    Widget()->update();
}

// Glyphs at the scaled size are not exactly the design advance times the scale: the widget
// takes whichever is larger, so no letter is cut off.
void TLabel::PlaceWidget()
{
    const QFontMetrics metrics(kiosk::ScaledFont(ToQFont(FFont)));
    QRect screen = kiosk::ToDevice(QRect(Left(), Top(), Width(), Height()));
    screen.setWidth(std::max(screen.width(), metrics.horizontalAdvance(QString::fromStdString(FCaption))));
    screen.setHeight(std::max(screen.height(), metrics.height()));
    Widget()->setGeometry(screen);
}
