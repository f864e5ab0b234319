// The kiosk program: start-up in its fixed order, then the message loop. Started as
// `kiosk --check [FOLDER]` it only checks the kiosk folder (default: the current directory);
// as `kiosk --edit [FOLDER]` it lets the shop edit Config.ini, then checks; as
// `kiosk --setting SECTION KEY [FOLDER]` it only prints one setting as the kiosk reads it.
#include "app/CheckCommand.h"
#include "app/Orvanta.h"
#include "core/Check.h"
#include "core/Parametry.h"
#include "core/ReadParam.h"
#include "core/ScreenSettings.h"
#include "media/Disk.h"
#include "order/Korzina.h"
#include "platform/toolkit/Application.h"
#include "platform/system/Journal.h"
#include "platform/files/Paths.h"
#include "platform/text/Regional.h"
#include "screens/CreateForms.h"

#include <exception>
#include <iostream>
#include <string_view>

namespace {

// The operator learns at start what would go wrong later; the kiosk starts all the same. The
// screen is judged by the window itself, at the size it is given.
void WarnOfProblems()
{
    for (const std::string& problem : CheckKiosk(ExeFolder() + "Config.ini", {}))
        WriteJournal("warning: " + problem);
}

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
    WarnOfProblems();
    FitScreen();
    Korzina = new TKorzina();
    Disk = new TDisk();
    Orvanta = new TOrvanta();
    // A kill or power cut during a save leaves temporary files in the order folders.
    Korzina->SweepTemporaries(OrderRoot());
    CreateForms();
    Application->Run();
}

// Prints [SECTION][KEY] of FOLDER's Config.ini (default: the one the kiosk reads, beside its
// executable) through the kiosk's own store, so that the programs around the kiosk (the mount
// helper) read a setting exactly as the kiosk does: cut, trimmed, decoded. 0 when the file
// was read, 1 when not, 2 when the command line is wrong.
int PrintSetting(int argc, char** argv)
{
    if (argc < 4 || argc > 5) {
        std::cerr << "usage: kiosk --setting SECTION KEY [FOLDER]\n";
        return 2;
    }
    const std::string config = (argc == 5 ? std::string(argv[4]) + "/" : ExeFolder()) + "Config.ini";
    try {
        Parametry = new TParametry(config);
        std::cout << ReadParam(argv[2], argv[3], false) << '\n';
    } catch (const std::exception& e) {
        std::cerr << "kiosk: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string_view(argv[1]) == "--check")
        return CheckCommand(argc, argv);
    if (argc > 1 && std::string_view(argv[1]) == "--edit")
        return EditCommand(argc, argv);
    if (argc > 1 && std::string_view(argv[1]) == "--setting")
        return PrintSetting(argc, argv);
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
