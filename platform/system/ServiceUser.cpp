#include "platform/system/ServiceUser.h"

#include "platform/system/CommandLine.h"

#include <cerrno>
#include <fstream>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the package names: the unit's user and its environment file.
constexpr const char* UserName = "kiosk";
constexpr const char* EnvironmentFile = "/etc/default/photo-kiosk";

// The last LANG= line of the environment file, without quotes.
std::string LangOf(const char* file)
{
    std::ifstream in(file);
    std::string lang;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("LANG=", 0) != 0)
            continue;
        lang = line.substr(5);
        if (lang.size() >= 2 && (lang.front() == '"' || lang.front() == '\'') && lang.back() == lang.front())
            lang = lang.substr(1, lang.size() - 2);
    }
    return lang;
}

std::string ThisProgram()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

} // namespace

std::optional<TServiceUser> ServiceUser()
{
    if (::geteuid() != 0 || !::getpwnam(UserName))
        return std::nullopt;
    return TServiceUser{UserName, LangOf(EnvironmentFile)};
}

int RunAsServiceUser(const TServiceUser& User, const std::vector<std::string>& Arguments)
{
    const std::string program = ThisProgram();
    std::vector<std::string> words = {"/usr/sbin/runuser", "-u", User.Name, "--", "env", "-i", "PATH=/usr/bin:/bin"};
    if (!User.Lang.empty())
        words.push_back("LANG=" + User.Lang);
    words.push_back(program);
    words.insert(words.end(), Arguments.begin(), Arguments.end());
    return RunAndWait(words);
}
