// Companion programs: a command line becomes program and arguments without a shell, and the
// program is started detached.
#include "support/TempDir.h"

#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <chrono>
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

TEST(Start, MissingProgramIsReportedNotRaised)
{
    EXPECT_FALSE(StartCommandLine("/nonexistent/program --flag"));
    EXPECT_FALSE(StartCommandLine(""));
}

} // namespace
