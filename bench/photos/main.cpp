// kiosk_card_photos FOLDER [CAMERAS PHONES]: writes the card-like photos (see CardPhotos.h).
#include "CardPhotos.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: kiosk_card_photos FOLDER [CAMERAS PHONES]\n");
        return 2;
    }
    // Has to be set before the application object, which picks its platform plugin on
    // construction; no display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the painter's fonts and gradients
    // Both counts come together or not at all; atoi turns text that is not a number into 0, which
    // writes no photos of that kind.
    const int cameras = argc == 4 ? std::atoi(argv[2]) : CardPhotos::CameraCount;
    const int phones = argc == 4 ? std::atoi(argv[3]) : CardPhotos::PhoneCount;
    try {
        CardPhotos::Write(QString::fromLocal8Bit(argv[1]), cameras, phones);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kiosk_card_photos: %s\n", e.what());
        return 1;
    }
    return 0;
}
