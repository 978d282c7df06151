// Diagnostic lines show outside text without letting it steer the terminal or reveal the
// credentials of a feed address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utils/diagnostics.h"
#include "core/workflow/workflow_log.h"

namespace orvela {
namespace {

struct TextCase {
    const char* name;
    std::string text;
    std::string expected;
};

TEST(SafeForTerminal, EscapesControlsAndInvalidBytesAndKeepsOrdinaryText) {
    const std::vector<TextCase> cases = {
        {"plain_ascii", "Team sync 09:00", "Team sync 09:00"},
        {"utf8_kept", "R\xC3\xA9union \xE4\xBC\x9A\xE8\xAD\xB0 \xF0\x9F\x93\x85",
         "R\xC3\xA9union \xE4\xBC\x9A\xE8\xAD\xB0 \xF0\x9F\x93\x85"},
        {"title_and_clear_sequences", "\x1B]0;owned\x07\x1B[2JTitle",
         "\\x1B]0;owned\\x07\\x1B[2JTitle"},
        {"line_ends_and_tab", "a\r\nb\tc", "a\\x0D\\x0Ab\\x09c"},
        {"nul_and_del", std::string("a\0b\x7F", 4), "a\\x00b\\x7F"},
        {"c1_controls",
         "\xC2\x80x\xC2\x9B"
         "2J\xC2\x9F\xC2\xA0",
         "\\u{80}x\\u{9B}2J\\u{9F}\xC2\xA0"},
        {"lone_continuation_byte", "a\x80z", "a\\x80z"},
        {"lone_lead_byte_at_end", "a\xC3", "a\\xC3"},
        {"truncated_sequence", "\xE2\x82z", "\\xE2\\x82z"},
        {"overlong_slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"beyond_unicode", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"byte_ff", "\xFF", "\\xFF"},
        {"empty", "", ""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(safe_for_terminal(c.text), c.expected) << c.name;
    }
}

TEST(MaskCredentials, MasksEveryUserinfoInALine) {
    const std::vector<TextCase> cases = {
        {"user_and_token", "https://user:token@host/x", "https://***@host/x"},
        {"user_only", "http://user@host:8080/cal.ics", "http://***@host:8080/cal.ics"},
        {"webcal", "webcal://me:s3cret@cal.example.com/feed", "webcal://***@cal.example.com/feed"},
        {"at_sign_in_password", "https://me:p@ss@host/x?y=1", "https://***@host/x?y=1"},
        {"in_a_sentence",
         "Error fetching calendar from https://a:b@one.example/x: HTTP 401; using "
         "\"webcal://c:d@two.example\"",
         "Error fetching calendar from https://***@one.example/x: HTTP 401; using "
         "\"webcal://***@two.example\""},
        {"no_credentials", "https://calendar.example.com/work.ics",
         "https://calendar.example.com/work.ics"},
        {"at_sign_in_the_path_is_no_credential",
         "https://calendar.google.com/calendar/ical/me@gmail.com/basic.ics",
         "https://calendar.google.com/calendar/ical/me@gmail.com/basic.ics"},
        {"query_left_alone", "https://host/x.ics?token=abc", "https://host/x.ics?token=abc"},
        {"no_address", "user@example.com wrote", "user@example.com wrote"},
        {"address_at_the_end", "from https://u:p@h", "from https://***@h"},
        {"empty_host", "file:///home/me/a@b.ics", "file:///home/me/a@b.ics"},
        {"space_in_user", "Cannot load https://John Smith:pw@host/x.ics: HTTP 401",
         "Cannot load https://***@host/x.ics: HTTP 401"},
        {"tab_in_user", "https://us\tx:secret@127.0.0.1:9/c.ics", "https://***@127.0.0.1:9/c.ics"},
        {"space_in_password_at_the_end", "from https://me:my pass@h", "from https://***@h"},
        {"next_line_is_not_the_user", "see https://host\nuser@example.com wrote",
         "see https://host\nuser@example.com wrote"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(mask_credentials(c.text), c.expected) << c.name;
    }
}

TEST(PrintableMessage, KeepsLineEndsAndEscapesWithinLines) {
    EXPECT_EQ(printable_message("Failed to sync via SSH:\nhttps://u:p@h/x\x1B[2J\nend\r"),
              "Failed to sync via SSH:\nhttps://***@h/x\\x1B[2J\nend\\x0D");
    EXPECT_EQ(
        printable_log_line(LogLevel::Warning, "\xE2\x9A\xA0 \"\x1B]0;x\x07\" at webcal://a:b@c"),
        "WARNING: \xE2\x9A\xA0 \"\\x1B]0;x\\x07\" at webcal://***@c");
}

TEST(Diagnostic, LinesReachTheSinkMaskedAndEscaped) {
    std::vector<std::string> lines;
    {
        ScopedDiagnosticSink sink([&](std::string_view line) { lines.emplace_back(line); });
        diagnostic(
            "Warning: Skipped a date of \"\x1B]0;pwned\x07\x1B[2J\" from https://me:tok@h/c");
        diagnostic("first\nsecond\x9B");
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Warning: Skipped a date of \"\\x1B]0;pwned\\x07\\x1B[2J\" from "
                         "https://***@h/c",
                         "first\nsecond\\x9B"}));
}

}  // namespace
}  // namespace orvela
