// The kiosk program: start-up in its fixed order, then the message loop.
#include "core/Orvanta.h"
#include "core/Parametry.h"
#include "media/Disk.h"
#include "order/Korzina.h"
#include "platform/Application.h"
#include "platform/Regional.h"
#include "screens/Client.h"
#include "screens/Edit.h"
#include "screens/End.h"
#include "screens/Main.h"
#include "screens/Start.h"
#include "screens/Zakaz.h"

#include <exception>

namespace {

void StartKiosk()
{
    Parametry = new TParametry();
    Korzina = new TKorzina();
    Disk = new TDisk();
    Orvanta = new TOrvanta();
    // The first form is the main form; the AutoRun programs start inside it.
    Form3 = new TForm3();
    Form1 = new TForm1();
    Form2 = new TForm2();
    Form4 = new TForm4();
    Form5 = new TForm5();
    Form6 = new TForm6();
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
