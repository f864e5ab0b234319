// A visit on a kiosk whose Config.ini names no printer port: finishing the order prints the
// ticket on the first CUPS queue. The KioskCups fixture provides a private scheduler whose one
// queue makes a PDF and sends it to a loopback port, where the test takes it.
#include "support/PrintedJob.h"
#include "CustomerVisit.h"
#include "platform/text/Text.h"

namespace visit_test {
namespace {

// The text of the PDF in a job (the generic PDF driver wraps it in printer commands).
std::string PdfText(const std::string& job)
{
    std::size_t start = job.find("%PDF-");
    if (start == std::string::npos)
        return {};
    TempDir dir;
    std::string pdf = dir.Write("job.pdf", job.substr(start));
    return Squeezed(CommandOutput("pdftotext -layout '" + pdf + "' - 2>&1"));
}

bool HoldsInOrder(const std::string& text, const std::vector<std::string>& lines)
{
    std::size_t at = 0;
    for (const std::string& line : lines) {
        std::string wanted = Squeezed(line);
        std::size_t found = text.find(wanted, at);
        if (found == std::string::npos)
            return false;
        at = found + wanted.size();
    }
    return true;
}

class CustomerVisitPrint : public CustomerVisit {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0 || ::access(KIOSK_CUPS_SOCKET, F_OK) != 0)
            GTEST_SKIP() << "needs root and the KioskCups fixture's scheduler";
        CustomerVisit::SetUp();
    }
    std::string PrinterPort() const override { return ""; }
    std::vector<std::string> KioskEnv() const override { return {"CUPS_SERVER=" KIOSK_CUPS_SOCKET}; }

    // Two copies of the first photo into the basket, then the order review.
    void ToTheReview()
    {
        ASSERT_NO_FATAL_FAILURE(CardInAndClientNumber());
        Cell(0);
        ASSERT_TRUE(Screen("04-editor", With(EditorScreen(), Checked(0)), {Confirm()}));
        EditorDigit('2');
        ASSERT_TRUE(Screen("05-editor-two-copies", With(EditorScreen(), {Confirm()})));
        Click(740, 692);
        ASSERT_TRUE(Screen("06-photos-basket", With(BrowserScreen(), {BasketButton()})));
        Click(120, BrowserPanelTop + 32 + 44);
        ASSERT_TRUE(Screen("07-review", ReviewScreen()));
    }
    void Finish() { Click(308, ReviewPanelTop + 48 + 40); }
};

TEST_F(CustomerVisitPrint, FinishingPrintsTheTicketOnTheFirstQueue)
{
    ASSERT_NO_FATAL_FAILURE(ToTheReview());

    LoopbackPrinter printer(KIOSK_PRINTER_PORT);
    ASSERT_TRUE(printer.Ready()) << "port " << KIOSK_PRINTER_PORT << " is taken";
    Finish();
    ASSERT_TRUE(Screen("08-end", EndScreen(), ReviewScreen()));
    EXPECT_FALSE(fs::exists(kiosk_ + "/printer/port"));

    // The queue may still hold a job of an earlier run: take jobs until this ticket's comes.
    std::vector<std::string> lines = SplitLines(Cp1251ToUtf8(TempDir::Read(Order() + "/ticket.txt")));
    ASSERT_FALSE(lines.empty());
    std::string last;
    for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
        std::string job = printer.TakeJob(30000);
        if (job.empty())
            break;
        last = PdfText(job);
        if (HoldsInOrder(last, lines))
            return;
    }
    FAIL() << "no job holds the ticket's lines in order; the last job read:\n" << last;
}

// The first queue refuses jobs: finishing shows the printer's error and the customer stays on
// the review instead of being sent on as if the ticket had printed.
TEST_F(CustomerVisitPrint, RefusedTicketKeepsTheCustomerOnTheReview)
{
    ASSERT_NO_FATAL_FAILURE(ToTheReview());
    const std::string queue = "CUPS_SERVER=" KIOSK_CUPS_SOCKET " ";
    ASSERT_EQ(CardImage::Shell(queue + "cupsreject KioskPDF"), 0);
    struct Accept {
        std::string Command;
        ~Accept() { CardImage::Shell(Command); }
    } accept{queue + "cupsaccept KioskPDF"};
    Finish();
    const std::string line = "kiosk: The printer \"KioskPDF\" did not take the ticket: ";
    auto end = std::chrono::steady_clock::now() + 30s;
    while (TempDir::Read(dir_ / "kiosk.log").find(line) == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(150ms);
    EXPECT_NE(TempDir::Read(dir_ / "kiosk.log").find(line), std::string::npos) << TempDir::Read(dir_ / "kiosk.log");
    EXPECT_TRUE(Screen("08-refused", ReviewScreen(), EndScreen()));
    EXPECT_TRUE(fs::exists(Order() + "/ticket.txt"));
}

} // namespace
} // namespace visit_test
