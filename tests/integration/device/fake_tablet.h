// Tests of device sync run inside scripts/fake-tablet (the test program is started through it):
// the tablet's document folder, its web interface's answers and its records are reached here.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/device/sync_manager.h"
#include "core/device/tablet_endpoint.h"
#include "core/utils/diagnostics.h"
#include "support/temp_home.h"

namespace orvela::testing {

// A port on which nothing listens inside the fake tablet's namespace: a web interface that is
// switched off, or a tablet that is absent.
inline constexpr int CLOSED_PORT = 9;

class FakeTablet {
  public:
    // Why the tests cannot run here, or nothing when they run inside the fake tablet.
    static std::optional<std::string> unavailable_reason();

    std::string address() const;
    std::string password() const;
    std::filesystem::path documents() const;
    std::filesystem::path state() const;

    // Writes one file of the document folder.
    void put(const std::string& name, std::string_view data) const;
    std::string get(const std::string& name) const;
    bool has(const std::string& name) const;
    // Every file below the document folder with its bytes, by relative path.
    std::map<std::string, std::string> snapshot() const;

    // A document in the tablet's own (multi-line) layout, with handwriting-like extra files.
    void seed_document(const std::string& uuid, const std::string& visible_name,
                       bool deleted = false, const std::string& parent = "",
                       int page_count = 0) const;

    void set_web_answer(const std::string& answer) const;         // GET / at the address
    void set_second_web_answer(const std::string& answer) const;  // GET / at the next address
    void set_upload_answer(const std::string& answer) const;      // POST /upload
    std::vector<std::string> web_requests() const;
    // Files received by the web interface, by their stored names ("N-FILENAME").
    std::map<std::string, std::string> web_uploads() const;
    std::vector<std::string> systemctl_calls() const;
    // SSH server processes alive now (the listener and one per open connection).
    int ssh_server_processes() const;
};

class FakeTabletTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    TabletEndpoint endpoint(bool web_on = true) const;
    std::unique_ptr<RemarkableSyncManager> make_manager(bool web_on = true) const;
    std::unique_ptr<RemarkableSyncManager> make_manager(const TabletEndpoint& endpoint) const;
    // A local "PDF" with the given bytes.
    std::filesystem::path make_pdf(const std::string& name, const std::string& bytes) const;

    std::vector<std::string> console() const;
    void clear_console();
    bool console_has(const std::string& line) const;
    // Index of the first console line that starts with `prefix`, or -1.
    int console_index(const std::string& prefix) const;
    int console_count(const std::string& prefix) const;
    // Waits (bounded) until the server has closed every connection.
    bool wait_for_connections_closed() const;

    TempHome home;
    TempDir work;
    FakeTablet tablet;

  private:
    mutable std::mutex _console_mutex;
    std::vector<std::string> _console;
    std::unique_ptr<ScopedDiagnosticSink> _sink;
};

}  // namespace orvela::testing
