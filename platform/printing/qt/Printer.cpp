#include "platform/printing/Printer.h"

#include "platform/system/Errors.h"
#include "platform/system/Journal.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QString>

#include <cups/cups.h>

#include <cstdlib>

// The page is drawn by Qt into a PDF in memory and handed to the spooler through libcups,
// whose answer (the job's number or the reason for refusing it) tells whether the ticket
// was taken: the toolkit's own printing reports success whatever the spooler says.

namespace {

// Printing needs a GUI application. The kiosk has one long before it prints; tests and
// tools that print without screens get one on the offscreen platform, made once.
void EnsureGuiApplication()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (!qobject_cast<QGuiApplication*>(app))
            throw EPrinter("Printing needs a graphical application object, and this program has none");
        return;
    }
    static int argc = 3;
    static char name[] = "kiosk";
    static char option[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    new QApplication(argc, argv); // lives until the process ends
}

std::string SpoolerError()
{
    const char* text = cupsLastErrorString();
    return text && *text ? text : "no reason given";
}

// True when the print scheduler can be reached at all.
bool SchedulerAnswers()
{
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http)
        return false;
    httpClose(http);
    return true;
}

// The error for a request that failed: a scheduler that is not there is said to be missing,
// rather than by the socket's reason.
[[noreturn]] void SpoolerFailure(const std::string& what)
{
    if (!SchedulerAnswers())
        throw EPrinter("There is no print scheduler: CUPS is not running or cannot be reached at " +
                       std::string(cupsServer()) + "; the ticket was not printed");
    throw EPrinter(what + SpoolerError());
}

// True when the last request did not reach the scheduler or was refused by it, as opposed
// to a scheduler that answered with an empty list.
bool SpoolerFailed()
{
    const ipp_status_t status = cupsLastError();
    return status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND;
}

class TDests {
public:
    TDests() { Count = cupsGetDests2(CUPS_HTTP_DEFAULT, &List); }
    ~TDests() { cupsFreeDests(Count, List); }
    TDests(const TDests&) = delete;
    TDests& operator=(const TDests&) = delete;

    cups_dest_t* List = nullptr;
    int Count = 0;
};

// A queue and its instance, as the printer list names them: "queue" or "queue/instance".
struct TQueue {
    explicit TQueue(const std::string& name)
    {
        const std::size_t slash = name.find('/');
        Name = name.substr(0, slash);
        if (slash != std::string::npos)
            Instance = name.substr(slash + 1);
    }
    const char* InstanceOrNull() const { return Instance.empty() ? nullptr : Instance.c_str(); }
    std::string Name;
    std::string Instance;
};

class TNamedDest {
public:
    explicit TNamedDest(const TQueue& queue)
        : Dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.Name.c_str(), queue.InstanceOrNull()))
    {
    }
    ~TNamedDest() { cupsFreeDests(Dest ? 1 : 0, Dest); }
    TNamedDest(const TNamedDest&) = delete;
    TNamedDest& operator=(const TNamedDest&) = delete;

    std::string Option(const char* name) const
    {
        const char* value = Dest ? cupsGetOption(name, Dest->num_options, Dest->options) : nullptr;
        return value ? value : "";
    }
    cups_dest_t* Dest;
};

// What the operator wrote when stopping the queue; the list of queues does not carry it.
std::string StateMessage(const TQueue& queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     queue.Name.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state-message");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    const char* text = ippGetString(ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT), 0, nullptr);
    std::string message = text ? text : "";
    ippDelete(response);
    return message;
}

[[noreturn]] void Refused(const std::string& printer, const std::string& reason)
{
    throw EPrinter("The printer \"" + printer + "\" did not take the ticket: " + reason);
}

// A stopped queue still takes jobs and holds them until the operator resumes it: the
// ticket waits there, and the journal tells the operator why it does not come out.
void TellOfStoppedQueue(const std::string& printer, const TQueue& queue, const TNamedDest& dest, int job)
{
    const std::string message = StateMessage(queue);
    WriteJournal("The printer \"" + printer + "\" is stopped (" + dest.Option("printer-state-reasons") +
                 (message.empty() ? "" : ": " + message) + "); the ticket waits in its queue as job " +
                 std::to_string(job) + " until the printer is resumed");
}

