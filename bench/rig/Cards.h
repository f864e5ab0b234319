#pragma once
// The cards of the benchmarks, laid out as the devices write them, from the set of card
// photos (bench/photos):
//   camera: DCIM/100CANON/IMG_0001.JPG ... IMG_0030.JPG, the camera photos, and
//           DCIM/101CANON/IMG_0031.JPG ... IMG_0060.JPG, the same again (2 or 3 pages)
//   phone:  DCIM/100APPLE/IMG_5001.HEIC ... and DCIM/101APPLE/ the same again, the phone
//           photos with their thumbnails; STRIPPED/IMG_5001.bin ... the same pictures
//           without (an ending the kiosk does not list), for vipsthumbnail
#include "CardPhotos.h"
#include "KioskRig.h"

#include <string>
#include <vector>

namespace bench {

inline std::string CameraCard()
{
    const QStringList photos = CardPhotos::CameraFiles(CARD_PHOTOS_DIR, CardPhotos::CameraCount);
    std::vector<KioskRig::CardFile> files;
    for (int copy = 0; copy < 2; ++copy)
        for (int k = 0; k < photos.size(); ++k)
            files.push_back({photos[k].toStdString(), "DCIM/" + std::to_string(100 + copy) + "CANON/" +
                                                          CardPhotos::CameraName(copy * int(photos.size()) + k).toStdString()});
    return KioskRig::MakeCard("camera", files, 1LL << 30);
}

inline std::string PhoneCard()
{
    const QStringList phone = CardPhotos::PhoneFiles(CARD_PHOTOS_DIR, CardPhotos::PhoneCount, false);
    const QStringList stripped = CardPhotos::PhoneFiles(CARD_PHOTOS_DIR, CardPhotos::PhoneCount, true);
    std::vector<KioskRig::CardFile> files;
    for (int copy = 0; copy < 2; ++copy)
        for (int k = 0; k < phone.size(); ++k)
            files.push_back({phone[k].toStdString(), "DCIM/" + std::to_string(100 + copy) + "APPLE/IMG_" +
                                                         std::to_string(5001 + copy * int(phone.size()) + k) + ".HEIC"});
    for (int k = 0; k < stripped.size(); ++k)
        files.push_back({stripped[k].toStdString(), "STRIPPED/IMG_" + std::to_string(5001 + k) + ".bin"});
    return KioskRig::MakeCard("phone", files, 1LL << 30);
}

// The stripped twin on the card of a phone photo's path there.
inline std::string StrippedTwin(const std::string& mount, int k)
{
    return mount + "/STRIPPED/IMG_" + std::to_string(5001 + k % CardPhotos::PhoneCount) + ".bin";
}

} // namespace bench
