#pragma once
// The kiosk's side of photos from phones: the token it offers in its QR code (new for every
// visit), the token file the upload service reads, and the wipe of a phone's photos.
#include "core/PhoneSettings.h"

#include <string>
#include <vector>

class TPhone {
public:
    explicit TPhone(const TPhoneSettings& Settings);

    bool On() const { return FSettings.On; }
    const TPhoneSettings& Settings() const { return FSettings; }

    // A new visit may begin: a fresh token, offered to one phone.
    void Offer();
    // A visit runs: the token takes no phone (the phone of this visit keeps its page).
    void Withhold();
    // Removes every upload and the phone's drive root: after a visit and at start-up.
    void Wipe();
    // True when Root (a kiosk path) is the phone's drive root.
    bool IsPhoneRoot(const std::string& Root) const;
    // The address the QR code holds: http://<address>:<port>/<token>.
    std::string Url() const;
    // The lines under the code: the hint ([Phone][Hint], up to three lines), the Wi-Fi name when one is set, the
    // address and port.
    std::vector<std::string> Lines() const;
    const std::string& Token() const { return FToken; }

private:
    void WriteToken(bool Open);

    TPhoneSettings FSettings;
    std::string FToken;
    std::string FAddress;
    std::vector<std::string> FHint;
};
