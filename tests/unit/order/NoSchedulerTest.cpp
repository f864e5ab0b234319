// Finishing an order on a system whose print scheduler is not running (CUPS_SERVER names a
// socket nobody listens on).
#include "TicketFixture.h"

#include "platform/system/Errors.h"

#include <gtest/gtest.h>

namespace {

using NoSchedulerTest = TicketFixture;

// The customer and the operator hear that there is no print scheduler, not a socket's
// "Bad file descriptor"; the ticket file stays in the order folder.
TEST_F(NoSchedulerTest, PrintingSaysThereIsNoPrintScheduler)
{
    WorkedBasket();
    Template({"Заказ #Order#"});
    UsePort("");
    std::string message;
    try {
        Basket.FinishOrder();
    } catch (const EPrinter& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("There is no print scheduler"), std::string::npos) << message;
    EXPECT_NE(message.find(std::getenv("CUPS_SERVER")), std::string::npos) << message;
    EXPECT_EQ(Ticket(), (std::vector<std::string>{"Заказ 1234"}));
}

} // namespace
