#include "core/calendar/event.h"

#include <algorithm>

namespace orvela {

const FieldValue* Event::get(std::string_view name) const {
    for (const auto& [key, value] : _fields) {
        if (key == name)
            return &value;
    }
    return nullptr;
}

void Event::set(std::string_view name, FieldValue value) {
    for (auto& [key, existing] : _fields) {
        if (key == name) {
            existing = std::move(value);
            return;
        }
    }
    _fields.emplace_back(std::string(name), std::move(value));
}

void Event::erase(std::string_view name) {
    std::erase_if(_fields, [&](const Field& field) { return field.first == name; });
}

const std::string* Event::text(std::string_view name) const {
    const FieldValue* value = get(name);
    return value ? std::get_if<std::string>(value) : nullptr;
}

std::optional<bool> Event::flag(std::string_view name) const {
    const FieldValue* value = get(name);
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
