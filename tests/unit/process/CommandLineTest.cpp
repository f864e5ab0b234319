// Companion programs: a command line becomes program and arguments without a shell, and the
// program is started detached.
#include "support/TempDir.h"

#include "platform/system/CommandLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <thread>

namespace {

struct SplitCase {
    std::string Name;
    std::string Line;
    std::vector<std::string> Words;
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, WordsAsTheProgramGetsThem)
{
    EXPECT_EQ(SplitCommandLine(GetParam().Line), GetParam().Words);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Split,
    ::testing::Values(SplitCase{"Blanks", "  player  -loop\tclip.avi ", {"player", "-loop", "clip.avi"}},
                      SplitCase{"QuotedProgram", "\"/opt/my player/run\" -x", {"/opt/my player/run", "-x"}},
                      SplitCase{"QuotesInsideAWord", "a\"b c\"d", {"ab cd"}},
                      SplitCase{"BackslashesKept", "tool C:\\Kiosk\\x.ini", {"tool", "C:\\Kiosk\\x.ini"}},
                      SplitCase{"EmptyQuotes", "tool \"\"", {"tool", ""}},
                      SplitCase{"ShellCharactersAreWords", "echo a;b >x", {"echo", "a;b", ">x"}},
                      SplitCase{"Empty", "   ", {}}),
    [](const auto& row) { return row.param.Name; });

TEST(Start, ProgramRunsDetachedWithItsArguments)
{
    TempDir dir;
    const std::string file = dir / "out.txt";
    // IFS empty: the script sees each argument whole, so the quoted one keeps its two blanks.
    ASSERT_TRUE(StartCommandLine("sh -c \"IFS=; printf %s/%s $0 $1 > " + file + "\" one \"two  words\""));
    std::string text;
    for (int i = 0; i < 200 && (text = TempDir::Read(file)).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(text, "one/two  words");
}

// A companion program must not share the kiosk's session (a signal to the kiosk's group
// would reach it) nor stay behind as the kiosk's zombie once it ends.
TEST(Start, ProgramGetsItsOwnSessionAndLeavesNoZombie)
{
    TempDir dir;
    const std::string file = dir / "session.txt";
    ASSERT_TRUE(StartCommandLine("sh -c \"cut -d' ' -f6 /proc/self/stat > " + file + ".part && mv " + file + ".part " + file + "\""));
    std::string session;
    for (int i = 0; i < 200 && (session = TempDir::Read(file)).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_FALSE(session.empty());
    EXPECT_NE(std::stol(session), static_cast<long>(::getsid(0)));
    auto zombies = [] {
        int found = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
                continue;
            std::istringstream rest(line.substr(line.rfind(')') + 2));
            char state = 0;
            long parent = 0;
            rest >> state >> parent;
            found += state == 'Z' && parent == ::getpid();
        }
        return found;
    };
    int left = zombies();
    for (int i = 0; i < 200 && left != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        left = zombies();
    }
    EXPECT_EQ(left, 0);
}

TEST(Start, MissingProgramIsReportedNotRaised)
{
    EXPECT_FALSE(StartCommandLine("/nonexistent/program --flag"));
    EXPECT_FALSE(StartCommandLine(""));
}

} // namespace
