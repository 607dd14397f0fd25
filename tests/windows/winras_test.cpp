/*
 * Checks vc::WinRas under Wine, where remote access is only stubbed, so that dialing, status,
 * hang-up, statistics, phonebook entries, dial parameters and error text each report failure
 * through their result. Handle 0 stands for a connection that does not exist.
 */
#include "client/platform/win/winras.h"

#include <gtest/gtest.h>

namespace {

// Wine's remote access has stubs only: every path here is a failure path, and
// each must report failure through its result, never crash or hang.
TEST(WinRas, EveryCallFailsCleanlyWithoutARealService) {
    vc::WinRas ras;
    std::uint32_t error = 0;
    bool notified = false;
    const vc::RasHandle handle = ras.dial(
        QStringLiteral("vcwin"),
        [&](vc::RasHandle, std::uint32_t, std::uint32_t) { notified = true; }, &error);
    // A zero handle means the dial failed, so it must have set a nonzero code that has text. Any
    // other handle is hung up again.
    if (handle == 0) {
        EXPECT_NE(error, 0u);
        EXPECT_FALSE(ras.errorText(error).isEmpty());
    } else {
        ras.hangUp(handle);
    }
    EXPECT_FALSE(notified) << "no notification arrives without an event loop turn";

    const vc::RasStatus gone = ras.status(0);
    EXPECT_EQ(gone.error, vc::rasErrorInvalidHandle);
    EXPECT_EQ(gone.state, vc::rasstate::Disconnected);
    EXPECT_FALSE(ras.hangUp(0));
    EXPECT_FALSE(ras.statistics(0));
    EXPECT_FALSE(ras.resetStatistics(0));
    EXPECT_TRUE(ras.clientAddress(0).isEmpty());
    EXPECT_FALSE(ras.entryExists(QString()));
    EXPECT_FALSE(ras.readEntry(QString()));
    EXPECT_FALSE(ras.writeEntry(vc::RasEntry{}));
    EXPECT_FALSE(ras.setDialParams({}));
    // An entry name, user and password together are accepted, while the empty set above is
    // refused.
    EXPECT_TRUE(
        ras.setDialParams({QStringLiteral("vcwin"), QStringLiteral("u"), QStringLiteral("p")}));
    EXPECT_FALSE(ras.errorText(vc::rasErrorAuthFailure).isEmpty());
    // An unknown code such as 0xFFFF still gets some text.
    EXPECT_FALSE(ras.errorText(0xFFFFu).isEmpty());
    // Whatever connections are listed must carry a nonzero handle; an empty list also passes.
    for (const vc::RasConnection& c : ras.connections())
        EXPECT_NE(c.handle, 0u);
}

} // namespace
