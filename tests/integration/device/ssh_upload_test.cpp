// Replace-in-place over SSH against the fake tablet.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/device/sync_messages.h"
#include "core/device/tablet_document_json.h"
#include "fake_tablet.h"

namespace orvela::testing {
namespace {

using nlohmann::ordered_json;

// The leading digits fix the sort order STORED, OTHER, THIRD, which the name search test depends
// on.
const std::string STORED = "11111111-1111-4111-8111-111111111111";
const std::string OTHER = "22222222-2222-4222-8222-222222222222";
const std::string THIRD = "33333333-3333-4333-8333-333333333333";
// Documents are seeded under this name without ".pdf", the form in which the name search looks for
// it.
const std::string PLANNER = "2026 Daily Planner.pdf";
const std::string NEW_PDF = "%PDF-1.4 the new planner";

// Runs one SSH sync per call and checks its effect on the whole document folder. A test takes
// untouched_files() before the sync and compares it afterwards, so an unexpected change to a
// neighbour, to handwriting or to a thumbnail shows up as a difference.
class SshUploadTest : public FakeTabletTest {
  protected:
    // Every file of the tablet but the ones the upload may change.
    std::map<std::string, std::string> untouched_files(const std::string& replaced) const {
        auto files = tablet.snapshot();
        files.erase(replaced + ".pdf");
        files.erase(replaced + ".metadata");
        return files;
    }

    DeviceSyncResult sync_over_ssh(const std::string& filename,
                                   const std::optional<std::string>& stored,
                                   const ReplaceGuard& guard = {}) {
        // Passing false points the web port at a closed one, so nothing here can succeed through
        // the web interface.
        auto manager = make_manager(false);
        const auto result = manager->_sync_via_ssh(make_pdf("planner.pdf", NEW_PDF), filename,
                                                   tablet.password(), stored, guard);
        // The manager is still alive at this point, so it is the sync itself that must have closed
        // the connection, not the destructor.
        EXPECT_FALSE(manager->has_ssh_connection());
        EXPECT_TRUE(wait_for_connections_closed());
        return result;
    }

