#include "platform/PaintTrace.h"

#include "platform/qt/Kiosk.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

long long Now()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

} // namespace

void TracePainted(const char* What)
{
    static const bool on = std::getenv("KIOSK_TRACE_PAINT") != nullptr;
    QWidget* window = kiosk::Window();
    if (!on || !window || !window->isVisible())
        return;
    const long long ready = Now();
    // Whatever is still waiting to be drawn is drawn and sent now; the round trip makes sure
    // the display server has it before the time is taken.
    window->repaint();
    QGuiApplication::sync();
    std::fprintf(stderr, "kiosk-painted: %s %lld %lld\n", What, Now(), ready);
    std::fflush(stderr);
}
