#include "platform/system/CommandLine.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The program runs in a session of its own with default signal handling; a thread of its
// own reaps it, so the kiosk neither waits for it nor leaves it a zombie.
bool SpawnDetached(char* const* argv)
{
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0)
        return false;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    // glibc reports a failed exec here, from the child, before it returns.
    const int error = ::posix_spawnp(&child, argv[0], nullptr, &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return false;
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace

std::vector<std::string> SplitCommandLine(const std::string& CommandLine)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < CommandLine.size()) {
        while (i < CommandLine.size() && IsBlank(CommandLine[i]))
            ++i;
        if (i == CommandLine.size())
            break;
        std::string word;
        bool quoted = false;
        for (; i < CommandLine.size() && (quoted || !IsBlank(CommandLine[i])); ++i) {
            if (CommandLine[i] == '"')
                quoted = !quoted;
            else
                word += CommandLine[i];
        }
        words.push_back(word);
    }
    return words;
}

bool StartCommandLine(const std::string& CommandLine)
{
    std::vector<std::string> words = SplitCommandLine(CommandLine);
    if (words.empty())
        return false;
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return SpawnDetached(argv.data());
}

int RunAndWait(const std::vector<std::string>& Argv)
{
    if (Argv.empty())
        return -1;
    std::vector<std::string> words = Argv;
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
