#pragma once
// Shell command lines run by the tests (mkfs, losetup, pdftotext, the demo's tools).
#include <cstdio>
#include <string>

// Runs a command line; what it writes on standard output and error, together, goes to output.
// Returns the exit status as pclose gives it (0 for success), -1 when it cannot run.
inline int RunCommand(const std::string& command, std::string& output)
{
    output.clear();
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    return ::pclose(pipe);
}

// What a command line writes, whatever its exit status.
inline std::string CommandOutput(const std::string& command)
{
    std::string output;
    RunCommand(command, output);
    return output;
}
