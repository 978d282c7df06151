// Loading feeds from a real HTTP server on loopback and from files, with the cache that
// stands in for a source that fails within the hour.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/calendar/calendar_fetcher.h"
#include "core/calendar/event_json.h"
#include "core/planner/enhanced_planner_generator.h"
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
        // Answers only once `gate_size` requests wait here together (at most 10 s): sources
        // loaded one after another never get there.
        _server.Get("/gate.ics",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        record(request);
                        std::unique_lock lock(_mutex);
                        ++_at_gate;
                        _released.notify_all();
                        const bool opened = _released.wait_for(
                            lock, 10s, [this] { return _stopping || _at_gate >= _gate_size; });
                        response.status = opened && !_stopping ? 200 : 503;
                        response.set_content(FEED, "text/calendar");
                    });
        // Answers after a second (or when the test ends): later than the clients wait.
        _server.Get("/stall.ics",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        record(request);
                        std::unique_lock lock(_mutex);
                        _released.wait_for(lock, 1s, [this] { return _stopping; });
                        response.set_content(FEED, "text/calendar");
                    });
        // The body in chunks of 100 bytes, without a Content-Length.
        _server.Get(
            "/chunked.ics", [this](const httplib::Request& request, httplib::Response& response) {
                record(request);
                response.set_chunked_content_provider(
                    "text/calendar", [](size_t offset, httplib::DataSink& sink) {
                        if (offset >= 1000) {
                            sink.done();
                            return true;
                        }
                        const std::string chunk = offset == 0
                                                      ? "BEGIN:VCALENDAR\r\n" + std::string(83, 'X')
                                                      : std::string(100, 'X');
                        return sink.write(chunk.data(), chunk.size());
                    });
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
    int requests() const {
        std::lock_guard lock(_mutex);
        return _requests;
    }
    void set_gate_size(int size) {
        std::lock_guard lock(_mutex);
        _gate_size = size;
    }

  private:
    void record(const httplib::Request& request) {
        std::lock_guard lock(_mutex);
        ++_requests;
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
    int _requests = 0;
    int _at_gate = 0;
    int _gate_size = 1;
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
    // The cache holds the list in its JSON form, with what it was made for.
    const auto cached =
        testing::read_file(fetcher.cache_folder() /
                           (CalendarFetcher::_get_cache_key(server.url("/feed.ics")) + ".json"));
    nlohmann::ordered_json expected = nlohmann::ordered_json::object();
    expected["year"] = 2025;
    expected["time_zone"] = "America/New_York";
    expected["events"] = events_to_json(events);
    EXPECT_EQ(cached, dump_ascii_json(expected));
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
    // Read back from the cache, dates and date-times are what they were.
    EXPECT_TRUE(cached[0]->date("start_date"));
    EXPECT_TRUE(cached[0]->date("end_date"));
    ASSERT_TRUE(cached[0]->date_time("start"));
    EXPECT_EQ(format_iso_date_time(*cached[0]->date_time("start")), "2025-03-10T14:00:00+00:00");
    ASSERT_TRUE(cached[1]->date("end"));
    EXPECT_EQ(*cached[1]->date("end"), (Date{2025, 3, 12}));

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
    const auto cache = nlohmann::ordered_json::parse(testing::read_file(
        fetcher.cache_folder() / (CalendarFetcher::_get_cache_key(url) + ".json")));
    EXPECT_EQ(cache.at("events"), nlohmann::ordered_json::array());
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

// A cached list stands in only for a load of the same source, year and zone.
TEST_F(FeedLoading, CacheStandsInOnlyForTheYearAndZoneItWasMadeFor) {
    const std::string url = server.url("/feed.ics");
    const auto cache_path =
        fetcher.cache_folder() / (CalendarFetcher::_get_cache_key(url) + ".json");
    ASSERT_EQ(fetcher.fetch_calendar(url, "UTC", 2025).size(), 2u);
    const std::string made = testing::read_file(cache_path);
    const auto made_json = nlohmann::ordered_json::parse(made);
    server.answer(404, "");

    auto with = [&](const char* key, nlohmann::ordered_json value) {
        auto changed = made_json;
        changed[key] = std::move(value);
        return changed.dump(2);
    };
    struct Case {
        const char* name;
        std::string file;
        int year;
        std::string zone;
        size_t events;
    };
    const std::vector<Case> cases = {
        {"same year and zone", made, 2025, "UTC", 2},
        {"another year", made, 2026, "UTC", 0},
        {"another zone", made, 2025, "America/New_York", 0},
        {"year missing", with("year", nullptr), 2025, "UTC", 0},
        {"bare list of an earlier version", made_json.at("events").dump(2), 2025, "UTC", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::write_file(cache_path, c.file);
        diagnostics.clear();
        EXPECT_EQ(fetcher.fetch_calendar(url, c.zone, c.year).size(), c.events);
        EXPECT_EQ(diagnostics.size(), c.events ? 2u : 1u);
    }
}

// One file per source, rewritten by each load: loading other years and zones adds nothing,
// and the file holds the list of the last load only.
TEST_F(FeedLoading, CacheKeepsOneFilePerSourceHoldingTheLastLoad) {
    const std::string url = server.url("/feed.ics");
    server.answer(200,
                  "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:d\r\nSUMMARY:Daily\r\n"
                  "DTSTART:20200101T090000Z\r\nDTEND:20200101T100000Z\r\nRRULE:FREQ=DAILY\r\n"
                  "END:VEVENT\r\nEND:VCALENDAR\r\n");
    for (const auto& [year, zone] : std::vector<std::pair<int, std::string>>{
             {2024, "UTC"}, {2026, "Asia/Tokyo"}, {2025, "UTC"}}) {
        const EventList events = fetcher.fetch_calendar(url, zone, year);
        const auto cache = nlohmann::ordered_json::parse(testing::read_file(
            fetcher.cache_folder() / (CalendarFetcher::_get_cache_key(url) + ".json")));
        EXPECT_EQ(cache.at("year"), year);
        EXPECT_EQ(cache.at("events").size(), events.size());
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fetcher.cache_folder()),
                            std::filesystem::directory_iterator()),
              1);
}

// A record as text that tells the kind of each value (date, date-time, text, flag).
std::string describe(const Event& event) {
    static constexpr const char* KINDS[] = {"text", "flag", "date", "date-time"};
    std::string text;
    for (const auto& [name, value] : event.fields()) {
        const nlohmann::ordered_json one = event_to_json(Event(Event::Fields{{name, value}}));
        text += name.str() + "=" + KINDS[value.index()] + ":" + one.begin()->dump() + " ";
    }
    return text;
}

std::string describe(const DayMap& day_map) {
    std::string text;
    for (const auto& [day, events] : day_map) {
        text += day + "\n";
        for (const EventPtr& event : events)
            text += "  " + describe(*event) + "\n";
    }
    return text;
}

// The planner made while the feed is down (from the cache) is the one made from the feed:
// a 22:00 to 02:00 event still lies on both days.
TEST_F(FeedLoading, CacheGivesTheSamePlannerAsTheFeed) {
    server.answer(200,
                  "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                  "BEGIN:VEVENT\r\nUID:t\r\nSUMMARY:Timed\r\nDTSTART:20250310T130000Z\r\n"
                  "DTEND:20250310T143000Z\r\nEND:VEVENT\r\n"
                  "BEGIN:VEVENT\r\nUID:o\r\nSUMMARY:Overnight\r\nDTSTART:20250315T020000Z\r\n"
                  "DTEND:20250315T060000Z\r\nEND:VEVENT\r\n"
                  "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:All day\r\nDTSTART;VALUE=DATE:20250312\r\n"
                  "END:VEVENT\r\n"
                  "BEGIN:VEVENT\r\nUID:m\r\nSUMMARY:Trip\r\nDTSTART;VALUE=DATE:20250320\r\n"
                  "DTEND;VALUE=DATE:20250323\r\nEND:VEVENT\r\n"
                  "BEGIN:VEVENT\r\nUID:n\r\nSUMMARY:Eve\r\nDTSTART:20260101T040000Z\r\n"
                  "DTEND:20260101T070000Z\r\nEND:VEVENT\r\n"
                  "END:VCALENDAR\r\n");
    const std::vector<std::string> sources = {server.url("/feed.ics")};
    const DayMap fresh = fetcher.fetch_multiple_calendars(sources, "America/New_York", 2025);
    server.answer(503, "");
    diagnostics.clear();
    const DayMap cached = fetcher.fetch_multiple_calendars(sources, "America/New_York", 2025);
    ASSERT_EQ(diagnostics.back(), "Using cached data for " + sources[0]);

    // 22:00 EDT on the 14th to 02:00 on the 15th; Dec 31 23:00 EST to 02:00 on Jan 1.
    ASSERT_EQ(fresh.count("2025-03-14"), 1u);
    EXPECT_EQ(describe(cached), describe(fresh));
    PlannerSettings settings;
    settings.year = 2025;
    const EnhancedPlannerGenerator generator(settings);
    const DayMap fresh_pages = generator._split_multi_day_events(fresh);
    EXPECT_EQ(fresh_pages.count("2025-03-15"), 1u);
    EXPECT_EQ(describe(generator._split_multi_day_events(cached)), describe(fresh_pages));
}

TEST_F(FeedLoading, WebcalIsRequestedAsHttpsAndKeepsItsSourceText) {
    // The loopback server speaks plain HTTP, so the https request fails; the cache of the
    // rewritten address then stands in, and its records take the webcal text as source.
    const std::string https_url = "https://" + server.address() + "/feed.ics";
    testing::write_file(
        fetcher.cache_folder() / (CalendarFetcher::_get_cache_key(https_url) + ".json"),
        R"({"year": 2025, "time_zone": "UTC", "events": [{"title": "Cached", "all_day": true,
            "start_date": "2025-03-10", "end_date": "2025-03-10", "start": "2025-03-10",
            "end": "2025-03-10"}]})");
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

