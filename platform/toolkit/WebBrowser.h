#pragma once
// An embedded web view showing local pages. It takes no input of its own.
#include "platform/toolkit/Controls.h"

#include <string>

class TWebBrowser : public TControl {
public:
    // A view at (0, 0) on Parent.
    explicit TWebBrowser(TWinControl* Parent);
    ~TWebBrowser() override;
    // Loads and shows the page at a kiosk path (absolute), replacing the one shown before.
    // While paused, the page asked for last is loaded when the view resumes.
    void Navigate(const std::string& Path);
    // The page last asked for, as a native path.
    const std::string& LocationPath() const { return FLocation; }

    // A paused view draws nothing and runs no page script, so a covered page costs nothing.
    void Pause();
    // Shows the page last asked for again, its animations going on from where they are.
    void Resume();
    bool Paused() const { return FPaused; }

protected:
    // The page is zoomed by the screen's scale, so its text and pictures are drawn sharp.
    void PlaceWidget() override;

private:
    std::string FLocation;
    std::string FLoaded; // the page the view holds; differs from FLocation only while paused
    bool FPaused = false;
};
