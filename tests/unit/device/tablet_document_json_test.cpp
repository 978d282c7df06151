/*
 * Checks the JSON texts and names that describe a document on the tablet: the two files of a new
 * document, the change made to existing metadata, the time stamp, the name shown and the
 * identifier. The JSON is compared as exact text, so member order, spacing and escapes are all
 * fixed by these tests. Ordered JSON objects are used throughout, since a sorting type would lose
 * the order of a file read from the tablet.
 */
#include "core/device/tablet_document_json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "support/temp_home.h"

namespace orvela {
namespace {

using nlohmann::ordered_json;

class TabletDocumentJsonTest : public ::testing::Test {
  protected:
    testing::TempHome home;
};

// The spaces after commas and colons are part of the expected text, as is lastModified being a
// string while version is a number.
TEST_F(TabletDocumentJsonTest, NewDocumentFilesAreOneLineInTheirMemberOrder) {
    EXPECT_EQ(to_tablet_json(new_document_metadata("2026 Daily Planner", "1767225600123")),
              R"({"deleted": false, "lastModified": "1767225600123", "metadatamodified": true, )"
              R"("modified": true, "parent": "", "pinned": false, "synced": false, )"
              R"("type": "DocumentType", "version": 1, "visibleName": "2026 Daily Planner"})");
    EXPECT_EQ(to_tablet_json(new_document_content()),
              R"({"extraMetadata": {}, "fileType": "pdf", "fontName": "", "lastOpenedPage": 0, )"
              R"("lineHeight": -1, "margins": 100, "orientation": "portrait", "pageCount": 0, )"
              R"("pages": [], "textScale": 1, "transform": {}})");
}

TEST_F(TabletDocumentJsonTest, TextIsEscapedToAscii) {
    struct Case {
        const char* name;
        std::string value;
        std::string expected;
    };
    // The values hold the real characters, while the raw strings hold the escapes literally. A
    // character beyond the basic plane needs two escapes: U+1F4C5 becomes the surrogate pair d83d
    // and dcc5.
    const Case cases[] = {
        {"quotes and backslash", "say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
        {"control characters", "tab\tline\nend", R"("tab\tline\nend")"},
        {"accented letters", "Kalender f\u00fcr Z\u00fcrich", R"("Kalender f\u00fcr Z\u00fcrich")"},
        {"CJK", "\u65e5\u8a18", R"("\u65e5\u8a18")"},
        {"beyond the basic plane", "\U0001F4C5", R"("\ud83d\udcc5")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_tablet_json(ordered_json(c.value)), c.expected);
        const ordered_json object = {{"visibleName", c.value}};
        // Parsing the text back must give the original value, which shows that the escapes lose
        // nothing.
        EXPECT_EQ(ordered_json::parse(to_tablet_json(object)).at("visibleName"), c.value);
    }
    EXPECT_EQ(to_tablet_json(ordered_json::parse(R"({"a": [1, {"b": null}], "c": 2.5})")),
              R"({"a": [1, {"b": null}], "c": 2.5})");
}

// The extension is removed wherever it stands, not only at the end: "notes.pdfx.pdf" becomes
// "notesx". It is done in a single pass, so when taking ".pdf" out of ".p.pdfdf" joins the rest
// into a new ".pdf", that one stays. Upper case is not matched.
TEST_F(TabletDocumentJsonTest, DocumentNameDropsEveryPdfExtension) {
    EXPECT_EQ(document_name_from_filename("2026 Daily Planner.pdf"), "2026 Daily Planner");
    EXPECT_EQ(document_name_from_filename("a.pdf.pdf"), "a");
    EXPECT_EQ(document_name_from_filename("notes.pdfx.pdf"), "notesx");
    EXPECT_EQ(document_name_from_filename("Planner.PDF"), "Planner.PDF");
    EXPECT_EQ(document_name_from_filename(".p.pdfdf"), ".pdf");
}

TEST_F(TabletDocumentJsonTest, TimestampIsWholeMillisecondsAsText) {
    // 1767225600123987 microseconds are 1767225600123.987 milliseconds; the fraction is cut, as
    // rounding would end in 124.
    const auto time =
        std::chrono::system_clock::time_point(std::chrono::microseconds(1767225600123987));
    EXPECT_EQ(tablet_timestamp(time), "1767225600123");
    const auto metadata = new_document_metadata("x", tablet_timestamp(time));
    EXPECT_TRUE(metadata.at("lastModified").is_string());
}

TEST_F(TabletDocumentJsonTest, MarkingChangedKeepsOrderAndAppendsMissingMembers) {
    struct Case {
        const char* name;
        const char* before;
        const char* after;
        bool was_in_trash;
    };
    // Members already present keep their place and get new values; missing ones are appended in
    // the order lastModified, modified, synced, deleted. A missing parent is not added, and
    // members such as version stay untouched.
    const Case cases[] = {
        {"tablet's own layout, live document",
         R"({"visibleName": "P", "deleted": false, "lastModified": "1", "modified": false,
             "parent": "", "synced": true, "version": 3})",
         R"({"visibleName": "P", "deleted": false, "lastModified": "99", "modified": true, )"
         R"("parent": "", "synced": false, "version": 3})",
         false},
        {"in the trash", R"({"parent": "trash", "deleted": false, "visibleName": "P"})",
         R"({"parent": "", "deleted": false, "visibleName": "P", "lastModified": "99", )"
         R"("modified": true, "synced": false})",
         true},
        {"members missing, marked deleted", R"({"visibleName": "P", "deleted": true})",
         R"({"visibleName": "P", "deleted": false, "lastModified": "99", "modified": true, )"
         R"("synced": false})",
         false},
        {"only a name", R"({"visibleName": "P"})",
         R"({"visibleName": "P", "lastModified": "99", "modified": true, "synced": false, )"
         R"("deleted": false})",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto metadata = ordered_json::parse(c.before);
        // The metadata is changed in place, and the result tells whether the parent was "trash"
        // before. A document merely marked as deleted gives false, although that mark is cleared
        // too.
        EXPECT_EQ(mark_document_changed(metadata, "99"), c.was_in_trash);
        EXPECT_EQ(to_tablet_json(metadata), c.after);
    }
}

TEST_F(TabletDocumentJsonTest, IdentifiersAreCanonicalVersion4Uuids) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string uuid = new_document_uuid();
        EXPECT_TRUE(is_document_uuid(uuid)) << uuid;
        // Index 14 is the first digit of the third group and holds the version. Index 19 starts
        // the fourth group, where the variant bits allow only 8, 9, a or b.
        EXPECT_EQ(uuid[14], '4') << uuid;
        EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << uuid;
        seen.insert(uuid);
    }
    // The set drops duplicates, so a size of 50 means that no identifier came twice.
    EXPECT_EQ(seen.size(), 50u);

    // These differ from the valid form by a missing digit, upper case, a trailing space, or a
    // wrong separator or digit; the empty text and the path are no identifiers at all.
    for (const char* bad :
         {"", "../../etc/passwd", "0f3c6a7e-1b2d-4c5e-8f90-a1b2c3d4e5f",
          "0F3C6A7E-1B2D-4C5E-8F90-A1B2C3D4E5F6", "0f3c6a7e-1b2d-4c5e-8f90-a1b2c3d4e5f6 ",
          "0f3c6a7e_1b2d-4c5e-8f90-a1b2c3d4e5f6", "0f3c6a7e-1b2d-4c5e-8f90-a1b2c3d4e5'6"}) {
        EXPECT_FALSE(is_document_uuid(bad)) << bad;
    }
    EXPECT_TRUE(is_document_uuid("0f3c6a7e-1b2d-4c5e-8f90-a1b2c3d4e5f6"));
}

}  // namespace
}  // namespace orvela
