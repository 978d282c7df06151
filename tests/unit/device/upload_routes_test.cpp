/*
 * Checks the choice of upload routes from three facts: whether a password is given, whether SSH is
 * open and whether the web interface answers. Each row of the table is one test that compares the
 * planned routes, with their order, and the text to show on failure. A separate test guards the
 * layout of the long messages.
 */
#include <gtest/gtest.h>

#include "core/device/sync_manager.h"
#include "core/device/sync_messages.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

struct RouteRow {
    const char* name;
    bool password;
    bool ssh_open;
    bool web;
    std::vector<UploadRoute> routes;
    // A pointer, because the rows may be built during static initialization, before the texts of
    // another source file exist. Taking an address is fine then; the text itself is read only in
    // the test body.
    const std::string* failure_text;
};

// Lets GoogleTest print a row by its name instead of its raw bytes.
void PrintTo(const RouteRow& row, std::ostream* out) {
    *out << row.name;
}

class UploadRoutesTest : public ::testing::TestWithParam<RouteRow> {
  protected:
    testing::TempHome home;
};

TEST_P(UploadRoutesTest, RoutesAndFailureTextFollowTheTable) {
    const RouteRow& row = GetParam();
    const RoutePlan plan = plan_upload_routes(row.password, row.ssh_open, row.web);
    EXPECT_EQ(plan.routes, row.routes);
    EXPECT_EQ(plan.failure_text, *row.failure_text);
}

using R = UploadRoute;
// All eight combinations are listed. With a password, SSH comes before the web interface; without
// one, the web interface comes first. A password is of no use while SSH is closed. The failure
// text depends on the web interface alone, so "password_ssh" gets the text for no route although
// it has one.
INSTANTIATE_TEST_SUITE_P(
    Table, UploadRoutesTest,
    ::testing::Values(
        RouteRow{"password_ssh_web",
                 true,
                 true,
                 true,
                 {R::SshWithPassword, R::WebInterface},
                 &WEB_UPLOAD_FAILED_TEXT},
        RouteRow{"password_ssh", true, true, false, {R::SshWithPassword}, &NO_UPLOAD_ROUTE_TEXT},
        RouteRow{"password_web", true, false, true, {R::WebInterface}, &WEB_UPLOAD_FAILED_TEXT},
        RouteRow{"password_only", true, false, false, {}, &NO_UPLOAD_ROUTE_TEXT},
        RouteRow{"ssh_web",
                 false,
                 true,
                 true,
                 {R::WebInterface, R::SshWithoutPassword},
                 &WEB_UPLOAD_FAILED_TEXT},
        RouteRow{"ssh", false, true, false, {R::SshWithoutPassword}, &NO_UPLOAD_ROUTE_TEXT},
        RouteRow{"web", false, false, true, {R::WebInterface}, &WEB_UPLOAD_FAILED_TEXT},
        RouteRow{"nothing", false, false, false, {}, &NO_UPLOAD_ROUTE_TEXT}),
    [](const ::testing::TestParamInfo<RouteRow>& row) { return std::string(row.param.name); });

TEST(SyncMessagesTest, LongTextsHaveTheirLinesAndNoTrailingLineEnd) {
    for (const std::string* text : {&DEVICE_NOT_DETECTED_TEXT, &WEB_UPLOAD_FAILED_TEXT,
                                    &NO_UPLOAD_ROUTE_TEXT, &SSH_AUTHENTICATION_FAILED_TEXT}) {
        EXPECT_NE(text->back(), '\n');
    }
    EXPECT_NE(DEVICE_NOT_DETECTED_TEXT.find("\n     Settings \u2192 Software \u2192 Advanced "
                                            "\u2192 Developer mode \u2192 ON"),
              std::string::npos);
    const std::string developer = developer_mode_text("Connection refused");
    EXPECT_NE(developer.find("\n\u26a0\ufe0f  WARNING: Enabling Developer Mode will FACTORY "
                             "RESET your device!\nAll data will be erased. Back up first!\n\n"
                             "Technical error: Connection refused"),
              std::string::npos);
    // The number of line ends is fixed, so adding or removing a line in either message means
    // changing the count here.
    EXPECT_EQ(std::count(developer.begin(), developer.end(), '\n'), 13);
    EXPECT_EQ(std::count(NO_UPLOAD_ROUTE_TEXT.begin(), NO_UPLOAD_ROUTE_TEXT.end(), '\n'), 10);
}

}  // namespace
}  // namespace orvela
