#pragma once
// A safety net for a test that opens a modal box: whatever the test does, five seconds after
// the guard is made any modal box still open is closed, so none is left waiting for a press
// that never comes.
#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

class ModalGuard {
public:
    ModalGuard()
    {
        QTimer::singleShot(5000, &TimerOwner, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
    }

private:
    QObject TimerOwner; // the timer goes with the guard
};
