// Printing the ticket on the real CUPS queue that the KioskCups fixture sets up (CUPS_SERVER
// names its scheduler).
#include "TicketFixture.h"

#include "platform/system/Errors.h"
#include "platform/printing/Printer.h"
#include "support/PrintedJob.h"

#include <gtest/gtest.h>

#include <random>

namespace {

const std::string Queue = "KioskPDF";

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
    LoopbackPrinter printer(KIOSK_PRINTER_PORT);
    ASSERT_TRUE(printer.Ready()) << "port " << KIOSK_PRINTER_PORT << " is taken";
    Basket.FinishOrder();

    const std::vector<std::string> ticket = Ticket();
    ASSERT_EQ(ticket.size(), 10u);
    EXPECT_EQ(ticket[1], "Заказ № " + std::to_string(client));
    EXPECT_EQ(ticket[8], "Итого: 123.5 руб.");
    // The generic PDF driver wraps the document in PJL, as for a real network printer.
    const std::string job = printer.TakeJob(60000);
    const std::size_t start = job.find("%PDF-");
    ASSERT_NE(start, std::string::npos) << "the printer got no PDF job";
    const std::string pdf = dir_.Write("job.pdf", job.substr(start));
    const std::string text = Squeezed(CommandOutput("pdftotext -layout '" + pdf + "' - 2>&1"));
    std::size_t at = 0;
    for (const auto& line : ticket) {
        const std::size_t found = text.find(Squeezed(line), at);
        ASSERT_NE(found, std::string::npos) << "\"" << line << "\" missing or out of order in:\n" << text;
        at = found + line.size();
    }
}

struct RefusingQueueCase {
    std::string Name;
    std::string Stop;   // puts the queue out of service, as an operator does
    std::string Resume; // and back
    std::string Reason; // what the error tells the operator
};
void PrintTo(const RefusingQueueCase& c, std::ostream* out) { *out << c.Name; }

class RefusingQueueTest : public PrintTest, public ::testing::WithParamInterface<RefusingQueueCase> {
protected:
    void TearDown() override
    {
        if (stopped_) {
            EXPECT_EQ(RunCommand(GetParam().Resume + " " + Queue, output_), 0) << output_;
        }
        PrintTest::TearDown();
    }
    void Stop()
    {
        ASSERT_EQ(RunCommand(GetParam().Stop + " " + Queue, output_), 0) << output_;
        stopped_ = true;
    }
    std::string output_;
    bool stopped_ = false;
};

// The spooler's refusal is the customer's printer error: the toolkit's own printing reported
// such a ticket as printed. Nothing waits in the queue and the ticket file stays.
TEST_P(RefusingQueueTest, RaisesThePrinterErrorAndLeavesNoJob)
{
    ASSERT_EQ(TPrinter::Printers().at(0), Queue) << "the first printer is not the test queue";
    WorkedBasket();
    Template({"Заказ #Order#", "Итого #Summ#"});
    LoopbackPrinter printer(KIOSK_PRINTER_PORT);
    ASSERT_TRUE(printer.Ready()) << "port " << KIOSK_PRINTER_PORT << " is taken";
    Stop();
    try {
        Basket.FinishOrder();
        FAIL() << "the ticket counted as printed";
    } catch (const EPrinter& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("\"" + Queue + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().Reason), std::string::npos) << message;
    }
    EXPECT_EQ(Ticket(), (std::vector<std::string>{"Заказ 1234", "Итого 41"}));
    EXPECT_EQ(CommandOutput("lpstat -o " + Queue), "");
    EXPECT_EQ(printer.TakeJob(500), "");
}

INSTANTIATE_TEST_SUITE_P(Queues, RefusingQueueTest, ::testing::Values(
    RefusingQueueCase{"Rejecting", "cupsreject -r 'tray removed'", "cupsaccept", "not accepting jobs"},
    RefusingQueueCase{"StoppedAndRejecting", "cupsdisable -r 'out of paper' KioskPDF && cupsreject -r 'tray removed'",
                      "cupsenable KioskPDF && cupsaccept", "not accepting jobs"}),
    [](const auto& row) { return row.param.Name; });

// A stopped queue that accepts jobs holds the ticket: the customer goes on, the journal
// tells the operator why the ticket does not come out, and once the queue is resumed the
// printer gets it.
TEST_F(PrintTest, StoppedQueueHoldsTheTicketUntilItIsResumed)
{
    ASSERT_EQ(TPrinter::Printers().at(0), Queue) << "the first printer is not the test queue";
    WorkedBasket();
    Template({"Заказ #Order#", "Итого #Summ#"});
    LoopbackPrinter printer(KIOSK_PRINTER_PORT);
    ASSERT_TRUE(printer.Ready()) << "port " << KIOSK_PRINTER_PORT << " is taken";
    std::string output;
    ASSERT_EQ(RunCommand("cupsdisable -r 'out of paper' " + Queue, output), 0) << output;
    ::testing::internal::CaptureStderr();
    std::string error;
    try {
        Basket.FinishOrder();
    } catch (const std::exception& e) {
        error = e.what();
    }
    const std::string journal = ::testing::internal::GetCapturedStderr();
    const std::string waiting = CommandOutput("lpstat -o " + Queue);
    const std::string early = printer.TakeJob(500);
    EXPECT_EQ(RunCommand("cupsenable " + Queue, output), 0) << output;
    EXPECT_EQ(error, "");
    EXPECT_NE(journal.find("\"" + Queue + "\" is stopped"), std::string::npos) << journal;
    EXPECT_NE(journal.find("out of paper"), std::string::npos) << journal;
    EXPECT_NE(journal.find("waits in its queue"), std::string::npos) << journal;
    EXPECT_NE(waiting.find(Queue + "-"), std::string::npos) << "no job waits: " << waiting;
    EXPECT_EQ(early, "") << "a stopped queue printed";
    EXPECT_NE(printer.TakeJob(60000).find("%PDF-"), std::string::npos) << "the resumed queue printed nothing";
}

} // namespace
