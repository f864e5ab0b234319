#pragma once
// The user the terminal's service runs the kiosk as, and the locale it gives it: a check run
// by root after an edit judges the folder as the kiosk will meet it, not as root would.
#include <optional>
#include <string>
#include <vector>

struct TServiceUser {
    std::string Name; // the system user "kiosk"
    std::string Lang; // LANG from the service's environment file, empty when it names none
};

// The service's user when this process runs as root on a terminal that has one.
std::optional<TServiceUser> ServiceUser();
// Runs this same program with Arguments as that user, with only PATH and the service's LANG
// in its environment, and waits; the program's exit status, -1 when it could not run.
int RunAsServiceUser(const TServiceUser& User, const std::vector<std::string>& Arguments);
