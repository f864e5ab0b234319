// kiosk_skin FOLDER: draws the demo skin into FOLDER and lists it in FOLDER/skin.txt, one
// picture a line: file, width, height, a probe point and the colour found there.
#include "SkinPainter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kiosk_skin FOLDER\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "kiosk_skin: cannot create %s\n", argv[1]);
        return 1;
    }
    // The manifest is written last: its presence says the whole skin is there.
    QString listing;
    QTextStream lines(&listing);
    for (const SkinPicture& picture : SkinPainter().DrawAll()) {
        QString path = folder.filePath(picture.FileName);
        if (!picture.Image.save(path)) {
            std::fprintf(stderr, "kiosk_skin: cannot write %s\n", qPrintable(path));
            return 1;
        }
        lines << picture.FileName << ' ' << picture.Image.width() << ' ' << picture.Image.height() << ' '
              << picture.Probe.x() << ' ' << picture.Probe.y() << ' '
              << picture.Image.pixelColor(picture.Probe).name().mid(1) << '\n';
    }
    QFile manifest(folder.filePath(QStringLiteral("skin.txt")));
    if (!manifest.open(QIODevice::WriteOnly) || manifest.write(listing.toUtf8()) != listing.toUtf8().size()) {
        std::fprintf(stderr, "kiosk_skin: cannot write %s\n", qPrintable(manifest.fileName()));
        return 1;
    }
    return 0;
}
