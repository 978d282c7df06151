/*
 * Stores a record as two runs of fields: a list that several records may share, held as const,
 * followed by the record's own. Lookups scan the shared run and then the own run by name, and the
 * typed getters all go through that lookup. Changing or removing a shared field first copies the
 * shared run into the record, so other holders keep their values. The usual field names point into
 * one static table instead of being allocated for each record.
 */
#include "core/calendar/event.h"

#include <algorithm>
#include <array>

namespace orvela {

namespace {

// As a local static the table is built on first use, so the constants below can point into it
// during static initialization. They pick names by index, so the order here must match theirs.
const std::array<std::string, 12>& known_names() {
    static const std::array<std::string, 12> names = {
        "title",      "uid",      "description", "location", "source_url", "all_day",
        "start_time", "end_time", "start_date",  "end_date", "start",      "end"};
    return names;
}

}  // namespace

Text::Text(std::string text) {
    // Empty text keeps a null pointer, which str() reads as the one static empty string, so
    // nothing is allocated for it.
    if (!text.empty())
        _text = std::make_shared<const std::string>(std::move(text));
}

Text Text::constant(const std::string& text) {
    Text result;
    // An owner-less pointer: copies share it without a count.
    result._text = std::shared_ptr<const std::string>(std::shared_ptr<void>(), &text);
    return result;
}

const std::string& Text::empty() {
    static const std::string nothing;
    return nothing;
}

namespace field_names {
const Text TITLE = Text::constant(known_names()[0]);
const Text UID = Text::constant(known_names()[1]);
const Text DESCRIPTION = Text::constant(known_names()[2]);
const Text LOCATION = Text::constant(known_names()[3]);
const Text SOURCE_URL = Text::constant(known_names()[4]);
const Text ALL_DAY = Text::constant(known_names()[5]);
const Text START_TIME = Text::constant(known_names()[6]);
const Text END_TIME = Text::constant(known_names()[7]);
const Text START_DATE = Text::constant(known_names()[8]);
const Text END_DATE = Text::constant(known_names()[9]);
const Text START = Text::constant(known_names()[10]);
const Text END = Text::constant(known_names()[11]);
}  // namespace field_names

Text field_name(std::string_view name) {
    for (const std::string& known : known_names()) {
        if (known == name)
            return Text::constant(known);
    }
    return Text(name);
}

namespace {

template <typename Fields>
auto* find_field(Fields& fields, std::string_view name) {
    for (auto& field : fields) {
        if (field.first.str() == name)
            return &field;
    }
    // The cast gives null the same pointer type as &field, const or not, as the deduced return
    // type requires. fields[0] is not evaluated, so an empty list is fine.
    return static_cast<decltype(&fields[0])>(nullptr);
}

}  // namespace

// The pointer reaches into the record's storage, so a later set or erase can leave it dangling.
const FieldValue* Event::get(std::string_view name) const {
    if (_shared) {
        if (const Field* field = find_field(*_shared, name))
            return &field->second;
    }
    const Field* field = find_field(_own, name);
    return field ? &field->second : nullptr;
}

// Puts copies of the shared fields ahead of the own ones, so each index still finds the same
// field: with 3 shared and 2 own, field 3 was _own[0] and becomes _own[3].
void Event::unshare() {
    if (!_shared)
        return;
    Fields all;
    all.reserve(_shared->size() + _own.size());
    all.insert(all.end(), _shared->begin(), _shared->end());
    all.insert(all.end(), std::make_move_iterator(_own.begin()),
               std::make_move_iterator(_own.end()));
    _own = std::move(all);
    _shared.reset();
}

void Event::set(std::string_view name, FieldValue value) {
    // A new name, or one among the own fields, leaves the shared list in place.
    if (_shared && find_field(*_shared, name))
        unshare();
    if (Field* field = find_field(_own, name)) {
        field->second = std::move(value);
        return;
    }
    _own.emplace_back(field_name(name), std::move(value));
}

void Event::erase(std::string_view name) {
    if (_shared && find_field(*_shared, name))
        unshare();
    std::erase_if(_own, [&](const Field& field) { return field.first.str() == name; });
}

const std::string* Event::text(std::string_view name) const {
    const FieldValue* value = get(name);
    const Text* text = value ? std::get_if<Text>(value) : nullptr;
    return text ? &text->str() : nullptr;
}

std::optional<bool> Event::flag(std::string_view name) const {
    const FieldValue* value = get(name);
    // nullopt keeps an absent flag apart from a stored false.
    if (const bool* flag = value ? std::get_if<bool>(value) : nullptr)
        return *flag;
    return std::nullopt;
}

const Date* Event::date(std::string_view name) const {
    const FieldValue* value = get(name);
    return value ? std::get_if<Date>(value) : nullptr;
}

const DateTime* Event::date_time(std::string_view name) const {
    const FieldValue* value = get(name);
    return value ? std::get_if<DateTime>(value) : nullptr;
}

std::string Event::text_or(std::string_view name, std::string_view fallback) const {
    const std::string* value = text(name);
    return value ? *value : std::string(fallback);
}

}  // namespace orvela
