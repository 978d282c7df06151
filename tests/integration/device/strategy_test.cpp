// Detection and the sync strategy against the fake tablet: probes, routes, web uploads.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/device/sync_messages.h"
#include "fake_tablet.h"

namespace orvela::testing {
namespace {

// Tests build a manager on the fixture's fake tablet, run detection or a whole sync, and compare
// what comes back with the requests, uploads and files the tablet recorded and with the console
// lines. The first group covers detection: an open SSH port makes the tablet connected, and the
// web probe then decides the connection info. The second covers the order of routes: with a
// password SSH goes first and the web interface is the fallback, without one the web goes first
// and SSH comes after it. That order is visible only in the console text, so changed wording there
// can break these tests.
const std::string STORED = "11111111-1111-4111-8111-111111111111";
const std::string PLANNER = "2026 Daily Planner.pdf";
const std::string NEW_PDF = "%PDF-1.4 the new planner";

using DetectionTest = FakeTabletTest;

TEST_F(DetectionTest, AbsentTabletIsNotConnectedAndGetsNoHttpRequest) {
    TabletEndpoint absent = endpoint(true);
    // Only the SSH port is changed, so the empty request list below shows that a closed SSH port
    // ends detection before any web probe is sent.
    absent.ssh_port = CLOSED_PORT;
    auto manager = make_manager(absent);
    const auto result = manager->detect_device();
    EXPECT_FALSE(result.connected);
    EXPECT_FALSE(result.connection_info);
    EXPECT_FALSE(manager->is_device_reachable());
    EXPECT_TRUE(tablet.web_requests().empty());

    // The sync detects the tablet for itself: even with the right password it stops before a route
    // is chosen, so no route line reaches the console.
    const auto sync = manager->sync_document(make_pdf("p.pdf", NEW_PDF), PLANNER, tablet.password(),
                                             std::nullopt);
    EXPECT_FALSE(sync.success);
    EXPECT_EQ(sync.message, DEVICE_NOT_DETECTED_TEXT);
    EXPECT_FALSE(sync.doc_uuid);
    EXPECT_TRUE(tablet.web_requests().empty());
    EXPECT_TRUE(tablet.web_uploads().empty());
    EXPECT_TRUE(console().empty());
}

TEST_F(DetectionTest, ConnectionInfoFollowsTheWebAnswers) {
    struct Case {
        const char* name;
        bool web_on;
        std::string first;
        std::string second;
        std::optional<std::string> info;
        std::optional<std::string> url;
    };
    // Only status 200 counts as a web interface: 201 leaves the tablet on SSH just as 404 and 500
    // do. In the last row the 404 from the first address sends the probe on to the second. Every
    // row stays connected, because SSH is open in all of them.
    const Case cases[] = {
        {"web interface switched off", false, "off", "off", CONNECTION_INFO_SSH, std::nullopt},
        {"answers 404", true, "404", "off", CONNECTION_INFO_SSH, std::nullopt},
        {"answers 500", true, "500", "off", CONNECTION_INFO_SSH, std::nullopt},
        {"answers 201", true, "201", "off", CONNECTION_INFO_SSH, std::nullopt},
        {"answers 200", true, "200", "off", CONNECTION_INFO_WEB, "http://10.11.99.1"},
        {"only the next address answers", true, "404", "200", CONNECTION_INFO_WEB,
         "http://10.11.99.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tablet.set_web_answer(c.first);
        tablet.set_second_web_answer(c.second);
        // A manager keeps the address it found even when a later probe fails, so each row needs a
        // fresh one to be independent of the rows before it.
        auto manager = make_manager(c.web_on);
        const auto result = manager->detect_device();
        EXPECT_TRUE(result.connected);
        EXPECT_EQ(result.connection_info, c.info);
        EXPECT_EQ(manager->web_interface_url(), c.url);
    }
}

// Two successful probes must give one console line. After the failed third probe the URL is still
// set, so only the return value tells whether the web interface answers now.
TEST_F(DetectionTest, WebInterfaceLineIsWrittenOncePerManager) {
    auto manager = make_manager(true);
    EXPECT_TRUE(manager->_detect_web_interface());
    EXPECT_TRUE(manager->_detect_web_interface());
    tablet.set_web_answer("500");
    EXPECT_FALSE(manager->_detect_web_interface());
    EXPECT_EQ(manager->web_interface_url(), "http://10.11.99.1") << "a failed probe keeps it";
    EXPECT_EQ(console(),
              std::vector<std::string>{"Detected reMarkable web interface at http://10.11.99.1"});
}

class StrategyTest : public FakeTabletTest {
  protected:
    // The route lines of the console, in order.
    std::vector<std::string> routes_tried() const {
        std::vector<std::string> routes;
        for (const auto& line : console()) {
            // A position of 0 from rfind means the line starts with the text; whatever follows is
            // ignored, and lines with none of the three openings are skipped. If one of these
            // messages is reworded, its route silently drops out of the list.
            if (line.rfind("Using SSH upload", 0) == 0)
                routes.push_back("ssh with password");
            if (line.rfind("Using web interface", 0) == 0)
                routes.push_back("web");
            if (line.rfind("Trying SSH upload", 0) == 0)
                routes.push_back("ssh without password");
        }
        return routes;
    }
};

TEST_F(StrategyTest, EveryReachableRouteRowFailsWithItsText) {
    // SSH is open on a present tablet; every route here fails: the login is refused and the
    // web interface answers the upload with 500.
    struct Case {
        const char* name;
        std::optional<std::string> password;
        bool web_on;
        std::vector<std::string> routes;
        // Points at the shared message constant, so the table follows the text when it is changed.
        const std::string* text;
    };
    // The password decides the order and the web interface decides the text. With "wrong" and the
    // web off, only SSH is tried and the result is NO_UPLOAD_ROUTE_TEXT; with the web on, the
    // result is WEB_UPLOAD_FAILED_TEXT, even when SSH was the last route to fail. An empty
    // password behaves like none.
    const Case cases[] = {
        {"password, web", "wrong", true, {"ssh with password", "web"}, &WEB_UPLOAD_FAILED_TEXT},
        {"password, no web", "wrong", false, {"ssh with password"}, &NO_UPLOAD_ROUTE_TEXT},
        {"no password, web",
         std::nullopt,
         true,
         {"web", "ssh without password"},
         &WEB_UPLOAD_FAILED_TEXT},
        {"empty password, no web", "", false, {"ssh without password"}, &NO_UPLOAD_ROUTE_TEXT},
    };
    // The probe answer is set separately and stays good, so detection still finds the web
    // interface and the failure comes at the upload itself.
    tablet.set_upload_answer("500");
    tablet.seed_document(STORED, "2026 Daily Planner");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = make_manager(c.web_on);
        // Cleared after the manager is made, so routes_tried sees the lines of this row's sync
        // alone.
        clear_console();
        const auto result =
            manager->sync_document(make_pdf("p.pdf", NEW_PDF), PLANNER, c.password, STORED);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message, *c.text);
        EXPECT_FALSE(result.doc_uuid);
        EXPECT_EQ(routes_tried(), c.routes);
        EXPECT_FALSE(manager->has_ssh_connection());
    }
    // After all four failed rows the seeded document still holds its first bytes.
    EXPECT_EQ(tablet.get(STORED + ".pdf"), "%PDF-1.4 old planner " + STORED);
    EXPECT_TRUE(tablet.web_uploads().empty());
    EXPECT_TRUE(wait_for_connections_closed());
}

TEST_F(StrategyTest, WrongPasswordFallsBackToTheWebInterface) {
    tablet.seed_document(STORED, "2026 Daily Planner");
    auto manager = make_manager(true);
    // The local name differs from the planner name to show where each is used: the tablet receives
    // the planner name, while the "Uploading" line shows the local one.
    const auto result = manager->sync_document(make_pdf("local name.pdf", NEW_PDF), PLANNER,
                                               std::string("wrong"), STORED);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, "\u2713 Document synced successfully");
    EXPECT_FALSE(result.doc_uuid) << "a web upload names no document";
    ASSERT_TRUE(result.ssh_fallback_reason);
    EXPECT_EQ(result.ssh_fallback_reason->rfind(
                  "Failed to sync via SSH: SSH Connection Failed: SSH Authentication Failed", 0),
              0u);
    EXPECT_EQ(tablet.web_uploads(),
              (std::map<std::string, std::string>{{"1-" + PLANNER, NEW_PDF}}));
    const auto requests = tablet.web_requests();
    ASSERT_FALSE(requests.empty());
    // The upload is the last request, after the probes. NEW_PDF is 24 bytes long, so the line ends
    // in "|application/pdf|24".
    EXPECT_EQ(requests.back(), "10.11.99.1 POST /upload file=" + PLANNER + "|application/pdf|" +
                                   std::to_string(NEW_PDF.size()));
    EXPECT_EQ(console_count("SSH upload failed: Failed to sync via SSH: SSH Connection Failed: "
                            "SSH Authentication Failed"),
              1);
    for (const char* line :
         {"Falling back to web interface...", "Uploading local name.pdf via web interface...",
          "Successfully uploaded to device via web interface",
          "\u2713 Upload successful via web interface",
          "Note: Used web interface fallback - old versions must be deleted manually"}) {
        EXPECT_TRUE(console_has(line)) << line;
    }
    // The web route adds a document and leaves the stored one in place, so the user has to be told
    // to delete the old version.
    EXPECT_TRUE(console_has("Note: Old versions of '" + PLANNER + "' must be deleted manually"));
    EXPECT_EQ(tablet.get(STORED + ".pdf"), "%PDF-1.4 old planner " + STORED);
    EXPECT_FALSE(manager->has_ssh_connection());
}