    // Needs others_before from untouched_files() of the same document, taken before the sync. The
    // kept name is the one already on the tablet, which may differ from the uploaded file's name.
    void expect_replaced(const std::string& uuid, const std::string& kept_name,
                         const std::map<std::string, std::string>& others_before) {
        EXPECT_EQ(tablet.get(uuid + ".pdf"), NEW_PDF);
        EXPECT_EQ(untouched_files(uuid), others_before);
        const auto metadata = ordered_json::parse(tablet.get(uuid + ".metadata"));
        EXPECT_EQ(metadata.at("visibleName"), kept_name);
        EXPECT_EQ(metadata.at("modified"), true);
        EXPECT_EQ(metadata.at("synced"), false);
        EXPECT_EQ(metadata.at("deleted"), false);
        EXPECT_EQ(metadata.at("parent"), "");
        // The tablet stores the time as a string of digits, hence the conversion; the bound is the
        // value every seeded document starts with.
        EXPECT_GT(std::stoll(metadata.at("lastModified").get<std::string>()), 1700000000000LL);
        // Parsing keeps the key order, so writing the parsed value again must give the very same
        // bytes if the file is in the tablet's form.
        EXPECT_EQ(tablet.get(uuid + ".metadata"), to_tablet_json(metadata)) << "one-line form";
        // Exactly one restart may be on record, so a test with several cases has to empty the log
        // before each one.
        EXPECT_EQ(tablet.systemctl_calls(), std::vector<std::string>{"restart xochitl"});
        EXPECT_TRUE(console_has("\u2713 PDF replaced - handwritten notes preserved!"));
        EXPECT_TRUE(console_has("\u2713 UI restarted - document should appear shortly"));
        // A temporary upload file that was not renamed or removed would still be in the folder
        // under a name containing "partial".
        for (const auto& [name, bytes] : tablet.snapshot()) {
            EXPECT_EQ(name.find("partial"), std::string::npos) << "left behind: " << name;
        }
    }
};

TEST_F(SshUploadTest, StoredIdentifierIsReplacedInPlace) {
    struct Case {
        const char* name;
        std::string parent;
    };
    // The live case has to come first: the console is not cleared between cases, so the trash
    // message of an earlier case would still be found when the live one expects none.
    for (const Case& c : {Case{"live document", ""}, Case{"document in the trash", "trash"}}) {
        SCOPED_TRACE(c.name);
        // Both cases share one fixture, so the documents and the restart log of the first must go
        // before the second is seeded.
        std::filesystem::remove_all(tablet.documents());
        write_file(tablet.state() / "systemctl.log", "");
        tablet.seed_document(STORED, "My Old Planner Name", false, c.parent);
        tablet.seed_document(OTHER, "2026 Daily Planner");  // a namesake that must not be chosen
        const auto before = untouched_files(STORED);

        const auto result = sync_over_ssh(PLANNER, STORED);

        EXPECT_TRUE(result.success);
        EXPECT_EQ(result.doc_uuid, STORED);
        EXPECT_FALSE(result.guard_warning);
        EXPECT_TRUE(console_has("Matched document by stored UUID: " + STORED));
        EXPECT_TRUE(
            console_has("Found existing document by UUID: " + STORED + " ('My Old Planner Name')"));
        // The message must appear for the trash case and be absent for the live one. The shared
        // check that follows expects an empty parent in both, which for the second case means the
        // document was moved.
        EXPECT_EQ(console_has("Document was in trash - moving to root"), c.parent == "trash");
        expect_replaced(STORED, "My Old Planner Name", before);
    }
}

TEST_F(SshUploadTest, StoredIdentifierNotLiveFallsBackToTheNameSearch) {
    // The flag seeds a deleted document under STORED; console_line is the message that explains
    // why the stored value could not be used.
    struct Case {
        const char* name;
        std::string stored;
        bool seed_stored_deleted;
        std::string console_line;
    };
    // Three ways for a stored value to lead nowhere: a deleted document, a well-formed identifier
    // with no files, and text that is no identifier at all. Each must end at OTHER through its
    // name.
    const Case cases[] = {
        {"deleted", STORED, true, "Document UUID " + STORED + " exists but is deleted"},
        {"missing", THIRD, false, "No document found with UUID: " + THIRD},
        {"not an identifier", "../../../etc/passwd", false,
         "No document found with UUID: ../../../etc/passwd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(tablet.documents());
        // The deleted document bears the searched name too, so the fallback must pass over it a
        // second time.
        if (c.seed_stored_deleted)
            tablet.seed_document(STORED, "2026 Daily Planner", true);
        tablet.seed_document(OTHER, "2026 Daily Planner");
        const auto before = untouched_files(OTHER);

        const auto result = sync_over_ssh(PLANNER, c.stored);

        EXPECT_EQ(result.doc_uuid, OTHER);
        EXPECT_TRUE(console_has(c.console_line));
        EXPECT_TRUE(
            console_has("Stored UUID " + c.stored + " not found on device, searching by name..."));
        EXPECT_TRUE(console_has("Found existing non-deleted document with UUID: " + OTHER));
        EXPECT_TRUE(
            console_has("Replacing existing document '2026 Daily Planner' (UUID: " + OTHER + ")"));
        EXPECT_EQ(tablet.get(OTHER + ".pdf"), NEW_PDF);
        // The deleted document's files are part of this comparison, so it must neither be revived
        // nor overwritten.
        EXPECT_EQ(untouched_files(OTHER), before);
        write_file(tablet.state() / "systemctl.log", "");
    }
}

TEST_F(SshUploadTest, NameSearchTakesTheFirstLiveFileNameInOrder) {
    // Seeded in another order than the names sort; the deleted one sorts first.
    tablet.seed_document(THIRD, "2026 Daily Planner");
    // In file name order the search meets 0000 (another name), 1111 (deleted), 2222 (live) and
    // 3333 (live), so OTHER must win although THIRD was seeded before it.
    tablet.seed_document(OTHER, "2026 Daily Planner");
    tablet.seed_document(STORED, "2026 Daily Planner", true);
    // The longer name sorts ahead of the others and begins with the searched one, so a match on
    // the beginning alone would pick the wrong document.
    tablet.seed_document("00000000-0000-4000-8000-000000000000", "2026 Daily Planner (copy)");
    // Metadata that cannot be parsed must not make the sync fail.
    tablet.put("ffffffff-0000-4000-8000-00000000000f.metadata", "{ not json");
    const auto before = untouched_files(OTHER);

    const auto result = sync_over_ssh(PLANNER, std::nullopt);

    EXPECT_EQ(result.doc_uuid, OTHER);
    EXPECT_TRUE(console_has("Skipping deleted document: " + tablet.documents().string() + "/" +
                            STORED + ".metadata"));
    EXPECT_EQ(tablet.get(OTHER + ".pdf"), NEW_PDF);
    // The second live namesake keeps its own old bytes: one sync replaces one document.
    EXPECT_EQ(tablet.get(THIRD + ".pdf"), "%PDF-1.4 old planner " + THIRD);
    EXPECT_EQ(untouched_files(OTHER), before);
}

TEST_F(SshUploadTest, OnlyADeletedNamesakeGivesANewDocumentInTheOneLineForm) {
    tablet.seed_document(STORED, "2026 Daily Planner", true);
    const auto before = tablet.snapshot();

    const auto result = sync_over_ssh(PLANNER, std::nullopt);

    // Stops the test before an empty optional is dereferenced.
    ASSERT_TRUE(result.doc_uuid);
    const std::string uuid = *result.doc_uuid;
    EXPECT_TRUE(is_document_uuid(uuid));
    EXPECT_NE(uuid, STORED);
    EXPECT_TRUE(console_has("No non-deleted documents found with name '2026 Daily Planner'"));
    EXPECT_TRUE(console_has("Creating new document '2026 Daily Planner' (UUID: " + uuid + ")"));
    EXPECT_TRUE(console_has("\u2713 New document created!"));

    const std::string metadata = tablet.get(uuid + ".metadata");
    const auto parsed = ordered_json::parse(metadata);
    // The time cannot be known in advance, so it is taken from the file itself; all other fields
    // and the exact formatting are still compared.
    EXPECT_EQ(metadata, to_tablet_json(new_document_metadata(
                            "2026 Daily Planner", parsed.at("lastModified").get<std::string>())));
    EXPECT_EQ(tablet.get(uuid + ".content"), to_tablet_json(new_document_content()));
    EXPECT_EQ(tablet.get(uuid + ".pdf"), NEW_PDF);
    EXPECT_EQ(metadata.find('\n'), std::string::npos);

    // With the three new files taken out, the folder must equal the earlier snapshot, so the
    // upload added nothing else and left the deleted namesake alone.
    auto after = tablet.snapshot();
    for (const char* extension : {".metadata", ".content", ".pdf"})
        after.erase(uuid + extension);
    EXPECT_EQ(after, before);
    EXPECT_EQ(tablet.systemctl_calls(), std::vector<std::string>{"restart xochitl"});
}

TEST_F(SshUploadTest, ShellCharactersInTheNameAreOnlyData) {
    // The name tells a shell to create this file, so its existence at the end would prove that
    // some part of the name was executed.
    const std::string marker = (tablet.state() / "injected").string();
    // Mixes both quote characters, both forms of command substitution, a separator, a background
    // sign, a pipe, a redirection and two non-ASCII letters, so that quoting which misses one of
    // them is likely to show.
    const std::string name = "it's \"my\" $(touch " + marker + ") `touch " + marker + "` ; touch " +
                             marker + " & | > planner \u00e9\u65e5";
    tablet.seed_document(OTHER, name);
    const auto before = untouched_files(OTHER);

    // The ".pdf" ending is dropped before the search, which is why the document seeded without it
    // is found.
    const auto found = sync_over_ssh(name + ".pdf", std::nullopt);
    EXPECT_EQ(found.doc_uuid, OTHER);
    EXPECT_EQ(tablet.get(OTHER + ".pdf"), NEW_PDF);
    EXPECT_EQ(untouched_files(OTHER), before);

    // The same name as a new document: stored escaped, read back intact.
    const auto created = sync_over_ssh("new " + name + ".pdf", std::nullopt);
    ASSERT_TRUE(created.doc_uuid);
    const std::string metadata = tablet.get(*created.doc_uuid + ".metadata");
    EXPECT_EQ(ordered_json::parse(metadata).at("visibleName"), "new " + name);
    // The two non-ASCII letters are stored as JSON escapes, so the file holds ASCII only, while
    // the parsed name above is unchanged.
    EXPECT_NE(metadata.find("\\u00e9\\u65e5"), std::string::npos);

    EXPECT_FALSE(std::filesystem::exists(marker)) << "a remote shell interpreted the name";
    // One restart for the replacement and one for the new document.
    EXPECT_EQ(tablet.systemctl_calls(),
              (std::vector<std::string>{"restart xochitl", "restart xochitl"}));
}

TEST_F(SshUploadTest, ChangedHostKeyIsRefusedWithoutRetry) {
    tablet.seed_document(STORED, "2026 Daily Planner");
    sync_over_ssh(PLANNER, STORED);  // records the key
    // The file lies below the temporary home, so the recorded key belongs to this test only.
    const auto known_hosts = home.path() / ".orvela" / "known_hosts";
    const std::string recorded = read_file(known_hosts);
    // The cut below relies on this text being present; without it, the whole file would be kept
    // and a second entry added behind it.
    ASSERT_NE(recorded.find("ssh-ed25519"), std::string::npos);
    // Another tablet's key under the same address.
    write_file(
        known_hosts,
        recorded.substr(0, recorded.find("ssh-ed25519")) +
            "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIBlUcdG2oWKZx8P1zDZh0Y9J3p4Gm0sQq4m1XyV2pTf9\n");
    // Gives the PDF bytes that differ from the first sync's upload; otherwise a second upload of
    // the same planner would go unnoticed.
    tablet.put(STORED + ".pdf", "%PDF-1.4 kept");
    // The first sync has already printed this line, so the later check counts from here: one more
    // attempt and no retry.
    const auto connections_before = console_count("Connecting to reMarkable via SSH at");

    auto manager = make_manager(false);
    try {
        manager->_sync_via_ssh(make_pdf("p.pdf", NEW_PDF), PLANNER, tablet.password(), STORED);
        FAIL() << "connected despite a changed host key";
    } catch (const SyncError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("Failed to sync via SSH: SSH Connection Failed: The tablet at " +
                                    tablet.address() + " presented a different SSH host key",
                                0),
                  0u)
            << message;
        EXPECT_NE(message.find(known_hosts.string()), std::string::npos) << message;
    }
    EXPECT_EQ(console_count("Connecting to reMarkable via SSH at"), connections_before + 1);
    EXPECT_EQ(console_count("Retrying SSH connection"), 0);
    EXPECT_FALSE(manager->has_ssh_connection());
    EXPECT_EQ(tablet.get(STORED + ".pdf"), "%PDF-1.4 kept");
    // Looks for a piece of the substituted key, which has to be still on file after the refusal.
    EXPECT_NE(read_file(known_hosts).find("IBlUcdG2oWKZx8P1zDZh0Y9J3p4Gm0sQq4m1XyV2pTf9"),
              std::string::npos)
        << "the recorded key must not be replaced silently";
}

TEST_F(SshUploadTest, WrongPasswordFailsOnceAndClosesTheConnection) {
    tablet.seed_document(STORED, "2026 Daily Planner");
    auto manager = make_manager(false);
    try {
        manager->_sync_via_ssh(make_pdf("p.pdf", NEW_PDF), PLANNER, std::string("wrong"), STORED);
        FAIL() << "logged in with a wrong password";
    } catch (const SyncError& error) {
        // The whole message is compared, so the two lead-ins and the authentication text must
        // appear exactly once and in this order.
        EXPECT_EQ(std::string(error.what()), "Failed to sync via SSH: SSH Connection Failed: " +
                                                 SSH_AUTHENTICATION_FAILED_TEXT);
    }
    EXPECT_EQ(console_count("Connecting to reMarkable via SSH at 10.11.99.1..."), 1);
    // Repeating a login with the same wrong password cannot help, so no retry line may appear.
    EXPECT_EQ(console_count("Retrying"), 0);
    EXPECT_FALSE(manager->has_ssh_connection());
    EXPECT_TRUE(wait_for_connections_closed());
    // The seeded bytes are still there, so nothing was written before the login failed.
    EXPECT_EQ(tablet.get(STORED + ".pdf"), "%PDF-1.4 old planner " + STORED);
}

TEST_F(SshUploadTest, RefusedConnectionGivesTheDeveloperModeText) {
    TabletEndpoint closed = endpoint(false);
    // Only the SSH port changes; the address stays that of the fake tablet, so the connection is
    // refused rather than left unanswered.
    closed.ssh_port = CLOSED_PORT;
    auto manager = make_manager(closed);
    try {
        // Calling the connect step directly leaves out the "Failed to sync via SSH" lead-in, so
        // the message has to begin with the developer mode text.
        manager->_connect_ssh(tablet.password());
        FAIL() << "connected to a closed port";
    } catch (const SyncError& error) {
        const std::string message = error.what();
        // With an empty detail the function gives the fixed beginning of the text; the actual
        // cause is then looked for separately.
        EXPECT_EQ(message.rfind(developer_mode_text(""), 0), 0u) << message;
        EXPECT_NE(message.find("Connection refused"), std::string::npos) << message;
    }
    EXPECT_EQ(console_count("Retrying"), 0);
    EXPECT_FALSE(manager->has_ssh_connection());
}

TEST_F(SshUploadTest, ResetConnectionIsRetriedOnceAfterThreeSeconds) {
    // A server that answers every connection with a TCP reset, as a tablet does while its
    // SSH service is still coming up.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A failed socket call must end the test here, before the thread starts: returning with a
    // joinable std::thread would terminate the program.
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(2222);
    ::inet_pton(AF_INET, tablet.address().c_str(), &address.sin_addr);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    std::thread server([listener] {
        // Two rounds match the first attempt and its single retry.
        for (int i = 0; i < 2; ++i) {
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0)
                return;
            // Lingering switched on with a time of 0 makes close() send a reset instead of the
            // normal end of connection.
            const linger reset{1, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(connection);
        }
    });

    TabletEndpoint resetting = endpoint(false);
    resetting.ssh_port = 2222;
    auto manager = make_manager(resetting);
    std::vector<long> waits;
    // Replaces the fixture's empty wait with one that records the requested seconds, so the test
    // can check the pause without spending it.
    manager->set_retry_wait([&](std::chrono::seconds wait) { waits.push_back(wait.count()); });
    std::string message;
    try {
        manager->_connect_ssh(tablet.password());
    } catch (const SyncError& error) {
        message = error.what();
    }
    // accept() blocks, so the thread normally ends only after the manager has connected twice. It
    // must end before the listener is closed.
    server.join();
    ::close(listener);

    EXPECT_EQ(message.rfind(developer_mode_text(""), 0), 0u) << message;
    EXPECT_NE(message.find("Connection reset"), std::string::npos) << message;
    // One entry of 3 means a single pause of three seconds, and so no third attempt.
    EXPECT_EQ(waits, std::vector<long>{3});
    EXPECT_TRUE(console_has("Connection reset, waiting 3s before retry..."));
    EXPECT_TRUE(console_has("Retrying SSH connection (attempt 2/2)..."));
    EXPECT_FALSE(manager->has_ssh_connection());
}

TEST_F(SshUploadTest, InterruptedUploadLeavesTheTabletAsItWas) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
    };
    // Replacing: the old planner stays whole. New document: no empty document is left behind.
    const Case cases[] = {{"replacing", STORED}, {"new document", std::nullopt}};
    // A document folder too small for the new planner: the transfer fails part-way.
    ASSERT_EQ(::mount("tmpfs", tablet.documents().c_str(), "tmpfs", 0, "size=256k,mode=0755"), 0);
    // One mebibyte plus the 9-byte heading is 1048585 bytes against a folder of 262144, so the
    // transfer has to run out of room.
    const std::string big(1024 * 1024, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the contents and not the folder, because the folder is now a mount point and
        // cannot be deleted.
        for (const auto& entry : std::filesystem::directory_iterator(tablet.documents()))
            std::filesystem::remove_all(entry.path());
        if (c.stored)
            tablet.seed_document(STORED, "2026 Daily Planner");
        // Taken after seeding; for the new document case it is empty, so any file left behind by
        // the failed upload makes the later comparison fail.
        const auto before = tablet.snapshot();

        auto manager = make_manager(false);
        try {
            manager->_sync_via_ssh(make_pdf("big.pdf", "%PDF-1.4 " + big), PLANNER,
                                   tablet.password(), c.stored);
            FAIL() << "a planner larger than the folder was uploaded";
        } catch (const SyncError& error) {
            // Only the fixed beginning is compared, since the rest depends on how the transfer
            // failed.
            EXPECT_EQ(std::string(error.what())
                          .rfind("Failed to sync via SSH: Failed to upload PDF via SSH: ", 0),
                      0u)
                << error.what();
        }
        EXPECT_EQ(tablet.snapshot(), before) << "the tablet's files must stay as they were";
        EXPECT_FALSE(manager->has_ssh_connection());
        EXPECT_TRUE(wait_for_connections_closed());
        // The log is never emptied in this test, so neither case may have restarted the tablet's
        // interface.
        EXPECT_TRUE(tablet.systemctl_calls().empty());
    }
    ::umount(tablet.documents().c_str());
}

