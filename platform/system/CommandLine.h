#pragma once
// Starting companion programs: a command line split into program and arguments without a
// shell, started detached so that the kiosk neither waits for it nor keeps it as a child.
#include <string>
#include <vector>

// Words separated by blanks; a double-quoted stretch is one word without its quotes.
// Backslashes are kept as they are.
std::vector<std::string> SplitCommandLine(const std::string& CommandLine);
// Starts the program of CommandLine detached; true when it was started.
bool StartCommandLine(const std::string& CommandLine);
// Runs the program at the absolute path Argv[0] with Argv, waits for it and gives its exit
// code; -1 when it could not start or did not exit normally.
int RunAndWait(const std::vector<std::string>& Argv);
