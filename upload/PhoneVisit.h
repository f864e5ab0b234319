#pragma once
// One phone's visit as the upload service keeps it: the token the kiosk offers (read from the
// token file on every request), the phone bound to it, the photos received and their limits.
#include "core/PhoneSettings.h"

#include <cstdint>
#include <string>

struct TUploadLimits {
    std::int64_t PhotoBytes = 50LL << 20;
    std::int64_t VisitBytes = 2LL << 30;
    int Photos = 500;
    std::int64_t FreeBytes = 2LL << 30; // left free on the disk after every photo
};

// Why a request is refused; each has a code the page turns into a message.
enum class TRefusal { None, Old, Busy, Length, Size, Count, Total, Disk, Type, Failed, Empty, Wait };
const char* RefusalCode(TRefusal Refusal);
int RefusalStatus(TRefusal Refusal);

class TPhoneVisit {
public:
    TPhoneVisit(const TPhoneSettings& Settings, const TUploadLimits& Limits);

    // Reads the token file; a token other than the last begins a new visit, and the spool of
    // the last one is wiped.
    void Follow();
    // What the page shows a phone: "open", "sent", "busy" or "old".
    std::string State(const std::string& Token, const std::string& Phone) const;
    int Photos() const { return Received; }

    // Admits a photo of Length bytes from Phone: binds the visit to the first phone, reserves
    // the photo's place and bytes, and gives its number.
    TRefusal Admit(const std::string& Token, const std::string& Phone, std::int64_t Length, int& Index);
    // The spool folder of the visit, made when needed; "" when it cannot be made.
    std::string SpoolFolder();
    // A photo admitted has been stored (true) or given up (false).
    void Settle(std::int64_t Length, bool Stored);
    // The phone is done: its spool folder becomes the phone's drive root.
    TRefusal Send(const std::string& Token, const std::string& Phone);
    // The phone takes its photos back: the drive root goes, and with it the kiosk's medium.
    TRefusal Withdraw(const std::string& Token, const std::string& Phone);

    const TUploadLimits& Limits() const { return FLimits; }

private:
    TRefusal Gate(const std::string& Token, const std::string& Phone) const;
    void Begin(const std::string& Token);

    TPhoneSettings FSettings;
    TUploadLimits FLimits;
    std::string Token;   // the kiosk's current token, "" when it offers none
    bool KioskOpen = false;
    std::string Phone;   // the phone bound to the token, "" until its first photo
    int Admitted = 0;    // photos admitted, stored or still coming
    int Received = 0;    // photos stored
    int Pending = 0;     // photos still coming
    std::int64_t Bytes = 0; // bytes admitted
    bool Sent = false;
};
