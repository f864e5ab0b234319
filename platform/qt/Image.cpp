#include "platform/Image.h"

#include "platform/Application.h"
#include "platform/Errors.h"
#include "platform/qt/Kiosk.h"
#include "platform/qt/PictureImpl.h"

#include <QPainter>

namespace {

class ImageWidget : public QWidget {
public:
    ImageWidget(TImage* owner, QWidget* parent) : QWidget(parent), Owner(owner) {}

    void Invalidate() { CachedGeneration = 0; }

    // The picture as the next paint draws it; null when it does not decode.
    const QImage& Prepared()
    {
        const TPicture& picture = Owner->Picture();
        static const QImage none;
        if (picture.Empty())
            return none;
        const TPicture::Impl& pic = picture.Internal();
        Prepare(pic, PictureDestRect(pic.Size, size(), Owner->Proportional(), Owner->Center()).size());
        return Cached;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TPicture& picture = Owner->Picture();
        if (picture.Empty())
            return;
        const TPicture::Impl& pic = picture.Internal();
        const QRect dest = PictureDestRect(pic.Size, size(), Owner->Proportional(), Owner->Center());
        if (dest.intersected(rect()).isEmpty())
            return;
        Prepare(pic, dest.size());
        if (!Cached.isNull())
            QPainter(this).drawImage(dest.topLeft(), Cached);
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        Pressed = e->button() == Qt::LeftButton;
        kiosk::DispatchMouse(Owner->OnMouseDown, e);
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const bool click = Pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
        Pressed = false;
        if (click)
            Application->Dispatch(Owner->OnClick);
        kiosk::DispatchMouse(Owner->OnMouseUp, e);
    }

private:
    // Decodes once per picture, size and transparency; repaints reuse the result.
    void Prepare(const TPicture::Impl& pic, QSize target)
    {
        const bool key = Owner->Transparent();
        if (CachedGeneration == pic.Generation && CachedTarget == target && CachedKey == key)
            return;
        Cached = pic.Render(target, key);
        CachedGeneration = pic.Generation;
        CachedTarget = target;
        CachedKey = key;
    }

    TImage* Owner;
    bool Pressed = false;
    QImage Cached;
    std::uint64_t CachedGeneration = 0;
    QSize CachedTarget;
    bool CachedKey = false;
};

ImageWidget* WidgetOf(const TImage* image) { return static_cast<ImageWidget*>(image->Widget()); }

} // namespace

TImage::TImage(TWinControl* Parent) : TControl(Parent, new ImageWidget(this, Parent->Widget()), false)
{
    Widget()->resize(105, 105);
    FPicture.OnChange = [this] { PictureChanged(); };
}

TImage::~TImage() { FPicture.OnChange = nullptr; }

void TImage::PictureChanged()
{
    WidgetOf(this)->Invalidate();
    Widget()->update();
}

void TImage::DecodePicture()
{
    if (WidgetOf(this)->Prepared().isNull())
        throw EInvalidGraphic("Cannot decode picture \"" + FPicture.FileName() + "\"");
}

void TImage::SetProportional(bool Value)
{
    FProportional = Value;
    PictureChanged();
}

void TImage::SetCenter(bool Value)
{
    FCenter = Value;
    PictureChanged();
}

void TImage::SetTransparent(bool Value)
{
    FTransparent = Value;
    PictureChanged();
}
