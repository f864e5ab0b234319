// The kiosk program: start-up in its fixed order, then the message loop. Started as
// `kiosk --check [FOLDER]` it only checks the kiosk folder (default: the current directory).
#include "core/Check.h"
#include "app/Orvanta.h"
#include "core/Parametry.h"
#include "core/ScreenSettings.h"
#include "media/Disk.h"
#include "order/Korzina.h"
#include "platform/Application.h"
#include "platform/Journal.h"
#include "platform/Paths.h"
#include "platform/Regional.h"
#include "screens/CreateForms.h"

#include <exception>
#include <iostream>
#include <string_view>

namespace {

// The operator learns at start what would go wrong later; the kiosk starts all the same.
void WarnOfProblems()
{
    for (const std::string& problem : CheckKiosk(ExeFolder() + "Config.ini"))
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
    Korzina->SweepTemporaries(GetCurrentDir() + TOrvanta::ReadParam("Korzina", "Dir", false));
    CreateForms();
    Application->Run();
}

// Checks the kiosk folder as the kiosk would run from it: 0 when nothing is wrong, 1 when
// something is, 2 when the command line is wrong.
int CheckFolder(int argc, char** argv)
{
    if (argc > 3) {
        std::cerr << "usage: kiosk --check [FOLDER]\n";
        return 2;
    }
    if (argc == 3 && !SetCurrentDir(argv[2])) {
        std::cerr << "kiosk: cannot enter the folder \"" << argv[2] << "\"\n";
        return 2;
    }
    LoadRegionalSettings();
    const std::string folder = GetCurrentDir();
    const std::vector<std::string> problems = CheckKiosk(folder + "/Config.ini");
    for (const std::string& problem : problems)
        std::cout << problem << '\n';
    std::cout << "kiosk: " << folder << ": "
              << (problems.empty() ? "no problems" : std::to_string(problems.size()) + " problem(s)") << " ("
              << RegionalSettingsText() << ")\n";
    return problems.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string_view(argv[1]) == "--check")
        return CheckFolder(argc, argv);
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
