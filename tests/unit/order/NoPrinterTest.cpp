// Finishing an order on a system whose CUPS has no queue at all (CUPS_SERVER names the
// fixture's empty scheduler).
#include "TicketFixture.h"

#include "platform/system/Errors.h"
#include "platform/printing/Printer.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace {

class NoPrinterTest : public TicketFixture {
protected:
    void SetUp() override
    {
        TicketFixture::SetUp();
        WorkedBasket();
        Template({"Заказ #Order#", "Копий #Count#"});
    }
};

TEST_F(NoPrinterTest, SystemListsNoPrinter)
{
    EXPECT_TRUE(TPrinter::Printers().empty());
}

TEST_F(NoPrinterTest, PrintingRaisesAClearErrorAndTheTicketStays)
{
    UsePort("");
    try {
        Basket.FinishOrder();
        FAIL() << "no printer error";
    } catch (const EPrinter& e) {
        EXPECT_STREQ(e.what(), "There is no printer: the system has no print queue set up");
    }
    EXPECT_EQ(Ticket(), (std::vector<std::string>{"Заказ 1234", "Копий 3"}));
}

// With a port configured the ticket never goes to a printer, whether the copy works or not.
TEST_F(NoPrinterTest, PortSetNeverPrints)
{
    dir_.Write("port.out", "taken");
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(Basket.FinishOrder());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(TempDir::Read(Port), "taken");
    EXPECT_EQ(Ticket().size(), 2u);
}

// The kiosk makes its application object at start-up; printing must use it, not make another.
TEST_F(NoPrinterTest, PrintingUsesTheApplicationThatExists)
{
    static int argc = 3;
    static char name[] = "kiosk", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    QCoreApplication* existing = QCoreApplication::instance();
    if (!existing)
        existing = new QApplication(argc, argv);
    UsePort("");
    EXPECT_THROW(Basket.FinishOrder(), EPrinter);
    EXPECT_EQ(QCoreApplication::instance(), existing);
}

TEST_F(NoPrinterTest, PrinterIndexBeyondTheListIsRefused)
{
    TPrinter printer;
    EXPECT_THROW(printer.SetPrinterIndex(0), EPrinter);
    EXPECT_THROW(printer.BeginDoc(), EPrinter);
}

} // namespace
