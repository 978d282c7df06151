// Loading feeds from a real HTTP server on loopback and from files, with the cache that
// stands in for a source that fails within the hour.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/calendar/calendar_fetcher.h"
#include "core/calendar/event_json.h"
#include "core/utils/diagnostics.h"
#include "support/temp_home.h"

namespace orvela {
namespace {

using namespace std::chrono_literals;

const std::string FEED =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:1\r\nSUMMARY:Review\r\n"
    "DTSTART:20250310T140000Z\r\nDTEND:20250310T150000Z\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\n"
    "UID:2\r\nSUMMARY:Holiday\r\nDTSTART;VALUE=DATE:20250312\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
const std::string EMPTY_FEED = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n";

// What the server received with the last request.
struct Received {
    std::string path;
    std::multimap<std::string, std::string> params;
    std::string cache_control;
    std::string pragma;
};

// A feed server on 127.0.0.1; each test sets what /feed.ics answers.
class FeedServer {
  public:
    FeedServer() {
        _server.Get("/feed.ics",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        record(request);
                        std::lock_guard lock(_mutex);
                        response.status = _status;
                        response.set_content(_body, "text/calendar");
                    });
        _server.Get("/old.ics",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        record(request);
                        response.set_redirect("/feed.ics");
                    });
        _server.Get("/slow.ics",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        record(request);
                        // Waits until the test ends, at most 5 s.
                        std::unique_lock lock(_mutex);
                        _released.wait_for(lock, 5s, [this] { return _stopping; });
                        response.set_content(FEED, "text/calendar");
                    });
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // Bounded wait until the accept loop runs, so that stop() always ends it.
        for (int i = 0; i < 5000 && !_server.is_running(); ++i)
            std::this_thread::sleep_for(1ms);
    }
    ~FeedServer() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _released.notify_all();
        _server.stop();
        _thread.join();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(_port); }
    void answer(int status, std::string body) {
        std::lock_guard lock(_mutex);
        _status = status;
        _body = std::move(body);
    }
    Received received() const {
        std::lock_guard lock(_mutex);
        return _received;
    }

  private:
    void record(const httplib::Request& request) {
        std::lock_guard lock(_mutex);
        _received.path = request.path;
        _received.params = {request.params.begin(), request.params.end()};
        _received.cache_control = request.get_header_value("Cache-Control");
        _received.pragma = request.get_header_value("Pragma");
    }

    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    mutable std::mutex _mutex;
    std::condition_variable _released;
    bool _stopping = false;
    int _status = 200;
    std::string _body = FEED;
    Received _received;
};

class FeedLoading : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            ::unsetenv(name);
        }
    }

    // Sets the modification time of a source's cache file to `age` ago.
    void age_cache(const std::string& url, std::chrono::minutes age) {
        const auto path = fetcher.cache_folder() / (CalendarFetcher::_get_cache_key(url) + ".json");
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
    }

    std::vector<std::string> diagnostics;
    ScopedDiagnosticSink sink{[this](std::string_view line) { diagnostics.emplace_back(line); }};
    testing::TempHome home;
    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(std::chrono::system_clock::now());
    CalendarFetcher fetcher{std::nullopt, clock};
    FeedServer server;
};

std::vector<std::string> titles(const EventList& events) {
    std::vector<std::string> result;
    for (const auto& event : events)
        result.push_back(event->text_or("title", "?"));
    return result;
}

TEST_F(FeedLoading, CacheFolderIsUnderHome) {
    EXPECT_EQ(fetcher.cache_folder(), home.path() / ".cache" / "orvela");
    EXPECT_TRUE(std::filesystem::is_directory(fetcher.cache_folder()));
}

TEST_F(FeedLoading, SuccessfulLoadSendsCacheBusterAndNoCacheHeaders) {
    const EventList events =
        fetcher.fetch_calendar(server.url("/feed.ics"), "America/New_York", 2025);
    EXPECT_EQ(titles(events), (std::vector<std::string>{"Review", "Holiday"}));
    EXPECT_EQ(*events[0]->text("start_time"), "10:00");
    const Received received = server.received();
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(clock->now().time_since_epoch()).count();
    EXPECT_EQ(received.params,
              (std::multimap<std::string, std::string>{{"_cb", std::to_string(seconds)}}));
    EXPECT_EQ(received.cache_control, "no-cache");
    EXPECT_EQ(received.pragma, "no-cache");
    EXPECT_TRUE(diagnostics.empty());
    // The cache holds the list in its JSON form.
    const auto cached =
        testing::read_file(fetcher.cache_folder() /
                           (CalendarFetcher::_get_cache_key(server.url("/feed.ics")) + ".json"));
    EXPECT_EQ(cached, dump_ascii_json(events_to_json(events)));
}