TEST_F(SshUploadTest, UploadLeavesAnotherUploadsPartialFileAlone) {
    // Another upload to the same document is under way and has written part of its file.
    tablet.seed_document(STORED, "2026 Daily Planner");
    // The upload must neither write to this name nor tidy it away. expect_replaced() cannot be
    // used here, as it rejects any file with "partial" in its name.
    const std::string other_partial = "." + STORED + ".pdf.partial";
    tablet.put(other_partial, "%PDF-1.4 first half of another upload");

    const auto result = sync_over_ssh(PLANNER, STORED);

    EXPECT_EQ(result.doc_uuid, STORED);
    EXPECT_EQ(tablet.get(STORED + ".pdf"), NEW_PDF);
    // Checked first, so that a deleted file is reported as such before its bytes are read.
    ASSERT_TRUE(tablet.has(other_partial));
    EXPECT_EQ(tablet.get(other_partial), "%PDF-1.4 first half of another upload");
}

TEST_F(SshUploadTest, PlannerWhoseLengthChangesWhileSentIsNotPutInPlace) {
    // A file whose stated size (0) is not what reading it gives, like a planner rewritten
    // while it is sent: what arrived is not the file that was asked for.
    tablet.seed_document(STORED, "2026 Daily Planner");
    const auto before = tablet.snapshot();
    auto manager = make_manager(false);
    try {
        manager->_sync_via_ssh("/proc/self/status", PLANNER, tablet.password(), STORED);
        FAIL() << "a file of changing length was put in place";
    } catch (const SyncError& error) {
        EXPECT_EQ(std::string(error.what())
                      .rfind("Failed to sync via SSH: Failed to upload PDF via SSH: ", 0),
                  0u)
            << error.what();
    }
    // The old PDF must be whole and no temporary file may remain, since either would change the
    // snapshot.
    EXPECT_EQ(tablet.snapshot(), before);
    EXPECT_FALSE(manager->has_ssh_connection());
}