TEST_F(StrategyTest, WebUploadAcceptsStatus201AndUsesTheAddressThatAnswered) {
    tablet.set_web_answer("404");
    tablet.set_second_web_answer("200");
    // An upload may answer 201, although the same status does not count for a probe.
    tablet.set_upload_answer("201");
    auto manager = make_manager(true);
    // With no document name given, the upload takes the name of the local file, planner.pdf.
    const auto result =
        manager->sync_document(make_pdf("planner.pdf", NEW_PDF), std::nullopt, std::nullopt, {});
    EXPECT_TRUE(result.success) << result.message;
    EXPECT_FALSE(result.doc_uuid);
    EXPECT_FALSE(result.ssh_fallback_reason) << "no SSH upload was tried";
    EXPECT_EQ(tablet.web_uploads(),
              (std::map<std::string, std::string>{{"1-planner.pdf", NEW_PDF}}));
    EXPECT_EQ(tablet.web_requests().back().rfind("10.11.99.2 POST /upload", 0), 0u);
    // The fallback note belongs to a failed SSH attempt; here the web interface was the first
    // choice, so it must not appear.
    EXPECT_FALSE(
        console_has("Note: Used web interface fallback - old versions must be deleted "
                    "manually"));
    EXPECT_EQ(routes_tried(), std::vector<std::string>{"web"});
}

