#pragma once
// The application: the one kiosk window that holds the forms, the message loop, and the one
// dispatcher through which every event handler runs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TForm;

class TApplication {
public:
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
    // Screen tests set this: shown messages go here instead of into a modal box.
    std::function<void(const std::string&)> MessageHook;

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

private:
    void Init(int& argc, char** argv);

    struct Impl;
    std::unique_ptr<Impl> d;
    bool FTerminated = false;
};

// The one application of the program.
extern TApplication* Application;
