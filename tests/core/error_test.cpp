/*
 * Checks an error value made of a message, an optional cause and an optional HTTP status.
 * context() wraps an error in a new outer one, cause() walks back inwards, and full_text() joins
 * the chain from the outside in. Session expiry and status are carried as data, so the same
 * wording alone gives an error neither of them.
 */
#include "core/error.h"

#include <gtest/gtest.h>

namespace {

TEST(Error, SessionExpiredIsTaggedAndHasItsText) {
    const core::Error expired = core::Error::session_expired();
    EXPECT_TRUE(expired.is_session_expired());
    EXPECT_EQ(expired.message(), "Your session expired. Please sign in again.");
    // The tag is a type, not a text: an error that merely says the same words is not it.
    EXPECT_FALSE(core::Error("Your session expired. Please sign in again.").is_session_expired());
}

TEST(Error, ContextKeepsTheChainOfCauses) {
    const core::Error root("disk full");
    // Each call adds an outer layer, so the last one, Failed, comes first in full_text().
    const core::Error outer = root.context("Could not save").context("Failed");
    EXPECT_EQ(outer.message(), "Failed");
    ASSERT_NE(outer.cause(), nullptr);
    EXPECT_EQ(outer.cause()->message(), "Could not save");
    ASSERT_NE(outer.cause()->cause(), nullptr);
    EXPECT_EQ(outer.cause()->cause()->message(), "disk full");
    EXPECT_EQ(outer.cause()->cause()->cause(), nullptr);
    EXPECT_EQ(outer.full_text(), "Failed: Could not save: disk full");
}

TEST(Error, CopiesShareTheCauseAndCompareByValue) {
    const core::Error a("outer", core::Error("inner"));
    const core::Error b = a;
    EXPECT_EQ(a, b);
    EXPECT_NE(a, core::Error("outer"));
    // Equality goes down the chain: the same message over a different cause is another error.
    EXPECT_NE(a, core::Error("outer", core::Error("other")));
}

TEST(Error, AFailedAnswersStatusTravelsBesideItsText) {
    const core::Error refused = core::Error::with_http_status("http://x/auth/logout: status code 401", 401);
    EXPECT_EQ(refused.http_status(), 401);
    EXPECT_FALSE(refused.is_session_expired());
    EXPECT_EQ(core::Error("http://x/auth/logout: status code 401").http_status(), std::nullopt);
    EXPECT_EQ(core::Error::session_expired().http_status(), std::nullopt);
    // The texts are the same here, so it is the status that makes the two unequal.
    EXPECT_NE(refused, core::Error("http://x/auth/logout: status code 401"));
    EXPECT_EQ(refused.context("Failed").cause()->http_status(), 401);
}

TEST(Error, TaskStoppedAndErrnoTexts) {
    EXPECT_EQ(core::task_stopped_error().message(), "The background task stopped. Reload to check the result.");
    // Only the numbered suffix is checked, so the wording before it may differ between systems.
    const std::string text = core::errno_error(2).message();
    EXPECT_NE(text.find("(os error 2)"), std::string::npos) << text;
}

}  // namespace
