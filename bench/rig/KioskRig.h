#pragma once
// The real kiosk for the benchmarks, where the customer waits: the kiosk executable in a
// folder laid out as the demo's, on its own Xvfb screen, with an exFAT card image for its
// drive root, driven by real presses (xdotool). The kiosk runs with KIOSK_TRACE_PAINT, so it
// announces on stderr each press with the display server's time of it, and each finished
// screen once it has been painted to the display: a press is timed from the server's press
// to that paint (both on the monotonic clock; from just before xdotool starts when the kiosk
// announces no press). Pinned, the kiosk runs under taskset on cores 0 and 1.
#include <QImage>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

class CardImage;
class Process;
class VirtualScreen;

class KioskRig {
public:
    struct CardFile {
        std::string Source; // a file of the photo set
        std::string OnCard; // its path on the card, "/" between folders
    };
    struct Setup {
        std::string Card;   // a card image made by MakeCard
        std::vector<std::pair<std::string, std::string>> Config; // "[Main][FotoSize]" and its value
        bool Pinned = false;
    };

    // The benchmarks' folder in the build tree (card images are kept there between runs).
    static std::string DataFolder();
    // The card image name.img in the data folder holding the files in this order, made
    // again only when the list or a file's size changed; "" when it could not be made.
    static std::string MakeCard(const std::string& name, const std::vector<CardFile>& files, long long bytes);
    // The command under taskset on cores 0 and 1 when pinned.
    static std::vector<std::string> OnCores(std::vector<std::string> command, bool pinned);

    explicit KioskRig(const Setup& setup);
    ~KioskRig();
    KioskRig(const KioskRig&) = delete;
    KioskRig& operator=(const KioskRig&) = delete;

    // Screen, kiosk, the start page, the card in, the client number keyed: true once the
    // first page of the browser has painted. Why() says what failed.
    bool Start();
    const std::string& Why() const { return why_; }

    // The client number keyed and entered on the client screen: true once the first page of
    // the browser has painted.
    bool ClientNumber(const std::string& number);
    // A press at a design position (the 1024 x 768 screen is the design's): milliseconds
    // until the kiosk announced What painted, or -1 when it did not within the limit.
    double Press(int x, int y, const std::string& what, std::chrono::milliseconds limit = std::chrono::seconds(60));
    // A press not timed; the kiosk is given a moment for it.
    void Click(int x, int y);
    // Waits for the kiosk to announce What (after the announcements seen so far).
    bool WaitFor(const std::string& what, std::chrono::milliseconds limit);
    // Of the last announcement waited for: milliseconds of the final paint (from the end of
    // the screen's own work to the display having it).
    double LastPaint() const;
    // Of the last press: milliseconds from xdotool's start to the display server's press,
    // and from that press to the kiosk having it (not part of the figure, and part of it).
    double LastXdotool() const { return xdotool_; }
    double LastDelivery() const { return delivery_; }
    QImage Shot() const;

    // The card's mount folder and the photos the kiosk lists there, in its order.
    std::string Mount() const;
    std::vector<std::string> Catalogue() const;
    bool CardOut();
    bool CardIn();
    pid_t Pid() const;
    bool Running() const;

private:
    bool Configure();
    void ReadAnnouncements();

    Setup setup_;
    std::string work_, kiosk_, why_;
    std::unique_ptr<VirtualScreen> screen_;
    std::unique_ptr<Process> process_;
    std::unique_ptr<CardImage> card_;
    std::size_t logRead_ = 0;
    std::string pending_;
    struct Announcement {
        std::string What;
        long long Painted = 0, Ready = 0; // ns
    };
    std::vector<Announcement> seen_;
    struct PressSeen {
        long long Press = 0, Received = 0; // ns
    };
    std::vector<PressSeen> presses_;
    double xdotool_ = 0, delivery_ = 0;
    std::size_t used_ = 0;                               // announcements already waited for
};
