#include "platform/toolkit/Image.h"

#include "platform/toolkit/Application.h"
#include "platform/system/Errors.h"
#include "platform/toolkit/qt/Kiosk.h"
#include "platform/pictures/qt/PictureImpl.h"

#include <QPainter>

namespace {

class ImageWidget : public QWidget {
public:
    ImageWidget(TImage* owner, QWidget* parent) : QWidget(parent), Owner(owner) {}

    // The decoded copy goes at once: a cleared picture leaves no pixels behind in its box.
    void Invalidate()
    {
        CachedGeneration = 0;
        Cached = QImage();
    }

    // Takes Image, decoded for the picture as it is now at Target, as the next paint's.
    void Adopt(const QImage& image, QSize target)
    {
        Cached = image;
        CachedGeneration = Owner->Picture().Internal().Generation;
        CachedTarget = target;
        CachedKey = Owner->Transparent();
    }

    // The size a picture of size drawn (as drawn) is decoded at in this box.
    QSize TargetFor(QSize drawn) const { return DeviceDestRect(drawn).size(); }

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
        const QRect dest = ScreenDestRect(pic);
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
    // Where the picture lands on the screen. The box's rules work in design pixels, and the
    // picture is then decoded for the screen rectangle of that place. A picture handed over
    // already decoded (a thumbnail) was made for the screen: it is placed by its own pixels.
    QRect ScreenDestRect(const TPicture::Impl& pic) const
    {
        if (pic.Bytes.isEmpty() && !pic.Decoded.isNull())
            return PictureDestRect(pic.Decoded.size(), size(), Owner->Proportional(), Owner->Center());
        return DeviceDestRect(pic.Size);
    }

    // Where a picture of size drawn lands, in the widget's pixels: rounded on the form's grid,
    // as the box's own edges are, so a picture that fills its box fills its widget.
    QRect DeviceDestRect(QSize drawn) const
    {
        const QPoint at(Owner->Left(), Owner->Top());
        const QRect design = PictureDestRect(drawn, QSize(Owner->Width(), Owner->Height()), Owner->Proportional(),
                                             Owner->Center());
        return kiosk::ToDevice(design.translated(at)).translated(-kiosk::ToDevice(QRect(at, QSize())).topLeft());
    }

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
    SetBounds(0, 0, 105, 105);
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

void TImage::LoadFromMedium(const std::string& Root, const std::string& FileName,
                            const std::function<void(std::int64_t Width, std::int64_t Height)>& Place)
{
    ImageWidget* widget = WidgetOf(this);
    std::exception_ptr placing;
    QSize target;
    const auto sized = [&](QSize drawn) {
        try {
            if (Place)
                Place(drawn.width(), drawn.height());
            target = widget->TargetFor(drawn);
        } catch (...) {
            // Raised again once the decoder has been told no.
            placing = std::current_exception();
            target = QSize();
        }
        return target;
    };
    QImage image;
    try {
        image = LoadFromMediumAt(FPicture, Root, FileName, sized);
    } catch (...) {
        if (placing)
            std::rethrow_exception(placing);
        throw;
    }
    if (placing)
        std::rethrow_exception(placing);
    // A keyed colour is taken from the whole picture: that decode is the paint's.
    if (FTransparent)
        return DecodePicture();
    widget->Adopt(image, target);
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
