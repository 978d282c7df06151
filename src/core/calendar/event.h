// One calendar event (or one occurrence of a recurring event) as an open record of named
// fields, kept in the order they were created (the order of the cache file).
#pragma once

#include <cstddef>
#include <iterator>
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

// Immutable text shared by copies: the occurrences of a series hold one title, one
// description and one source between them, and field names and clock times ("09:30") of
// static storage cost nothing to copy.
class Text {
  public:
    Text() = default;
    Text(std::string text);
    Text(std::string_view text) : Text(std::string(text)) {}
    Text(const char* text) : Text(std::string(text)) {}

    // Refers to a text of static storage without copying or counting it.
    static Text constant(const std::string& text);

    const std::string& str() const { return _text ? *_text : empty(); }
    operator const std::string&() const { return str(); }
    bool empty_text() const { return str().empty(); }

    friend bool operator==(const Text& a, std::string_view b) { return a.str() == b; }

  private:
    static const std::string& empty();
    std::shared_ptr<const std::string> _text;
};

// text, flag, calendar date, date-time. A record read back from the cache holds its
// `start` and `end` as ISO 8601 text.
using FieldValue = std::variant<Text, bool, Date, DateTime>;

// The names of the fields that records are made with.
namespace field_names {
extern const Text TITLE;
extern const Text UID;
extern const Text DESCRIPTION;
extern const Text LOCATION;
extern const Text SOURCE_URL;
extern const Text ALL_DAY;
extern const Text START_TIME;
extern const Text END_TIME;
extern const Text START_DATE;
extern const Text END_DATE;
extern const Text START;
extern const Text END;
}  // namespace field_names

class Event {
  public:
    using Field = std::pair<Text, FieldValue>;
    using Fields = std::vector<Field>;

    // The fields in order, as a read-only sequence.
    class FieldView {
      public:
        class iterator {
          public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Field;
            using difference_type = std::ptrdiff_t;
            using pointer = const Field*;
            using reference = const Field&;

            iterator() = default;
            iterator(const Event* event, size_t index) : _event(event), _index(index) {}
            const Field& operator*() const { return _event->field(_index); }
            const Field* operator->() const { return &_event->field(_index); }
            iterator& operator++() {
                ++_index;
                return *this;
            }
            iterator operator++(int) {
                iterator before = *this;
                ++_index;
                return before;
            }
            bool operator==(const iterator& other) const { return _index == other._index; }

          private:
            const Event* _event = nullptr;
            size_t _index = 0;
        };

        explicit FieldView(const Event& event) : _event(&event) {}
        iterator begin() const { return {_event, 0}; }
        iterator end() const { return {_event, size()}; }
        size_t size() const { return _event->field_count(); }
        bool empty() const { return size() == 0; }
        const Field& operator[](size_t index) const { return _event->field(index); }
        const Field& front() const { return _event->field(0); }

      private:
        const Event* _event;
    };

    Event() = default;
    // A record with these fields, in this order; the names must differ from each other.
    explicit Event(Fields fields) : _own(std::move(fields)) {}
    // A record whose first fields are shared with other records (those of a series), followed
    // by its own; all names must differ from each other.
    Event(std::shared_ptr<const Fields> shared, Fields own)
        : _shared(std::move(shared)), _own(std::move(own)) {}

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

    FieldView fields() const { return FieldView(*this); }
    size_t field_count() const { return shared_count() + _own.size(); }
    const Field& field(size_t index) const {
        const size_t shared = shared_count();
        return index < shared ? (*_shared)[index] : _own[index - shared];
    }

  private:
    size_t shared_count() const { return _shared ? _shared->size() : 0; }
    // Makes the shared fields the record's own, before one of them changes.
    void unshare();

    std::shared_ptr<const Fields> _shared;
    Fields _own;
};

using EventPtr = std::shared_ptr<Event>;
using EventList = std::vector<EventPtr>;

// The shared name of a field: the static one for the names above, else a new text.
Text field_name(std::string_view name);

}  // namespace orvela
