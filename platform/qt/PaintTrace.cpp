#include "platform/PaintTrace.h"

#include "platform/qt/Kiosk.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <ctime>

void TracePainted(const char* What)
{
    static const bool on = std::getenv("KIOSK_TRACE_PAINT") != nullptr;
    QWidget* window = kiosk::Window();
    if (!on || !window || !window->isVisible())
        return;
    // Whatever is still waiting to be drawn is drawn and sent now; the round trip makes sure
    // the display server has it before the time is taken.
    window->repaint();
    QGuiApplication::sync();
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "kiosk-painted: %s %lld\n", What, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stderr);
}
