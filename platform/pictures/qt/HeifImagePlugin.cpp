// Built into the program rather than installed as a shared plugin: the kiosk reads HEIF
// wherever it runs, and the toolkit finds the format through its list of static plugins.
#define QT_STATICPLUGIN
#include "platform/pictures/qt/HeifImagePlugin.h"

#include "platform/pictures/qt/HeifDecoder.h"

#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QVariant>

#include <mutex>

namespace {

// One file: the structure is read on the first question, the pixels on read().
class HeifImageHandler : public QImageIOHandler {
public:
    bool canRead() const override
    {
        if (!HeifDecoder::IsHeif(device()))
            return false;
        // The key the reader was made for (heic, avif) stays; a file found by content is heif.
        if (!IsHeifFormat(format()))
            setFormat("heif");
        return true;
    }

    bool read(QImage* image) override
    {
        if (!Opened())
            return false;
        *image = Decoder.Read(Scaled);
        return !image->isNull();
    }

    bool supportsOption(ImageOption option) const override
    {
        return option == Size || option == ScaledSize || option == ImageFormat;
    }

    QVariant option(ImageOption option) const override
    {
        if (option == ScaledSize)
            return Scaled;
        if (!Opened())
            return {};
        if (option == Size)
            return Decoder.Size();
        if (option == ImageFormat)
            return Decoder.HasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        return {};
    }

    void setOption(ImageOption option, const QVariant& value) override
    {
        if (option == ScaledSize)
            Scaled = value.toSize();
    }

private:
    bool Opened() const
    {
        if (State == OpenState::NotYet)
            State = Decoder.Open(device()) ? OpenState::Open : OpenState::Failed;
        return State == OpenState::Open;
    }

    enum class OpenState { NotYet, Open, Failed };
    mutable OpenState State = OpenState::NotYet;
    mutable HeifDecoder Decoder;
    QSize Scaled;
};

} // namespace

class HeifImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "HeifImagePlugin.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        if (IsHeifFormat(format))
            return CanRead;
        if (!format.isEmpty() || !device || !device->isReadable())
            return {};
        return HeifDecoder::IsHeif(device) ? CanRead : Capabilities();
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        auto* handler = new HeifImageHandler;
        handler->setDevice(device);
        handler->setFormat(format);
        return handler;
    }
};

// Defined by the meta-object compiler for a static plugin.
extern const QStaticPlugin qt_static_plugin_HeifImagePlugin();

bool IsHeifFormat(const QByteArray& format)
{
    return format == "heic" || format == "heif" || format == "hif" || format == "avif";
}

void RegisterHeifImages()
{
    static std::once_flag once;
    std::call_once(once, [] { qRegisterStaticPluginFunction(qt_static_plugin_HeifImagePlugin()); });
}

#include "HeifImagePlugin.moc"
