// The real kiosk under Xvfb with a 5 s idle time: a visit nobody touches ends by itself.
#include "IdleVisit.h"

namespace visit_test {
namespace {

TEST_F(IdleCustomerVisit, WalkedAwayWithTheCardInThenTheNextCustomer) { WalkAwayAndComeBack(); }

} // namespace
} // namespace visit_test
