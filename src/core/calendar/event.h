// One calendar event (or one occurrence of a recurring event) as an open record of named
// fields, kept in the order they were created (the order of the cache file).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/utils/date_time.h"
#include "core/utils/date_utils.h"

namespace orvela {

// text, flag, calendar date, date-time. A record read back from the cache holds its
// `start` and `end` as ISO 8601 text.
using FieldValue = std::variant<std::string, bool, Date, DateTime>;

class Event {
  public:
    using Field = std::pair<std::string, FieldValue>;

    const FieldValue* get(std::string_view name) const;
    bool has(std::string_view name) const { return get(name) != nullptr; }
    // Replaces the value of an existing field in place, or appends a new field.
    void set(std::string_view name, FieldValue value);
    void erase(std::string_view name);

    // Typed access: nullptr / nullopt when the field is absent or of another kind.
    const std::string* text(std::string_view name) const;
    std::optional<bool> flag(std::string_view name) const;
    const Date* date(std::string_view name) const;
    const DateTime* date_time(std::string_view name) const;
    // The text of a field, or `fallback` when it is absent or not text.
    std::string text_or(std::string_view name, std::string_view fallback) const;

    const std::vector<Field>& fields() const { return _fields; }

  private:
    std::vector<Field> _fields;
};

using EventPtr = std::shared_ptr<Event>;
using EventList = std::vector<EventPtr>;

}  // namespace orvela
