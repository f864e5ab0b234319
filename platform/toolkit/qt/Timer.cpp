#include "platform/toolkit/Timer.h"

#include "platform/toolkit/Application.h"
#include "platform/toolkit/qt/Kiosk.h"

#include <QTimer>

struct TTimer::Impl {
    QTimer Timer;
};

TTimer::TTimer() : d(std::make_unique<Impl>())
{
    // A handful of timers: keep their phase exact rather than let the loop batch them.
    d->Timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&d->Timer, &QTimer::timeout, [this] {
        // A tick that arrives inside a handler (from a nested loop) waits for the next one.
        if (!kiosk::InHandler())
            Tick();
    });
    Update();
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(std::int32_t Value)
{
    if (Value == FInterval)
        return;
    FInterval = Value;
    Update();
}

void TTimer::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    Update();
}

bool TTimer::Running() const { return FEnabled && FInterval > 0; }

int TTimer::RemainingTime() const { return d->Timer.isActive() ? d->Timer.remainingTime() : -1; }

void TTimer::Tick()
{
    if (FInTick)
        return;
    FInTick = true;
    Application->Dispatch(OnTimer);
    FInTick = false;
}

// Starting a running QTimer restarts it, which is what a changed interval wants.
void TTimer::Update()
{
    if (Running())
        d->Timer.start(FInterval);
    else
        d->Timer.stop();
}
