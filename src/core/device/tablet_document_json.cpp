/*
 * Builds and edits the tablet's JSON objects in memory and turns them into text; reading and
 * writing the files is left to the callers. Everything uses ordered_json, because the order in
 * which members are set here is the order in which they are written. Timestamps and identifiers
 * are made as strings, so they can go straight into the metadata and into file names.
 */
#include "core/device/tablet_document_json.h"

#include <uuid/uuid.h>

#include <array>

namespace orvela {

namespace {

// Walks objects and arrays itself and leaves only single values to dump(), whose compact form has
// no spaces after commas and colons and whose indented form breaks lines. {"a":[1,2]} comes out as
// {"a": [1, 2]}. The recursion goes as deep as the value is nested.
void append_json(std::string& out, const nlohmann::ordered_json& value) {
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first)
                out += ", ";
            first = false;
            // The key is wrapped as a JSON string, so it gets the same quotes and escapes as a
            // value.
            append_json(out, nlohmann::ordered_json(key));
            out += ": ";
            append_json(out, member);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out += ", ";
            first = false;
            append_json(out, element);
        }
        out += ']';
    } else {
        // With the replace handler, invalid UTF-8 becomes U+FFFD; the default handler would throw.
        out += value.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
    }
}

}  // namespace

std::string to_tablet_json(const nlohmann::ordered_json& value) {
    std::string out;
    append_json(out, value);
    return out;
}

std::string tablet_timestamp(std::chrono::system_clock::time_point time) {
    // The cast cuts off the fraction: 1,999,999 microseconds give "1999".
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return std::to_string(milliseconds);
}

std::string document_name_from_filename(std::string_view filename) {
    std::string name(filename);
    // The search goes on at the place of the cut, so "a.pdf.pdf" loses both endings and becomes
    // "a". Case counts: "a.PDF" stays as it is.
    for (std::size_t at = name.find(".pdf"); at != std::string::npos; at = name.find(".pdf", at)) {
        name.erase(at, 4);
    }
    return name;
}

nlohmann::ordered_json new_document_metadata(std::string_view visible_name,
                                             const std::string& last_modified) {
    nlohmann::ordered_json metadata = nlohmann::ordered_json::object();
    metadata["deleted"] = false;
    metadata["lastModified"] = last_modified;
    metadata["metadatamodified"] = true;
    metadata["modified"] = true;
    metadata["parent"] = "";
    metadata["pinned"] = false;
    metadata["synced"] = false;
    metadata["type"] = "DocumentType";
    metadata["version"] = 1;
    metadata["visibleName"] = std::string(visible_name);
    return metadata;
}

// The pageCount of 0 stands for "not known yet": _document_page_count accepts only values above
// zero.
nlohmann::ordered_json new_document_content() {
    nlohmann::ordered_json content = nlohmann::ordered_json::object();
    content["extraMetadata"] = nlohmann::ordered_json::object();
    content["fileType"] = "pdf";
    content["fontName"] = "";
    content["lastOpenedPage"] = 0;
    content["lineHeight"] = -1;
    content["margins"] = 100;
    content["orientation"] = "portrait";
    content["pageCount"] = 0;
    content["pages"] = nlohmann::ordered_json::array();
    content["textScale"] = 1;
    content["transform"] = nlohmann::ordered_json::object();
    return content;
}

// Needs an object (or null, which becomes one); on other JSON types operator[] throws, so the
// caller checks first.
bool mark_document_changed(nlohmann::ordered_json& metadata, const std::string& last_modified) {
    metadata["lastModified"] = last_modified;
    metadata["modified"] = true;
    metadata["synced"] = false;
    // Asking contains() first matters: operator[] would add a null "parent" to metadata that has
    // none.
    const bool in_trash = metadata.contains("parent") && metadata["parent"] == "trash";
    if (in_trash)
        metadata["parent"] = "";
    // Cleared for documents outside the trash too; the return value speaks only of the trash.
    metadata["deleted"] = false;
    return in_trash;
}

bool is_document_uuid(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Groups of 8, 4, 4 and 4 digits put the dashes at 8, 8+1+4=13, 18 and 23. Version and
        // variant digits are not checked.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string new_document_uuid() {
    uuid_t uuid;
    uuid_generate_random(uuid);
    // 36 characters and the terminating zero that uuid_unparse_lower writes.
    std::array<char, 37> text{};
    uuid_unparse_lower(uuid, text.data());
    return std::string(text.data());
}

}  // namespace orvela
