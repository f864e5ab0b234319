#pragma once
// The controller: hands the settings to the media catalogue and the basket, polls the
// media, switches the screens by name, and offers the screens their small services.
#include "core/ReadParam.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TPhone;
class TIdleWarning;
class TTimer;

class TOrvanta {
public:
    // Hands [Disk] and [Orvanta] settings to TDisk and TKorzina and starts the poll timer.
    TOrvanta();
    ~TOrvanta();
    TOrvanta(const TOrvanta&) = delete;
    TOrvanta& operator=(const TOrvanta&) = delete;

    // The value of [Section][Key] through the one shared lookup cursor of the store.
    static std::string ReadParam(const std::string& Section, const std::string& Key, bool StopAtEnd)
    {
        return ::ReadParam(Section, Key, StopAtEnd);
    }

    // One poll step: notices a medium coming or going and switches the screens.
    void PollTimer();
    // Switches to the screen of that name; a name that is not a screen does nothing.
    // "Main" keeps a loaded page, "Edit" opens the current photo as a new basket line,
    // "EditKorzina" the review's current line (nothing without one), "Start" and "End" hide
    // the other screens, "Zakaz" shows the review over the browser.
    void ShowScreen(const std::string& Name);
    // Makes Index the current photo and returns its path, "" past the last photo.
    std::string PhotoFile(std::int32_t Index);
    // Makes Index the current photo, as PhotoFile does, without wanting its path.
    void SelectPhoto(std::int32_t Index) { PhotoFile(Index); }
    // Puts the current photo into the basket; returns the path for its copy.
    std::string AddToBasket(std::int32_t Count, const std::string& Format);
    // The same, with StoreCopy writing the copy at its path before the basket line is saved.
    std::string AddToBasket(std::int32_t Count, const std::string& Format,
                            const std::function<void(const std::string& Path)>& StoreCopy);
    // Ends the customer's visit on whatever screen it is: the start page comes back, the
    // medium still in is ignored until it leaves, the order folder stays as it is and the
    // visit's pictures are freed. One journal line names the client number and Reason.
    // Nothing happens while no visit is under way.
    void EndVisit(const std::string& Reason);
    // A touch anywhere: while the idle watch runs it starts the idle time afresh, and takes
    // the warning away with the screen under it as it was.
    void Touched();
    // The idle time has passed: the warning and its countdown, or the end without one.
    void IdleTimer();
    // One second of the warning's countdown; the last ends the visit.
    void CountdownTimer();

    // The basket total for display.
    float BasketTotal();
    // True when the copy of Photo goes to the order folder as a JPEG: a HEIF photo while
    // [Orvanta] HeifToJpeg is "Yes", for printing workflows that read JPEG only.
    bool CopiesAsJpeg(const std::string& Photo) const;
    // The name the basket gives the copy of Photo.
    std::string ItemPhoto(const std::string& Photo) const;

    // Photos from phones ([Phone]); off when the settings say so or do not convert.
    TPhone* Phone = nullptr;
    TTimer* FTimer = nullptr;
    // The idle watch ([Orvanta] IdleTime, IdleWarn in seconds): runs from a medium's arrival
    // until the visit ends or the start page comes back; never with IdleTime 0.
    std::int32_t IdleTime = 0;
    std::int32_t IdleWarn = 20;
    TTimer* FIdleTimer = nullptr;
    TTimer* FCountdownTimer = nullptr;
    std::int32_t SecondsLeft = 0;
    std::unique_ptr<TIdleWarning> Warning;
    std::string CurrentScreen;
    std::int32_t CurrentPhoto = 0;
    bool HeifToJpeg = false;
    // Polls the end screen of a phone's visit stays up after the phone's photos are wiped.
    int PhoneEndHold = 0;

private:
    // Reads the idle settings and makes the idle watch's timers.
    void StartIdleClock();
    void StartIdleWatch();
    void StopIdleWatch();
    // Drops the pictures the visit's screens decoded: thumbnails, the editor's photo.
    void FreeVisitPictures();
    // The journal's reason for an idle end: how long the screen was left untouched.
    std::string UntouchedFor() const;
    // The start page offers a new phone visit; a visit in progress takes no phone.
    void OfferPhone();
    void WithholdPhone();
    // A phone's visit ends: its photos go from the spool and the phone's drive root.
    void WipePhoneVisit();

    // From a medium's arrival until the start page comes back.
    bool InVisit = false;
    bool IdleWatch = false;
};

// The one controller of the program.
extern TOrvanta* Orvanta;
