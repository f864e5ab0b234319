// The phone upload service: `kiosk-upload [FOLDER]` serves the phone page and takes photos
// for the kiosk whose folder is FOLDER (default: the current directory), as its [Phone]
// settings say, until it is told to stop.
#include "core/Parametry.h"
#include "core/PhoneSettings.h"
#include "platform/files/Paths.h"
#include "platform/files/PhoneFiles.h"
#include "upload/UploadService.h"

#include <csignal>
#include <exception>
#include <iostream>

namespace {

// Signals are taken by this thread alone: the server's thread, started after, inherits the mask.
sigset_t StopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return set;
}

// The address to listen on: the advertised one when it is a number, else every address.
THttpLimits Limits(const TPhoneSettings& s)
{
    THttpLimits limits;
    const bool numeric = !s.Address.empty() && s.Address.find_first_not_of("0123456789.") == std::string::npos;
    limits.Address = numeric ? s.Address : std::string();
    limits.Port = s.Port;
    limits.IdleSeconds = s.IdleSeconds;
    return limits;
}

int Serve()
{
    Parametry = new TParametry(GetCurrentDir() + "/Config.ini");
    const TPhoneSettings settings = ReadPhoneSettings();
    if (!settings.On) {
        UploadJournal("photos from phones are off in Config.ini ([Phone][On] is not Yes)");
        return 0;
    }
    if (!MakeSharedFolder(settings.Folder) || !MakeSharedFolder(settings.Spool())) {
        UploadJournal("cannot make the phone folder " + settings.Folder);
        return 1;
    }
    // Uploads left by a service that stopped never reach a kiosk.
    EmptyFolder(settings.Spool());
    const sigset_t signals = StopSignals();
    TUploadService service(settings, TUploadLimits(), TPhonePage::FromSettings());
    THttpServer server(service, Limits(settings));
    UploadJournal("serving phones on port " + std::to_string(settings.Port) + ", folder " + settings.Folder);
    int signal = 0;
    sigwait(&signals, &signal);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::cerr << "usage: kiosk-upload [FOLDER]\n";
        return 2;
    }
    if (argc == 2 && !SetCurrentDir(argv[1])) {
        std::cerr << "kiosk-upload: cannot enter the folder \"" << argv[1] << "\"\n";
        return 2;
    }
    try {
        return Serve();
    } catch (const std::exception& e) {
        UploadJournal(e.what());
        return 1;
    }
}
