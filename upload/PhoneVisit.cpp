/*
 * Keeps one phone's visit in step with the token the kiosk offers and decides what that phone may
 * do. Follow comes before the other calls of a request, as State and Gate judge by the token it
 * has read. A photo goes through Admit, which reserves its place, and later Settle, which keeps or
 * returns it. Send then renames the whole spool folder to the drive root, and Withdraw renames it
 * away again.
 */
#include "upload/PhoneVisit.h"

#include "platform/files/PhoneFiles.h"

#include <fstream>
#include <iostream>
#include <iterator>

namespace {

std::string ReadLine(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    return line;
}

// The drive root without its separator: the name a rename gives the spool folder.
std::string Bare(std::string folder)
{
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

const char* RefusalCode(TRefusal r)
{
    // Indexed by the value of TRefusal, as is the table of statuses below, so all three lists must
    // keep one order: Size is 4, which gives "size" and 413.
    static const char* const codes[] = {"ok",    "old",  "busy", "length", "size",  "count",
                                        "total", "disk", "type", "failed", "empty", "wait"};
    return codes[static_cast<int>(r)];
}

int RefusalStatus(TRefusal r)
{
    static const int statuses[] = {200, 410, 409, 411, 413, 403, 403, 507, 415, 500, 400, 409};
    return statuses[static_cast<int>(r)];
}

TPhoneVisit::TPhoneVisit(const TPhoneSettings& Settings, const TUploadLimits& Limits)
    : FSettings(Settings), FLimits(Limits)
{
}

void TPhoneVisit::Follow()
{
    std::string token;
    bool open = false;
    // A line that does not parse counts as no token, which ends the visit just as a new token
    // does.
    if (!ParseTokenLine(ReadLine(FSettings.TokenFile()), token, open))
        token.clear();
    if (token != Token)
        Begin(token);
    KioskOpen = open && !token.empty();
}

void TPhoneVisit::Begin(const std::string& NewToken)
{
    // With an empty token the path would be the whole spool folder, hence the check.
    if (!Token.empty())
        RemoveTree(FSettings.Spool() + Token);
    Token = NewToken;
    Phone.clear();
    Admitted = Received = Pending = 0;
    Bytes = 0;
    Sent = false;
}

std::string TPhoneVisit::State(const std::string& token, const std::string& phone) const
{
    // When the kiosk offers no token, Token is empty too, and an empty one from the caller would
    // match it.
    if (token.empty() || token != Token)
        return "old";
    // Asked before the busy test, so the phone that sent still sees "sent" when the kiosk no
    // longer holds the visit open.
    if (Sent && phone == Phone)
        return "sent";
    if (!KioskOpen || Sent || (!Phone.empty() && phone != Phone))
        return "busy";
    return "open";
}

TRefusal TPhoneVisit::Gate(const std::string& token, const std::string& phone) const
{
    const std::string state = State(token, phone);
    if (state == "old")
        return TRefusal::Old;
    if (state != "open" || phone.empty())
        return TRefusal::Busy;
    return TRefusal::None;
}

TRefusal TPhoneVisit::Admit(const std::string& token, const std::string& phone, std::int64_t length, int& index)
{
    // Nothing changes until every check has passed, so a refusal leaves the visit as it was, still
    // unbound if this was the first photo.
    if (TRefusal r = Gate(token, phone); r != TRefusal::None)
        return r;
    if (length < 0)
        return TRefusal::Length;
    if (length > FLimits.PhotoBytes)
        return TRefusal::Size;
    if (Admitted >= FLimits.Photos)
        return TRefusal::Count;
    if (Bytes + length > FLimits.VisitBytes)
        return TRefusal::Total;
    const std::int64_t free = FreeDiskBytes(FSettings.Spool());
    // With the default limits a photo of 50 MiB needs 2 GiB and 50 MiB free.
    if (free < 0 || free - length < FLimits.FreeBytes)
        return TRefusal::Disk;
    Phone = phone;
    index = ++Admitted;
    ++Pending;
    Bytes += length;
    return TRefusal::None;
}

std::string TPhoneVisit::SpoolFolder()
{
    const std::string folder = FSettings.Spool() + Token + "/";
    return MakeSharedFolder(FSettings.Spool()) && MakeSharedFolder(folder) ? folder : std::string();
}

void TPhoneVisit::Settle(std::int64_t length, bool stored)
{
    --Pending;
    if (stored) {
        ++Received;
        return;
    }
    // A photo given up frees its place and its bytes for another.
    --Admitted;
    Bytes -= length;
}

TRefusal TPhoneVisit::Send(const std::string& token, const std::string& phone)
{
    if (TRefusal r = Gate(token, phone); r != TRefusal::None)
        return r;
    if (phone != Phone || Received == 0)
        return TRefusal::Empty;
    // A photo still coming is being written in the very folder the rename would move.
    if (Pending > 0)
        return TRefusal::Wait;
    if (!RenameFolder(FSettings.Spool() + Token, Bare(FSettings.Drive())))
        return TRefusal::Failed;
    Sent = true;
    return TRefusal::None;
}

TRefusal TPhoneVisit::Withdraw(const std::string& token, const std::string& phone)
{
    // Gate would answer Busy for a visit already sent, so only the token is checked through State.
    if (State(token, phone) == "old")
        return TRefusal::Old;
    if (!Sent || phone != Phone)
        return TRefusal::Busy;
    // Renamed away first, so the kiosk sees the medium go at once rather than file by file.
    const std::string gone = FSettings.Spool() + ".withdrawn-" + Token;
    if (!RenameFolder(Bare(FSettings.Drive()), gone))
        return TRefusal::Failed;
    RemoveTree(gone);
    return TRefusal::None;
}
