// The kiosk program: start-up in its fixed order, then the message loop.
#include "core/Orvanta.h"
#include "core/Parametry.h"
#include "core/ScreenSettings.h"
#include "media/Disk.h"
#include "order/Korzina.h"
#include "platform/Application.h"
#include "platform/Paths.h"
#include "platform/Regional.h"
#include "screens/CreateForms.h"

#include <exception>

namespace {

// A screen setting the kiosk cannot read is shown to the operator, and the automatic fit
// kept: customers are served just as well without it.
void FitScreen()
{
    try {
        Application->SetScreenScale(ReadScreenScale());
    } catch (const std::exception& e) {
        Application->ShowException(e.what());
    }
}

void StartKiosk()
{
    Parametry = new TParametry();
    FitScreen();
    Korzina = new TKorzina();
    Disk = new TDisk();
    Orvanta = new TOrvanta();
    // A kill or power cut during a save leaves temporary files in the order folders.
    Korzina->SweepTemporaries(GetCurrentDir() + TOrvanta::ReadParam("Korzina", "Dir", false));
    CreateForms();
    Application->Run();
}

} // namespace

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    LoadRegionalSettings();
    try {
        StartKiosk();
    } catch (const std::exception& e) {
        Application->ShowException(e.what());
    } catch (...) {
        Application->ShowException("");
    }
    // The objects live until the process ends; nothing is saved at exit.
    return 0;
}
