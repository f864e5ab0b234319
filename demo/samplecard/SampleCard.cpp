#include "SampleCard.h"

#include "ExifOrientation.h"
#include "HeifWriter.h"
#include "PhotoPainter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTransform>
#include <stdexcept>

namespace {
SamplePhoto Photo(const char* path, int width, int height, bool exifRotated = false)
{
    return {QString::fromUtf8(path), QSize(width, height), exifRotated};
}

QByteArray Encode(const QImage& image, const QByteArray& format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "jpeg")
        writer.setQuality(90);
    if (!writer.write(image))
        throw std::runtime_error("cannot encode " + format.toStdString() + ": " + writer.errorString().toStdString());
    return bytes;
}

QByteArray FormatOf(const QString& path)
{
    QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return "jpeg";
    if (ext == QLatin1String("tif"))
        return "tiff";
    return ext.toLatin1();
}

bool IsHeif(const QByteArray& format) { return format == "heic" || format == "avif"; }

// As a phone stores it: the orientation tag in the file and a small thumbnail beside the photo.
QByteArray EncodeHeif(const QImage& stored, const QByteArray& format, int orientation)
{
    HeifWriter::Picture picture;
    picture.Stored = stored;
    picture.Compression = format == "avif" ? HeifWriter::Codec::Av1 : HeifWriter::Codec::Hevc;
    picture.Orientation = orientation;
    picture.Thumbnail = stored;
    return HeifWriter::Encode(picture);
}
} // namespace

std::vector<SamplePhoto> SampleCard::Photos()
{
    return {
        Photo("DCIM/100CANON/IMG_0001.JPG", 2048, 1536),
        Photo("DCIM/100CANON/IMG_0002.JPG", 2048, 1536),
        Photo("DCIM/100CANON/IMG_0003.JPG", 1600, 1200),
        Photo("DCIM/100CANON/IMG_0004.JPG", 1536, 2048),
        Photo("DCIM/100CANON/IMG_0005.JPG", 2048, 1536),
        Photo("DCIM/100CANON/IMG_0006.JPG", 3000, 2000),
        Photo("DCIM/100CANON/IMG_0007.JPG", 1536, 2048, true),
        Photo("DCIM/100CANON/IMG_0008.JPG", 2048, 1536),
        Photo("DCIM/100CANON/IMG_0009.JPG", 1600, 1200),
        Photo("DCIM/100CANON/IMG_0010.JPG", 1800, 1200),
        Photo("DCIM/101CANON/IMG_0101.JPG", 1600, 1200),
        Photo("DCIM/101CANON/IMG_0102.JPG", 1200, 1600),
        Photo("DCIM/101CANON/IMG_0103.JPG", 1024, 768),
        Photo("DCIM/101CANON/IMG_0104.JPG", 2000, 2000),
        Photo("DCIM/101CANON/IMG_0105.JPG", 1600, 1200),
        Photo("DCIM/101CANON/IMG_0106.JPG", 1200, 1800),
        Photo("Отпуск 2006/Море/море_01.jpeg", 1600, 1067),
        Photo("Отпуск 2006/Море/море_02.jpeg", 1067, 1600),
        Photo("Отпуск 2006/Море/море_03.png", 1200, 800),
        Photo("Отпуск 2006/Море/море_04.JPG", 1600, 1200),
        Photo("Отпуск 2006/Горы/горы_01.bmp", 900, 600),
        Photo("Отпуск 2006/Горы/горы_02.tif", 1200, 900),
        Photo("Отпуск 2006/Горы/горы_03.png", 800, 1200),
        Photo("Сканы/скан_001.bmp", 1000, 700),
        Photo("Сканы/скан_002.tif", 800, 1100),
        Photo("Сканы/скан_003.png", 1100, 800),
        Photo("IMG_2030.jpg", 1600, 1200),
        Photo("Праздник.JPG", 1200, 1600),
        // From a phone: HEIC and AVIF, one stored on its side.
        Photo("DCIM/100APPLE/IMG_5001.HEIC", 2016, 1512),
        Photo("DCIM/100APPLE/IMG_5002.HEIC", 1512, 2016, true),
        Photo("DCIM/100APPLE/IMG_5003.HEIC", 2016, 1512),
        Photo("DCIM/Camera/PXL_20060714.avif", 1600, 1200),
    };
}

void SampleCard::Write(const QString& root) const
{
    int number = 0;
    for (const SamplePhoto& photo : Photos())
        WritePhoto(root, photo, ++number);
    WriteOther(root);
}

void SampleCard::WritePhoto(const QString& root, const SamplePhoto& photo, int number) const
{
    QString name = QFileInfo(photo.Path).fileName();
    QByteArray format = FormatOf(photo.Path);
    QString caption = QStringLiteral("№ %1\n%2").arg(number).arg(name);
    if (photo.ExifRotated)
        caption += IsHeif(format) ? QStringLiteral("\n(поворот в HEIF)") : QStringLiteral("\n(поворот по EXIF)");
    QImage upright = PhotoPainter().Paint(photo.Size, number, caption);
    QByteArray bytes;
    if (IsHeif(format)) {
        // Stored as the sensor saw it, turned a quarter left; orientation 6 turns it back.
        bytes = photo.ExifRotated ? EncodeHeif(upright.transformed(QTransform().rotate(-90)), format, 6)
                                  : EncodeHeif(upright, format, 1);
    } else if (photo.ExifRotated) {
        // Stored as the sensor saw it, turned a quarter left; tag 6 turns it back clockwise.
        QImage stored = upright.transformed(QTransform().rotate(-90));
        bytes = ExifOrientation::Tag(Encode(stored, format), 6);
    } else {
        bytes = Encode(upright, format);
    }
    WriteFile(QDir(root).filePath(photo.Path), bytes);
}

void SampleCard::WriteOther(const QString& root) const
{
    QDir card(root);
    // A camera's small preview lies below the size limit and stays out of the catalogue.
    QImage preview = PhotoPainter().Paint(QSize(160, 120), 1, QStringLiteral("1"));
    WriteFile(card.filePath(QStringLiteral("DCIM/100CANON/THM/IMG_0001.JPG")), Encode(preview, "jpeg"));
    QByteArray movie(300000, '\0');
    QRandomGenerator random(11);
    for (char& byte : movie)
        byte = static_cast<char>(random.bounded(256));
    WriteFile(card.filePath(QStringLiteral("DCIM/100CANON/MVI_0011.MOV")), movie);
    WriteFile(card.filePath(QStringLiteral("MISC/AUTPRINT.MRK")),
              "[HDR]\r\nGEN REV = 01.10\r\nGEN CRT = \"demo camera\"\r\n");
    WriteFile(card.filePath(QStringLiteral("Сканы/список.txt")),
              QStringLiteral("Сканы старых фотографий из семейного альбома.\n").toUtf8());
    WriteFile(card.filePath(QStringLiteral("readme.txt")),
              "A sample memory card made for the demo kiosk.\n");
}

void SampleCard::WriteFile(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        throw std::runtime_error("cannot create the folder of " + path.toStdString());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error("cannot write " + path.toStdString());
}