TEST_F(FeedLoading, AddressWithQueryGetsCacheBusterAppended) {
    fetcher.fetch_calendar(server.url("/feed.ics?token=abc"), "UTC", 2025);
    const Received received = server.received();
    EXPECT_EQ(received.params.count("token"), 1u);
    EXPECT_EQ(received.params.count("_cb"), 1u);
}

TEST_F(FeedLoading, RedirectIsFollowed) {
    EXPECT_EQ(titles(fetcher.fetch_calendar(server.url("/old.ics"), "UTC", 2025)),
              (std::vector<std::string>{"Review", "Holiday"}));
    EXPECT_EQ(server.received().path, "/feed.ics");
}

TEST_F(FeedLoading, NotFoundIsAFailureWithItsStatus) {
    server.answer(404, "no such calendar");
    EXPECT_TRUE(fetcher.fetch_calendar(server.url("/feed.ics"), "UTC", 2025).empty());
    EXPECT_EQ(diagnostics,
              std::vector<std::string>{"Error fetching calendar from " + server.url("/feed.ics") +
                                       ": HTTP Error 404: Not Found"});
}

TEST_F(FeedLoading, HtmlPageFailsTheValidityCheck) {
    server.answer(200, "<!DOCTYPE html><html><body>Sign in</body></html>");
    EXPECT_TRUE(fetcher.fetch_calendar(server.url("/feed.ics"), "UTC", 2025).empty());
    EXPECT_EQ(
        diagnostics,
        std::vector<std::string>{
            "Error: File does not appear to be a valid ICS calendar (missing BEGIN:VCALENDAR)"});
}

TEST_F(FeedLoading, SlowServerTimesOut) {
    fetcher.set_http_timeout(300ms);
    EXPECT_TRUE(fetcher.fetch_calendar(server.url("/slow.ics"), "UTC", 2025).empty());
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(
        diagnostics[0].rfind("Error fetching calendar from " + server.url("/slow.ics") + ": ", 0),
        0u)
        << diagnostics[0];
    EXPECT_NE(diagnostics[0].find("timed out"), std::string::npos) << diagnostics[0];
}

TEST_F(FeedLoading, CacheStandsInAt59MinutesButNotAt61) {
    const std::string url = server.url("/feed.ics");
    ASSERT_EQ(fetcher.fetch_calendar(url, "UTC", 2025).size(), 2u);
    server.answer(500, "");

    age_cache(url, 59min);
    const EventList cached = fetcher.fetch_calendar(url, "UTC", 2025);
    EXPECT_EQ(titles(cached), (std::vector<std::string>{"Review", "Holiday"}));
    EXPECT_EQ(diagnostics, (std::vector<std::string>{"Error fetching calendar from " + url +
                                                         ": HTTP Error 500: Internal Server Error",
                                                     "Using cached data for " + url}));
    // Read back from the cache: dates are dates, start and end stay text.
    EXPECT_TRUE(cached[0]->date("start_date"));
    EXPECT_TRUE(cached[0]->date("end_date"));
    EXPECT_EQ(*cached[0]->text("start"), "2025-03-10T14:00:00+00:00");
    EXPECT_EQ(*cached[1]->text("end"), "2025-03-12");

    diagnostics.clear();
    age_cache(url, 61min);
    EXPECT_TRUE(fetcher.fetch_calendar(url, "UTC", 2025).empty());
    EXPECT_EQ(diagnostics.size(), 1u);
}

TEST_F(FeedLoading, CacheFreshnessFollowsTheClock) {
    const std::string url = server.url("/feed.ics");
    fetcher.fetch_calendar(url, "UTC", 2025);
    server.answer(404, "");
    clock->advance(59min);
    EXPECT_EQ(fetcher.fetch_calendar(url, "UTC", 2025).size(), 2u);
    clock->advance(2min);
    EXPECT_TRUE(fetcher.fetch_calendar(url, "UTC", 2025).empty());
}

TEST_F(FeedLoading, EmptyLoadThenFailureGivesEmptyListWithoutCacheLine) {
    const std::string url = server.url("/feed.ics");
    server.answer(200, EMPTY_FEED);
    EXPECT_TRUE(fetcher.fetch_calendar(url, "UTC", 2025).empty());
    EXPECT_EQ(testing::read_file(fetcher.cache_folder() /
                                 (CalendarFetcher::_get_cache_key(url) + ".json")),
              "[]");
    server.answer(404, "");
    EXPECT_TRUE(fetcher.fetch_calendar(url, "UTC", 2025).empty());
    EXPECT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].find("Using cached data"), std::string::npos);
}

// Cache files are not flushed to disk before they replace the last one, so a crash can leave
// one empty or cut short: such a file stands in for nothing and is not reported.
TEST_F(FeedLoading, TornCacheFileIsReadAsAbsent) {
    const std::string url = server.url("/feed.ics");
    ASSERT_EQ(fetcher.fetch_calendar(url, "UTC", 2025).size(), 2u);
    const auto path = fetcher.cache_folder() / (CalendarFetcher::_get_cache_key(url) + ".json");
    const std::string whole = testing::read_file(path);
    server.answer(404, "");
    for (const size_t kept : {size_t{0}, whole.size() / 2, whole.size() - 1}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << whole.substr(0, kept);
        diagnostics.clear();
        EXPECT_TRUE(fetcher.fetch_calendar(url, "UTC", 2025).empty()) << kept;
        EXPECT_EQ(diagnostics.size(), 1u) << kept;
    }
}

