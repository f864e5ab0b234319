// Printing the ticket on the real CUPS PDF queue that the KioskCups fixture sets up.
#include "TicketFixture.h"

#include "platform/Printer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <thread>

namespace {

const std::string PdfFolder = "/var/spool/kiosk-pdf";
const std::string Queue = "KioskPDF";

std::string Run(const std::string& command)
{
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// Runs of blanks count as one: the layout of the text in the PDF is the printer's.
std::string Squeezed(const std::string& text)
{
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\f';
        if (blank && (out.empty() || out.back() == ' ' || out.back() == '\n'))
            continue;
        out += blank ? ' ' : c;
    }
    return out;
}

std::set<std::string> PdfFiles()
{
    std::set<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(PdfFolder, ec))
        if (entry.path().extension() == ".pdf")
            files.insert(entry.path().string());
    return files;
}

// The text of the first new PDF that holds marker, waiting up to a minute for the queue.
std::string WaitForPrintedText(const std::set<std::string>& before, const std::string& marker)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& file : PdfFiles()) {
            if (before.count(file))
                continue;
            std::string text = Run("pdftotext -layout '" + file + "' - 2>/dev/null");
            if (text.find(marker) != std::string::npos)
                return text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return "";
}

class PrintTest : public TicketFixture {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the CUPS fixture needs root";
        TicketFixture::SetUp();
        UsePort(""); // no PrinterPort: the ticket is printed
    }
};

TEST_F(PrintTest, FirstPrinterIsTheFixtureQueue)
{
    const auto printers = TPrinter::Printers();
    ASSERT_FALSE(printers.empty());
    EXPECT_EQ(printers.front(), Queue);
}

TEST_F(PrintTest, TicketWithEveryPlaceholderIsPrintedLineByLine)
{
    ASSERT_EQ(TPrinter::Printers().at(0), Queue) << "the first printer is not the test queue";
    // A client number of this run only, so the PDF is told apart from others in the folder.
    const std::int32_t client = static_cast<std::int32_t>(std::random_device{}() % 900000 + 100000);
    Regional().ShortDateFormat = "%d.%m.%Y";
    Regional().LongTimeFormat = "%H:%M:%S";
    Open(client);
    Add("IMG_0001.JPG", 2, "10x15", 8);
    Add("IMG_0002.jpg", 1, "15x21", 25);
    Add("IMG_0003.jpg", 3, "20x30", 7.5f);
    Add("IMG_0004.jpg", 1, "25x38", 60);
    Template({"Фотокиоск «Орванта»", "Заказ № #Order#", "Дата #Date# время #Time#", "10x15: #10x15# шт. = #10x15Summ#",
              "15x21: #15x21# шт. = #15x21Summ#", "20x30: #20x30# шт. = #20x30Summ#",
              "25x38: #25x38# шт. = #25x38Summ#", "Всего копий: #Count#", "Итого: #Summ# руб.", "Спасибо!"});
    const auto before = PdfFiles();
    Basket.FinishOrder();

    const std::vector<std::string> ticket = Ticket();
    ASSERT_EQ(ticket.size(), 10u);
    EXPECT_EQ(ticket[1], "Заказ № " + std::to_string(client));
    EXPECT_EQ(ticket[8], "Итого: 123.5 руб.");
    const std::string text = Squeezed(WaitForPrintedText(before, std::to_string(client)));
    ASSERT_FALSE(text.empty()) << "no PDF with the ticket appeared in " << PdfFolder;
    std::size_t at = 0;
    for (const auto& line : ticket) {
        const std::size_t found = text.find(Squeezed(line), at);
        ASSERT_NE(found, std::string::npos) << "\"" << line << "\" missing or out of order in:\n" << text;
        at = found + line.size();
    }
}

} // namespace