TEST_F(SshUploadTest, HandwritingGuardMakesANewDocument) {
    // pages_on_tablet becomes the seeded pageCount; replaced and warned are the expected outcome
    // and are independent of each other.
    struct Case {
        const char* name;
        ReplaceGuard guard;
        int pages_on_tablet;
        bool replaced;
        bool warned;
    };
    // Equal counts (400 and 400) replace, and so does a tablet count of 0, which means not known.
    // A count of 765 against 400 gives a new document with a warning. The last case has equal
    // counts too, yet its false flag alone forces a new document, without a warning.
    const Case cases[] = {
        {"same page count", {true, 400}, 400, true, false},
        {"tablet has not counted pages yet", {true, 400}, 0, true, false},
        {"page count differs", {true, 765}, 400, false, true},
        {"layout changed", {false, 400}, 400, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(tablet.documents());
        tablet.seed_document(STORED, "2026 Daily Planner", false, "", c.pages_on_tablet);
        // A live namesake is there to be picked wrongly: once the guard has turned STORED down,
        // the sync must not go on to replace this one by name.
        tablet.seed_document(OTHER, "2026 Daily Planner", false, "", c.pages_on_tablet);
        const auto before = tablet.snapshot();

        const auto result = sync_over_ssh(PLANNER, STORED, c.guard);

        ASSERT_TRUE(result.doc_uuid);
        // Compares two truth values, so one line covers both the replacing and the non-replacing
        // cases.
        EXPECT_EQ(*result.doc_uuid == STORED, c.replaced);
        EXPECT_EQ(result.guard_warning.has_value(), c.warned);
        if (!c.replaced) {
            EXPECT_NE(*result.doc_uuid, OTHER);
            // Without the new document's three files, both older planners must match the snapshot
            // byte for byte.
            auto after = tablet.snapshot();
            for (const char* extension : {".metadata", ".content", ".pdf"}) {
                after.erase(*result.doc_uuid + extension);
            }
            EXPECT_EQ(after, before) << "the earlier planners keep every file";
        }
    }
}

}  // namespace
}  // namespace orvela::testing
