#pragma once
// The application: the one kiosk window that holds the forms, the message loop, and the one
// dispatcher through which every event handler runs.
#include "platform/toolkit/Controls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TForm;

// How the design-size kiosk is fitted to its screen.
struct TScreenScale {
    enum class TMode {
        Auto,  // the largest factor that fits the screen, centred, bars in the leftover
        Fixed, // Factor, centred; one too large for the screen is lowered to the largest fit
        Off    // design pixels are screen pixels; the forms fill the window
    };
    TMode Mode = TMode::Auto;
    double Factor = 1.0;
    TColor Bars = clBlack;
};

// The largest factor at which the design area fits a screen of that size.
double LargestFit(int Width, int Height);
// The factor a fixed Factor is drawn at on that screen: itself, or the largest fit if smaller,
// so that no control is cut off.
double FittedFactor(double Factor, int Width, int Height);
// What the operator is told when a fixed Factor is lowered on that screen.
std::string ScaleCapText(double Factor, int Width, int Height);

class TApplication {
public:
    // The screen the forms are laid out for; every coordinate the screens use is in it.
    static constexpr int DesignWidth = 1024;
    static constexpr int DesignHeight = 768;

    // Starts the toolkit and builds the kiosk window (not yet shown). Exactly one exists.
    TApplication();
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Shows the kiosk window and the main form, then runs the message loop until Terminate.
    void Run();
    // Ends the message loop when it next runs; the current handler finishes first.
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // Forgets a Terminate that no message loop has acted on yet (tests).
    void CancelTerminate() { FTerminated = false; }
    // Runs the events that are waiting, then returns.
    void ProcessMessages();

    // Runs Handler; any error it raises is shown in the message box and written to stderr.
    void Dispatch(std::function<void()> Handler);
    // Writes Message to stderr and shows it in a modal box over the kiosk window; while
    // another box is open the message goes to stderr only.
    void ShowException(const std::string& Message);
    // The same for a file error during an outage of the order root or a medium (see
    // BoundedFiles.h): told once per outage, the later ones dropped, and the box closes by
    // itself once every root answers again.
    void ShowOutage(const std::string& Message, std::uint64_t Outage);
    // Screen tests set this: shown messages go here instead of into a modal box.
    std::function<void(const std::string&)> MessageHook;

    // Runs at every press in the kiosk's windows, before any control takes it (the screens'
    // idle watch: a touch counts wherever it lands).
    TNotifyEvent OnTouch;

    // The first form created.
    TForm* MainForm() const;
    // The topmost visible form, or nullptr.
    TForm* ActiveForm() const;
    // The forms from the bottom of the stack to its top.
    std::vector<TForm*> Forms() const;

    // Shows the borderless, stay-on-top kiosk window over the whole screen.
    void ShowWindow();
    // Gives the kiosk window another size (tests); the forms follow it.
    void ResizeWindow(int Width, int Height);
    // Fits the kiosk to the window anew by these rules; every control follows.
    void SetScreenScale(const TScreenScale& Value);
    // The rules in force (automatic, black bars until set).
    const TScreenScale& ScreenScale() const;

private:
    void ShowException(const std::string& Message, const std::function<bool()>& Over);
    void Init(int& argc, char** argv);

    struct Impl;
    std::unique_ptr<Impl> d;
    bool FTerminated = false;
};

// The one application of the program.
extern TApplication* Application;
