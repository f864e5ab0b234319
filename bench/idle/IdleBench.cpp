// What an idle kiosk costs on the Xvfb screen itself, at each resting screen of a visit. Two
// kiosk folders: one with the demo's static start page, one with its animated one. The last line:
//   idle: start S %, covered C %, browser B %, editor E %
// with covered the whole cost of the browser over the animated start page (a covered page is
// paused, so it is the browser's own cost when nothing leaks from the page beneath).
#include "IdleKiosk.h"

using namespace idle;

int main()
{
    char pattern[] = "/tmp/kiosk-bench-idle-XXXXXX";
    if (!::mkdtemp(pattern))
        Fail("cannot make a work folder");
    const fs::path work = pattern;
    const fs::path staticFolder = LayOut(work, "static", "\\pages\\start2.html\r\n");
    const fs::path animatedFolder = LayOut(work, "animated", "\\pages\\start1.html\r\n");

    VirtualScreen screen((work / "xvfb.log").string());
    if (screen.Display().empty())
        Fail("Xvfb did not start");

    Figure start, browser, editor, review, end, animated, covered;
    {
        Kiosk kiosk(screen, staticFolder);
        kiosk.WaitForStartPage();
        Kiosk::Settle(); // the first media poll makes the start screen current
        Report("start page, static", start = Measure(kiosk.Pid()));
        kiosk.UpToBrowser();
        Report("photo browser", browser = Measure(kiosk.Pid()));
        kiosk.Click(10 + 90, 70); // the first thumbnail
        kiosk.WaitForPicture("tabcount.bmp", 688, 0);
        Kiosk::Settle();
        Report("photo editor", editor = Measure(kiosk.Pid()));
        kiosk.Click(552, 692); // 10x15
        kiosk.EditorKey('2');
        kiosk.WaitForPicture("inalbum.png", 640, 648);
        kiosk.Click(740, 692); // into the basket
        kiosk.WaitForPicture("myalbum.png", 8, BrowserPanel + 32);
        kiosk.Click(120, BrowserPanel + 32 + 44); // the basket
        kiosk.WaitForPicture("finish.png", 192, ReviewPanel + 48);
        Kiosk::Settle();
        Report("order review", review = Measure(kiosk.Pid()));
        kiosk.Click(308, ReviewPanel + 48 + 40); // finish
        kiosk.WaitForPicture("tabsumm.png", 328, 464);
        Kiosk::Settle();
        Report("end screen", end = Measure(kiosk.Pid()));
        if (!kiosk.Alive())
            Fail("the kiosk ended during the visit");
    }
    {
        Kiosk kiosk(screen, animatedFolder);
        kiosk.WaitForStartPage();
        Kiosk::Settle();
        Report("start page, animated", animated = Measure(kiosk.Pid()));
        kiosk.UpToBrowser();
        Report("photo browser over animated start", covered = Measure(kiosk.Pid()));
    }
    fs::remove_all(work);

    std::printf("idle-more: review %.2f %%, end %.2f %%, animated start %.2f %%\n", review.Total, end.Total,
                animated.Total);
    std::printf("idle: start %.2f %%, covered %.2f %%, browser %.2f %%, editor %.2f %%\n", start.Total,
                covered.Total, browser.Total, editor.Total);
    return 0;
}
