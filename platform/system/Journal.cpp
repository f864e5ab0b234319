#include "platform/system/Journal.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <sys/stat.h>

namespace {

// The journal hands a service its stream in JOURNAL_STREAM as "device:inode"; only when
// standard error is that stream do the priority prefixes reach it (and nobody sees them).
bool StderrIsJournal()
{
    const char* stream = std::getenv("JOURNAL_STREAM");
    struct stat st {};
    if (!stream || ::fstat(2, &st) != 0)
        return false;
    unsigned long long device = 0, inode = 0;
    return std::sscanf(stream, "%llu:%llu", &device, &inode) == 2 && device == st.st_dev && inode == st.st_ino;
}

// Priorities as syslog numbers them.
void Write(int priority, std::string_view line)
{
    static const bool journal = StderrIsJournal();
    std::string text;
    if (journal)
        text = "<" + std::to_string(priority) + ">";
    text += "kiosk: ";
    text += line;
    text += '\n';
    std::cerr << text << std::flush;
}

} // namespace

void WriteJournalError(std::string_view Line) { Write(3, Line); }
void WriteJournal(std::string_view Line) { Write(4, Line); }
void WriteJournalNotice(std::string_view Line) { Write(5, Line); }
