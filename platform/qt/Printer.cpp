#include "platform/Printer.h"

#include "platform/Errors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>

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

QList<QPrinterInfo> PrinterList()
{
    EnsureGuiApplication();
    return QPrinterInfo::availablePrinters();
}

} // namespace

struct TPrinter::TImpl {
    QString Name;
    QPrinter Device{QPrinter::ScreenResolution};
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
    std::vector<std::string> names;
    for (const QPrinterInfo& info : PrinterList())
        names.push_back(info.printerName().toStdString());
    return names;
}

void TPrinter::SetPrinterIndex(std::int32_t Index)
{
    const QList<QPrinterInfo> printers = PrinterList();
    if (printers.isEmpty())
        throw EPrinter("There is no printer: the system has no print queue set up");
    if (Index < 0 || Index >= printers.size())
        throw EPrinter("Printer index " + std::to_string(Index) + " is out of range: the system has " +
                       std::to_string(printers.size()) + " printer(s)");
    Impl = std::make_unique<TImpl>();
    Impl->Name = printers[Index].printerName();
}

void TPrinter::Refresh()
{
    if (!Impl)
        return;
    if (QPrinterInfo::printerInfo(Impl->Name).isNull())
        throw EPrinter("The printer \"" + Impl->Name.toStdString() + "\" is no longer available");
}

void TPrinter::BeginDoc()
{
    if (!Impl)
        throw EPrinter("No printer has been chosen");
    Impl->Device.setPrinterName(Impl->Name);
    Impl->Device.setDocName(QStringLiteral("Ticket"));
    if (!Impl->Device.isValid() || !Impl->Painter.begin(&Impl->Device))
        throw EPrinter("Cannot start printing on \"" + Impl->Name.toStdString() + "\"");
}

void TPrinter::TextOut(std::int32_t X, std::int32_t Y, const std::string& Text)
{
    if (!Impl || !Impl->Painter.isActive())
        throw EPrinter("Printing has not begun");
    // Y is the text's top; QPainter places text by its baseline.
    const int baseline = Y + QFontMetrics(Impl->Painter.font(), &Impl->Device).ascent();
    Impl->Painter.drawText(X, baseline, QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())));
}

void TPrinter::EndDoc()
{
    if (!Impl || !Impl->Painter.isActive())
        throw EPrinter("Printing has not begun");
    if (!Impl->Painter.end())
        throw EPrinter("The document could not be handed to the printer \"" + Impl->Name.toStdString() + "\"");
}
