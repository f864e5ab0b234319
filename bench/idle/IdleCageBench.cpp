// What an idle kiosk costs in the terminal's session: cage on its x11 backend drawing into an
// Xvfb window, the kiosk run by an unprivileged user, the whole session measured (cage, the
// kiosk and its web engine processes; the Xvfb server stands for the terminal's screen and is
// left out). Two kiosk folders: the demo's static start page and its animated one. The last line:
//   idle-cage: start S %, covered C %, browser B %, editor E %
// with covered the whole session at the browser over the animated start page. Beside it, six
// cards in a row: the seconds from a card in to the client number board and from the card out
// to the start page, from the change (the kiosk looks every 3 s) and from the look that saw it.
#include "IdleKiosk.h"

using namespace idle;

int main()
{
    if (::geteuid() != 0)
        Fail("runs the kiosk as another user: run as root");
    char pattern[] = "/tmp/kiosk-bench-idle-cage-XXXXXX";
    if (!::mkdtemp(pattern))
        Fail("cannot make a work folder");
    const fs::path work = pattern;
    fs::permissions(work, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    const fs::path staticFolder = LayOut(work, "static", "\\pages\\start2.html\r\n");
    const fs::path animatedFolder = LayOut(work, "animated", "\\pages\\start1.html\r\n");

    VirtualScreen screen((work / "xvfb.log").string());
    if (screen.Display().empty())
        Fail("Xvfb did not start");

    Figure start, browser, editor, animated, covered;
    Kiosk::CardTimes cards;
    {
        Kiosk kiosk(screen, staticFolder, true);
        kiosk.WaitForStartPage();
        Kiosk::Settle(); // the first media poll makes the start screen current
        Report("session: start page, static", start = Measure(kiosk.Pid()));
        cards = kiosk.TimeCards(6);
        kiosk.UpToBrowser();
        Report("session: photo browser", browser = Measure(kiosk.Pid()));
        kiosk.Click(10 + 90, 70); // the first thumbnail
        kiosk.WaitForPicture("tabcount.bmp", 688, 0);
        Kiosk::Settle();
        Report("session: photo editor", editor = Measure(kiosk.Pid()));
        if (!kiosk.Alive())
            Fail("the kiosk ended during the visit");
    }
    {
        Kiosk kiosk(screen, animatedFolder, true);
        kiosk.WaitForStartPage();
        Kiosk::Settle();
        Report("session: start page, animated", animated = Measure(kiosk.Pid()));
        kiosk.UpToBrowser();
        Report("session: browser over animated start", covered = Measure(kiosk.Pid()));
    }
    fs::remove_all(work);

    const auto seconds = [](std::vector<double> t) {
        if (t.empty())
            return std::string("not seen");
        std::sort(t.begin(), t.end());
        char text[64];
        std::snprintf(text, sizeof text, "median %.2f s, %.2f to %.2f", t[t.size() / 2], t.front(), t.back());
        return std::string(text);
    };
    std::printf("idle-cage-more: animated start %.2f %%\n", animated.Total);
    std::printf("idle-cage-cards: 6 cards in the session; card in to client number %s (%s after the poll that saw it), "
                "card out to start page %s (%s after the poll)\n",
                seconds(cards.In).c_str(), seconds(cards.InAfterPoll).c_str(), seconds(cards.Out).c_str(),
                seconds(cards.OutAfterPoll).c_str());
    std::printf("idle-cage: start %.2f %%, covered %.2f %%, browser %.2f %%, editor %.2f %%\n", start.Total,
                covered.Total, browser.Total, editor.Total);
    return 0;
}