// Hands a PDF document to the queue as one job and returns once the spooler has taken it.
void Submit(const std::string& printer, const QByteArray& document)
{
    const TQueue queue(printer);
    const TNamedDest dest(queue);
    if (!dest.Dest)
        SpoolerFailure("The printer \"" + printer + "\" is no longer available: ");
    // A queue that does not accept jobs refuses this one here, with its reason.
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.Name.c_str(), "Ticket", 0, nullptr);
    if (job == 0 && !SchedulerAnswers())
        SpoolerFailure("");
    if (job == 0)
        Refused(printer, SpoolerError());
    const bool sent =
        cupsStartDocument(CUPS_HTTP_DEFAULT, queue.Name.c_str(), job, "Ticket", CUPS_FORMAT_PDF, 1) ==
            HTTP_STATUS_CONTINUE &&
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, document.constData(), static_cast<std::size_t>(document.size())) ==
            HTTP_STATUS_CONTINUE;
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.Name.c_str());
    if (!sent || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
        const std::string reason = SpoolerError();
        // A job without its document would wait in the queue for good.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.Name.c_str(), job, 0);
        Refused(printer, reason);
    }
    if (std::atoi(dest.Option("printer-state").c_str()) == IPP_PSTATE_STOPPED)
        TellOfStoppedQueue(printer, queue, dest, job);
}

} // namespace

struct TPrinter::TImpl {
    std::string Name;
    QByteArray Document;
    QBuffer Buffer{&Document};
    // Declared before the painter, which must end before its device goes.
    std::unique_ptr<QPdfWriter> Writer;
    QPainter Painter;
};

TPrinter::TPrinter() : Impl(nullptr) { EnsureGuiApplication(); }

TPrinter::~TPrinter()
{
    if (Impl && Impl->Painter.isActive())
        Impl->Painter.end();
}

std::vector<std::string> TPrinter::Printers()
{
    const TDests dests;
    std::vector<std::string> names;
    for (int i = 0; i < dests.Count; ++i) {
        const cups_dest_t& dest = dests.List[i];
        names.push_back(dest.instance ? std::string(dest.name) + "/" + dest.instance : std::string(dest.name));
    }
    return names;
}

void TPrinter::SetPrinterIndex(std::int32_t Index)
{
    const std::vector<std::string> printers = Printers();
    if (printers.empty() && SpoolerFailed())
        SpoolerFailure("The print spooler cannot be reached: ");
    if (printers.empty())
        throw EPrinter("There is no printer: the system has no print queue set up");
    if (Index < 0 || static_cast<std::size_t>(Index) >= printers.size())
        throw EPrinter("Printer index " + std::to_string(Index) + " is out of range: the system has " +
                       std::to_string(printers.size()) + " printer(s)");
    Impl = std::make_unique<TImpl>();
    Impl->Name = printers[static_cast<std::size_t>(Index)];
}

void TPrinter::Refresh()
{
    if (!Impl)
        return;
    if (!TNamedDest(TQueue(Impl->Name)).Dest)
        SpoolerFailure("The printer \"" + Impl->Name + "\" is no longer available: ");
}

void TPrinter::BeginDoc()
{
    if (!Impl)
        throw EPrinter("No printer has been chosen");
    // The queue's own paper, margins and the resolution of the device units.
    QPrinter queue(QPrinter::ScreenResolution);
    queue.setPrinterName(QString::fromStdString(Impl->Name));
    if (!queue.isValid())
        throw EPrinter("Cannot start printing on \"" + Impl->Name + "\"");
    Impl->Document.clear();
    if (!Impl->Buffer.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EPrinter("Cannot start printing on \"" + Impl->Name + "\"");
    Impl->Writer = std::make_unique<QPdfWriter>(&Impl->Buffer);
    Impl->Writer->setResolution(queue.resolution());
    Impl->Writer->setPageLayout(queue.pageLayout());
    Impl->Writer->setTitle(QStringLiteral("Ticket"));
    if (!Impl->Painter.begin(Impl->Writer.get()))
        throw EPrinter("Cannot start printing on \"" + Impl->Name + "\"");
}

void TPrinter::TextOut(std::int32_t X, std::int32_t Y, const std::string& Text)
{
    if (!Impl || !Impl->Painter.isActive())
        throw EPrinter("Printing has not begun");
    // Y is the text's top; QPainter places text by its baseline.
    const int baseline = Y + QFontMetrics(Impl->Painter.font(), Impl->Writer.get()).ascent();
    Impl->Painter.drawText(X, baseline, QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())));
}

void TPrinter::EndDoc()
{
    if (!Impl || !Impl->Painter.isActive())
        throw EPrinter("Printing has not begun");
    if (!Impl->Painter.end())
        throw EPrinter("The ticket could not be drawn for the printer \"" + Impl->Name + "\"");
    Impl->Buffer.close();
    Submit(Impl->Name, Impl->Document);
}
