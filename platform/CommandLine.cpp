#include "platform/CommandLine.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Child side of the start: a new session, then a grandchild that runs the program, so the
// kiosk keeps no child. Only async-signal-safe calls happen here.
[[noreturn]] void RunDetached(char* const* argv, int reportFd)
{
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild != 0)
        ::_exit(grandchild < 0 ? 1 : 0);
    ::execvp(argv[0], argv);
    const int error = errno;
    [[maybe_unused]] ssize_t n = ::write(reportFd, &error, sizeof error);
    ::_exit(127);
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

    // The grandchild reports a failed exec through a pipe that closes on a successful one.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    pid_t child = ::fork();
    if (child == 0)
        RunDetached(argv.data(), report[1]);
    ::close(report[1]);
    bool started = child > 0;
    if (started) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        int error = 0;
        ssize_t n;
        while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
        started = WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
    }
    ::close(report[0]);
    return started;
}
