#include "platform/toolkit/PaintTrace.h"

#include "platform/toolkit/qt/Kiosk.h"

#include <QGuiApplication>
#include <QMouseEvent>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

bool On()
{
    static const bool on = std::getenv("KIOSK_TRACE_PAINT") != nullptr;
    return on;
}

long long Now()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Sees each press once, as it reaches the window, with the server's own time of it.
class PressTrace : public QObject {
protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && target->isWindowType()) {
            std::fprintf(stderr, "kiosk-pressed: %llu %lld\n",
                         static_cast<unsigned long long>(static_cast<QMouseEvent*>(event)->timestamp()), Now());
            std::fflush(stderr);
        }
        return false;
    }
};

} // namespace

void TracePresses()
{
    if (On() && qApp)
        qApp->installEventFilter(new PressTrace);
}

void TracePainted(const char* What)
{
    QWidget* window = kiosk::Window();
    if (!On() || !window || !window->isVisible())
        return;
    const long long ready = Now();
    // Whatever is still waiting to be drawn is drawn and sent now; the round trip makes sure
    // the display server has it before the time is taken.
    window->repaint();
    QGuiApplication::sync();
    std::fprintf(stderr, "kiosk-painted: %s %lld %lld\n", What, Now(), ready);
    std::fflush(stderr);
}
