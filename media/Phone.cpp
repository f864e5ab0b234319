/*
 * Holds what a phone needs to reach the upload page: the address, the current token and the hint
 * text. The constructor settles address and hint; Offer has to run before Url gives a usable code,
 * and Withhold writes the same token again as closed. A failed token write or drive removal goes
 * to the journal and the kiosk carries on.
 */
#include "media/Phone.h"

#include "core/ReadParam.h"
#include "platform/files/Files.h"
#include "platform/system/Journal.h"
#include "platform/system/Network.h"
#include "platform/files/Paths.h"
#include "platform/files/PhoneFiles.h"
#include "platform/system/Random.h"

#include <exception>

namespace {

// The drive root as the rename makes it: without its separator.
std::string Bare(std::string folder)
{
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

TPhone::TPhone(const TPhoneSettings& Settings) : FSettings(Settings)
{
    if (!On())
        return;
    FHint = ReadParamList("Phone", "Hint", 3);
    if (FHint.empty())
        FHint = {"Фото с телефона:", "наведите камеру на код"};
    FAddress = FSettings.Address.empty() ? FirstLanAddress() : FSettings.Address;
    if (FAddress.empty()) {
        WriteJournal("Phones: the terminal has no network address; set [Phone][Address]");
        // Keeps Url and Lines well formed, though loopback reaches only the terminal itself.
        FAddress = "127.0.0.1";
    }
    if (!MakeSharedFolder(FSettings.Folder) || !MakeSharedFolder(FSettings.Spool()))
        WriteJournal("Phones: cannot make the phone folder " + FSettings.Folder);
}

void TPhone::Offer()
{
    FToken = RandomHex(16);
    WriteToken(true);
}

void TPhone::Withhold() { WriteToken(false); }

void TPhone::WriteToken(bool Open)
{
    // Withhold may run before the first Offer; the file then still gets a token, marked closed.
    if (FToken.empty())
        FToken = RandomHex(16);
    try {
        WriteFileAtomic(FSettings.TokenFile(), TokenLine(FToken, Open));
    } catch (const std::exception& e) {
        // The kiosk serves cards all the same; the phone's page says the code is old.
        WriteJournal(std::string("Phones: ") + e.what());
    }
}

void TPhone::Wipe()
{
    if (!On())
        return;
    // The spool is emptied even when the drive root could not be removed.
    if (!RemoveTree(Bare(FSettings.Drive())))
        WriteJournal("Phones: cannot remove the phone's photos in " + FSettings.Drive());
    EmptyFolder(FSettings.Spool());
}

bool TPhone::IsPhoneRoot(const std::string& Root) const
{
    return On() && !Root.empty() && NativePath(Root) == FSettings.Drive();
}

std::string TPhone::Url() const { return "http://" + FAddress + ":" + std::to_string(FSettings.Port) + "/" + FToken; }

std::vector<std::string> TPhone::Lines() const
{
    // A copy, so repeated calls do not pile lines onto FHint. At most five come back: three of
    // hint, the Wi-Fi name and the address.
    std::vector<std::string> lines = FHint;
    if (!FSettings.WiFi.empty())
        lines.push_back("Wi-Fi: " + FSettings.WiFi);
    // The token is for the camera, not for typing: the text shows where the page is served.
    lines.push_back(FAddress + ":" + std::to_string(FSettings.Port));
    return lines;
}
