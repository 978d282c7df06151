// The tablet's per-document files as the system writes them: the metadata and content objects
// of a new document, the change marks of a replaced one, and the one-line JSON text form.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvela {

// One line, members in their order, ", " between members and ": " after keys, every character
// outside ASCII as \u escapes (a surrogate pair beyond U+FFFF), no line end.
std::string to_tablet_json(const nlohmann::ordered_json& value);

// Whole milliseconds since 1970-01-01 00:00 UTC, in decimal digits.
std::string tablet_timestamp(std::chrono::system_clock::time_point time);

// The document name of a planner file: every occurrence of ".pdf" removed.
std::string document_name_from_filename(std::string_view filename);

nlohmann::ordered_json new_document_metadata(std::string_view visible_name,
                                             const std::string& last_modified);
nlohmann::ordered_json new_document_content();

// Marks an existing document as changed now (lastModified, modified, synced), takes it out of
// the trash and makes it live. Present members keep their place; missing ones are appended in
// the order they are set. Returns whether the document was in the trash.
bool mark_document_changed(nlohmann::ordered_json& metadata, const std::string& last_modified);

// The canonical text form of a UUID (as the tablet names its documents): 36 characters,
// lower-case hexadecimal digits in groups of 8-4-4-4-12. Only such identifiers enter remote
// paths and commands.
bool is_document_uuid(std::string_view text);

// A new random (version 4) identifier in canonical form.
std::string new_document_uuid();

}  // namespace orvela