TEST_F(FeedLoading, FailedLoadForAnotherYearReturnsTheLastGoodList) {
    const std::string url = server.url("/feed.ics");
    fetcher.fetch_calendar(url, "UTC", 2025);
    server.answer(404, "");
    const EventList events = fetcher.fetch_calendar(url, "UTC", 2026);
    EXPECT_EQ(titles(events), (std::vector<std::string>{"Review", "Holiday"}));
}

TEST_F(FeedLoading, WebcalIsRequestedAsHttpsAndKeepsItsSourceText) {
    // The loopback server speaks plain HTTP, so the https request fails; the cache of the
    // rewritten address then stands in, and its records take the webcal text as source.
    const std::string https_url = "https://" + server.address() + "/feed.ics";
    testing::write_file(
        fetcher.cache_folder() / (CalendarFetcher::_get_cache_key(https_url) + ".json"),
        R"([{"title": "Cached", "all_day": true, "start_date": "2025-03-10",
                            "end_date": "2025-03-10", "start": "2025-03-10", "end": "2025-03-10"}])");
    const std::string webcal_url = "webcal://" + server.address() + "/feed.ics";
    const DayMap day_map = fetcher.fetch_multiple_calendars({webcal_url}, "UTC", 2025);
    ASSERT_EQ(day_map.count("2025-03-10"), 1u);
    EXPECT_EQ(*day_map.at("2025-03-10")[0]->text("source_url"), webcal_url);
    ASSERT_EQ(diagnostics.size(), 2u);
    EXPECT_EQ(diagnostics[0].rfind("Error fetching calendar from " + https_url + ": ", 0), 0u)
        << diagnostics[0];
    EXPECT_EQ(diagnostics[1], "Using cached data for " + https_url);
}

TEST_F(FeedLoading, MultipleSourcesGroupIntoTheDayMapInSourceOrder) {
    server.answer(200, FEED);
    const std::string first = server.url("/feed.ics");
    const std::string second = server.url("/feed.ics?copy=1");
    const DayMap day_map = fetcher.fetch_multiple_calendars({first, second}, "UTC", 2025);
    ASSERT_EQ(day_map.size(), 2u);
    const EventList& day = day_map.at("2025-03-10");
    ASSERT_EQ(day.size(), 2u);
    EXPECT_EQ(*day[0]->text("source_url"), first);
    EXPECT_EQ(*day[1]->text("source_url"), second);
}

TEST_F(FeedLoading, FileAddressIsPercentDecoded) {
    const auto file = home.path() / "my calendar.ics";
    testing::write_file(file, FEED);
    const std::string url = "file://" + home.path().string() + "/my%20calendar.ics";
    EXPECT_EQ(fetcher.fetch_calendar(url, "UTC", 2025).size(), 2u);
    EXPECT_TRUE(diagnostics.empty());
}

TEST_F(FeedLoading, UnreadableFileWithNonAsciiNameIsReportedAsCorrupted) {
    const std::string url = "file://" + home.path().string() + "/caf%C3%A9.ics";
    EXPECT_TRUE(fetcher.fetch_calendar(url, "UTC", 2025).empty());
    EXPECT_EQ(diagnostics, std::vector<std::string>{"Error parsing calendar from " + url +
                                                    ": Invalid or corrupted ICS file format"});
}

TEST_F(FeedLoading, MissingFileWithPlainNameIsReportedWithItsReason) {
    const std::string url = "file://" + home.path().string() + "/missing.ics";
    EXPECT_TRUE(fetcher.fetch_calendar(url, "UTC", 2025).empty());
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0], "Error fetching calendar from " + url + ": Cannot open " +
                                  home.path().string() + "/missing.ics: No such file or directory");
}

TEST_F(FeedLoading, UnwritableCacheStillReturnsTheFreshList) {
    const std::string url = server.url("/feed.ics");
    std::filesystem::create_directories(fetcher.cache_folder() /
                                        (CalendarFetcher::_get_cache_key(url) + ".json"));
    EXPECT_EQ(fetcher.fetch_calendar(url, "UTC", 2025).size(), 2u);
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].rfind("Error saving to cache: ", 0), 0u) << diagnostics[0];
}

TEST(CacheKey, IsTheMd5OfTheAddress) {
    EXPECT_EQ(CalendarFetcher::_get_cache_key("https://example.com/cal.ics"),
              "ceada45f1e0cc731f33fbf2663ebfd71");
}

}  // namespace
}  // namespace orvela