// A device would be read until memory runs out, a FIFO would wait for a writer for ever.
TEST_F(FeedLoading, OnlyRegularFilesAreReadAsFeeds) {
    const auto fifo = home.path() / "feed.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(home.path() / "folder.ics");
    // Should a load open the FIFO and wait, a writer comes and goes, so the test still ends.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        while (!done) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(10ms);
        }
    });
    for (const std::filesystem::path& path :
         {std::filesystem::path("/dev/zero"), fifo, home.path() / "folder.ics"}) {
        SCOPED_TRACE(path);
        diagnostics.clear();
        const std::string url = "file://" + path.string();
        EXPECT_TRUE(fetcher.fetch_calendar(url, "UTC", 2025).empty());
        EXPECT_EQ(diagnostics, std::vector<std::string>{"Error fetching calendar from " + url +
                                                        ": Cannot read " + path.string() +
                                                        ": not a regular file"});
    }
    done = true;
    writer.join();
}

// The limit counts what arrives: a file that claims no size (/proc), a body without a
// Content-Length.
TEST_F(FeedLoading, FeedSizeLimitCountsTheBytesRead) {
    fetcher.set_max_feed_bytes(200);
    const std::string too_large = "The calendar is larger than the limit of 200 bytes";
    const std::string response_too_large = "The response is larger than the limit of 200 bytes";
    struct Case {
        std::string url;
        std::string error;  // empty: loads
    };
    const std::string small_file = home.path().string() + "/small.ics";
    testing::write_file(small_file, EMPTY_FEED);
    const Case cases[] = {
        {"file:///proc/self/status", too_large},
        {server.url("/chunked.ics"), response_too_large},
        {server.url("/feed.ics"), response_too_large},
        {"file://" + small_file, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        diagnostics.clear();
        EXPECT_TRUE(fetcher.fetch_calendar(c.url, "UTC", 2025).empty());
        if (c.error.empty()) {
            EXPECT_TRUE(diagnostics.empty()) << diagnostics[0];
        } else {
            EXPECT_EQ(diagnostics, std::vector<std::string>{"Error fetching calendar from " +
                                                            c.url + ": " + c.error});
        }
    }
}

// Three sources that answer only when all three are asked at once.
TEST_F(FeedLoading, SourcesLoadAtTheSameTimeAndKeepTheirOrder) {
    server.set_gate_size(3);
    fetcher.set_http_timeout(5s);
    const std::vector<std::string> sources = {
        server.url("/gate.ics?n=1"), server.url("/gate.ics?n=2"), server.url("/gate.ics?n=3")};
    const DayMap day_map = fetcher.fetch_multiple_calendars(sources, "UTC", 2025);
    EXPECT_TRUE(diagnostics.empty()) << diagnostics[0];
    ASSERT_EQ(day_map.count("2025-03-10"), 1u);
    std::vector<std::string> order;
    for (const EventPtr& event : day_map.at("2025-03-10"))
        order.push_back(*event->text("source_url"));
    EXPECT_EQ(order, sources);
}

// The time-out holds for all sources together: when it has run out, sources not yet asked
// fail without a request.
// Stalled feeds use up the one time-out; a local file after them is still read.
TEST_F(FeedLoading, OneTimeOutForAllSources) {
    fetcher.set_http_timeout(300ms);
    std::vector<std::string> sources;
    for (size_t i = 0; i < 2 * MAX_PARALLEL_LOADS; ++i)
        sources.push_back(server.url("/stall.ics?n=" + std::to_string(i)));
    const std::string local = home.path().string() + "/local.ics";
    testing::write_file(local, EMPTY_FEED);
    std::vector<std::string> all = sources;
    all.push_back("file://" + local);
    const CalendarFetchResult result = fetcher.fetch_calendars(all, "UTC", 2025);
    EXPECT_FALSE(result.all_failed());
    EXPECT_EQ(result.failed_sources, sources);
    EXPECT_LE(server.requests(), static_cast<int>(MAX_PARALLEL_LOADS));
    ASSERT_EQ(diagnostics.size(), sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(diagnostics[i].rfind("Error fetching calendar from " + sources[i] + ": ", 0), 0u)
            << diagnostics[i];
    }
}

// A source fails when it gives neither data nor a fresh cache of this year and zone; one
// that loads empty, or whose fresh cache stands in, does not.
TEST_F(FeedLoading, FetchTellsWhichSourcesFailed) {
    const std::string empty_file = home.path().string() + "/empty.ics";
    testing::write_file(empty_file, EMPTY_FEED);
    const std::string cached = server.url("/feed.ics?cached=1");
    const std::string cached_empty = server.url("/feed.ics?cached=empty");
    const std::string other_year = server.url("/feed.ics?cached=2024");
    const std::string missing = "file://" + home.path().string() + "/missing.ics";
    ASSERT_EQ(fetcher.fetch_calendar(cached, "UTC", 2025).size(), 2u);
    ASSERT_EQ(fetcher.fetch_calendar(other_year, "UTC", 2024).size(), 0u);
    server.answer(200, EMPTY_FEED);
    ASSERT_EQ(fetcher.fetch_calendar(cached_empty, "UTC", 2025).size(), 0u);
    server.answer(404, "");

    const std::vector<std::string> sources = {"file://" + empty_file, cached, cached_empty,
                                              other_year, missing};
    const CalendarFetchResult result = fetcher.fetch_calendars(sources, "UTC", 2025);
    EXPECT_EQ(result.failed_sources, (std::vector<std::string>{other_year, missing}));
    EXPECT_FALSE(result.all_failed());
    EXPECT_EQ(result.failed_source_list(), other_year + ", " + missing);
    EXPECT_EQ(result.day_map.count("2025-03-10"), 1u);

    const CalendarFetchResult none = fetcher.fetch_calendars({other_year, missing}, "UTC", 2025);
    EXPECT_TRUE(none.all_failed());
    EXPECT_TRUE(none.day_map.empty());
    EXPECT_FALSE(fetcher.fetch_calendars({}, "UTC", 2025).all_failed());
}

// What a source's report says once it is read fresh, and once its fresh cache stands in after
// the server failed; a source never read fails with nothing to stand in.
TEST_F(FeedLoading, ReportTellsWhetherTheCacheStoodIn) {
    struct Seen {
        SourceOutcome outcome;
        bool cache_used;
        std::string error;
        size_t records;
        size_t events_read;
        bool operator==(const Seen&) const = default;
    };
    const auto seen = [](const CalendarFetchResult& result) {
        std::vector<Seen> all;
        for (const SourceImport& source : result.report.sources) {
            all.push_back({source.outcome, source.cache_used(), source.error, source.records,
                           source.feed.events_read});
        }
        return all;
    };
    const std::string feed = server.url("/feed.ics");
    const std::string never_read = server.url("/feed.ics?never=read");
    server.answer(200, FEED);
    const CalendarFetchResult fresh = fetcher.fetch_calendars({feed}, "UTC", 2025);
    EXPECT_EQ(seen(fresh), (std::vector<Seen>{{SourceOutcome::loaded, false, "", 2, 2}}));
    EXPECT_EQ(fresh.report.sources[0].source, feed);

    server.answer(500, "down");
    const CalendarFetchResult later = fetcher.fetch_calendars({feed, never_read}, "UTC", 2025);
    EXPECT_EQ(seen(later),
              (std::vector<Seen>{
                  {SourceOutcome::from_cache, true, "HTTP Error 500: Internal Server Error", 2, 0},
                  {SourceOutcome::failed, false, "HTTP Error 500: Internal Server Error", 0, 0}}));
    EXPECT_EQ(later.day_map.count("2025-03-10"), 1u);
    EXPECT_EQ(later.failed_sources, std::vector<std::string>{never_read});
}

TEST(CacheKey, IsTheMd5OfTheAddress) {
    EXPECT_EQ(CalendarFetcher::_get_cache_key("https://example.com/cal.ics"),
              "ceada45f1e0cc731f33fbf2663ebfd71");
}

}  // namespace
}  // namespace orvela
