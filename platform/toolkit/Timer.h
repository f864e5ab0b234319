#pragma once
// A message-loop timer. Interval 0 never fires; enabling an enabled timer does not restart
// it; changing the interval restarts a running one; ticks run on the UI thread through the
// application's dispatcher and never overlap a handler.
#include "platform/toolkit/Controls.h"

#include <cstdint>
#include <memory>

class TTimer {
public:
    // Enabled, 1000 ms, no handler.
    TTimer();
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    // Milliseconds between ticks.
    std::int32_t Interval() const { return FInterval; }
    // Milliseconds; 0 or less never fires.
    void SetInterval(std::int32_t Value);
    // Enabling an enabled timer leaves it running as it was.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // True while the timer would fire: enabled with an interval above 0.
    bool Running() const;
    // Milliseconds until the next tick; -1 while it does not run.
    int RemainingTime() const;

    // Runs OnTimer through the dispatcher, exactly as a tick does (tests tick timers so).
    void Tick();

    TNotifyEvent OnTimer;

private:
    void Update();

    struct Impl;
    std::unique_ptr<Impl> d;
    std::int32_t FInterval = 1000;
    bool FEnabled = true;
    bool FInTick = false;
};