TEST_F(StrategyTest, PasswordOverSshReplacesAndReportsTheIdentifier) {
    tablet.seed_document(STORED, "2026 Daily Planner");
    auto manager = make_manager(true);
    // The web interface is on as well, but a successful SSH upload ends the search for a route.
    // The PDF is written under the stored identifier, which comes back unchanged.
    const auto result =
        manager->sync_document(make_pdf("p.pdf", NEW_PDF), PLANNER, tablet.password(), STORED);
    EXPECT_TRUE(result.success) << result.message;
    EXPECT_EQ(result.message, "\u2713 Document synced successfully");
    EXPECT_EQ(result.doc_uuid, STORED);
    EXPECT_EQ(tablet.get(STORED + ".pdf"), NEW_PDF);
    EXPECT_TRUE(tablet.web_uploads().empty());
    EXPECT_EQ(routes_tried(), std::vector<std::string>{"ssh with password"});
}

TEST_F(StrategyTest, MissingLocalFileIsReportedWithItsPath) {
    auto manager = make_manager(true);
    const auto missing = (work.path() / "nowhere" / "planner.pdf").string();
    const auto result = manager->sync_document(missing, PLANNER, tablet.password(), STORED);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "Local PDF not found: " + missing);
    EXPECT_TRUE(tablet.web_uploads().empty());
    // The local file is checked before any connection is opened, so a wrong path costs no login.
    EXPECT_EQ(console_count("Connecting to reMarkable via SSH"), 0);
}

}  // namespace
}  // namespace orvela::testing
