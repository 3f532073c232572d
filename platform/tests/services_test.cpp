/*
 * Checks that without fakes the alert service answers 1 (here the index of "Cancel") and the save
 * panel gives no path. Inside its scope, platform::fakes::ScopedFakes points Services at fakes
 * that hand out queued answers and record each alert shown. After the scope ends, the real
 * services answer again.
 */
#include "platform/fakes/fakes.h"

#include <gtest/gtest.h>

using platform::Services;

TEST(Services, HeadlessDefaultsCancelAndFakesAnswer) {
    platform::Alert alert{"Title", "Message", {"Save", "Cancel"}};
    EXPECT_EQ(Services::alerts().runAlert(alert), 1);
    EXPECT_FALSE(Services::panels().savePath({}));
    {
        platform::fakes::ScopedFakes fakes;
        fakes.alerts.answers = {0};
        fakes.panels.answers = {QString("/tmp/out.csv")};
        EXPECT_EQ(Services::alerts().runAlert(alert), 0);
        EXPECT_EQ(Services::panels().savePath({}), QString("/tmp/out.csv"));
        EXPECT_EQ(Services::clock().now(), fakes.clock.time);
        ASSERT_EQ(fakes.alerts.shown.size(), 1u);
        EXPECT_EQ(fakes.alerts.shown[0].title, "Title");
    }
    // With the fakes gone, the clock is the real one, which gives a nonzero year.
    EXPECT_NE(Services::clock().now().date().year(), 0);
    EXPECT_FALSE(Services::workspace().openUrl(QUrl("https://example.org")));
}
