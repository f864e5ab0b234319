// The operator's journal: under systemd's journal every line carries its priority, so that
// `journalctl -p err` finds the errors; on any other standard error the lines stay plain.
#include "platform/system/Journal.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each case forks a child whose standard error is a fresh file, sets or clears JOURNAL_STREAM
// there, writes three lines, and lets the parent compare that file with the expected text. The
// enum picks whether the variable is absent, names that very file, or names a different one.
enum class Stream { None, StandardError, AnotherFile };

struct JournalCase {
    const char* Name;
    Stream JournalStream; // what JOURNAL_STREAM names
    const char* Written;
};

// googletest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const JournalCase& c, std::ostream* os) { *os << c.Name; }

// Device and inode in decimal, joined by a colon, the form systemd gives JOURNAL_STREAM. The file
// must already exist: a failed stat leaves the zeroed struct and yields "0:0".
std::string StreamId(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

class JournalLines : public ::testing::TestWithParam<JournalCase> {};

// A child of its own for each case: the journal is recognised once per process.
TEST_P(JournalLines, CarryTheirPriorityOnlyOnTheJournalsStream)
{
    TempDir dir;
    const std::string err = dir / "stderr", other = dir.Write("other", "");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child ends with _exit, so it never returns into googletest or runs destructors copied
    // from the parent.
    if (child == 0) {
        // Opened before StreamId looks the path up, since the inode exists only from here on.
        const int fd = ::open(err.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ::dup2(fd, 2);
        // A test run started by systemd may have inherited the variable.
        if (GetParam().JournalStream == Stream::None)
            ::unsetenv("JOURNAL_STREAM");
        else
            ::setenv("JOURNAL_STREAM", StreamId(GetParam().JournalStream == Stream::StandardError ? err : other).c_str(), 1);
        WriteJournalError("the ticket was not copied");
        WriteJournal("warning: a price does not convert");
        WriteJournalNotice("the order folder answers again");
        ::_exit(0);
    }
    // Waiting first ensures all three lines are in the file before it is read.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(TempDir::Read(err), GetParam().Written);
}

// 3, 4 and 5 are syslog's err, warning and notice. The last case shows that a set variable alone
// adds no prefix.
INSTANTIATE_TEST_SUITE_P(
    Journal, JournalLines,
    ::testing::Values(JournalCase{"UnderTheJournal", Stream::StandardError,
                                  "<3>kiosk: the ticket was not copied\n"
                                  "<4>kiosk: warning: a price does not convert\n"
                                  "<5>kiosk: the order folder answers again\n"},
                      JournalCase{"OnATerminal", Stream::None,
                                  "kiosk: the ticket was not copied\n"
                                  "kiosk: warning: a price does not convert\n"
                                  "kiosk: the order folder answers again\n"},
                      JournalCase{"RedirectedAwayFromTheJournal", Stream::AnotherFile,
                                  "kiosk: the ticket was not copied\n"
                                  "kiosk: warning: a price does not convert\n"
                                  "kiosk: the order folder answers again\n"}),
    [](const auto& c) { return std::string(c.param.Name); });

} // namespace
