// kiosk_samplecard FOLDER: writes the demo's sample memory card into FOLDER.
#include "SampleCard.h"

#include <QGuiApplication>
#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kiosk_samplecard FOLDER\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        SampleCard().Write(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kiosk_samplecard: %s\n", e.what());
        return 1;
    }
    std::printf("%zu photos written to %s\n", SampleCard::Photos().size(), argv[1]);
    return 0;
}
