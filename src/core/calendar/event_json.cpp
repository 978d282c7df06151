/*
 * Converts records, event lists and day maps to JSON trees and back. On the way out each layer
 * calls the one below it, down to a visit of the field's variant. On the way in, the field's name
 * and the chosen form decide whether a string becomes a date or date-time or stays text. A record
 * that is not an object comes back as nullptr, which the day map reader turns into an exception
 * naming the day.
 */
#include "core/calendar/event_json.h"

#include <stdexcept>

namespace orvela {

namespace {

nlohmann::ordered_json value_to_json(const FieldValue& value) {
    // std::visit needs one return type for all alternatives, so the lambda states it instead of
    // letting each branch deduce its own.
    return std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Date>) {
                return format_date_for_page_name(v);
            } else if constexpr (std::is_same_v<T, DateTime>) {
                return format_iso_date_time(v);
            } else if constexpr (std::is_same_v<T, Text>) {
                return v.str();
            } else {
                return v;
            }
        },
        value);
}

}  // namespace

nlohmann::ordered_json event_to_json(const Event& event) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [name, value] : event.fields())
        object[name.str()] = value_to_json(value);
    return object;
}

nlohmann::ordered_json events_to_json(const EventList& events) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    // Each pointer is dereferenced unchecked, so the list must hold no null.
    for (const EventPtr& event : events)
        array.push_back(event_to_json(*event));
    return array;
}

nlohmann::ordered_json day_map_to_json(const DayMap& map) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [day, events] : map)
        object[day] = events_to_json(events);
    return object;
}

FieldValue field_value_from_json_text(std::string_view name, std::string text, StartEndForm form) {
    if (!text.empty()) {
        if (name == "start_date" || name == "end_date") {
            // A string that does not parse falls through to the last return and is kept as text,
            // so a malformed date is not an error.
            if (auto date = parse_iso_date(text))
                return *date;
        } else if (form == StartEndForm::typed && (name == "start" || name == "end")) {
            // The plain date goes first; only a string it refuses is tried as a date-time.
            if (auto date = parse_iso_date(text))
                return *date;
            if (auto date_time = parse_iso_date_time(text))
                return *date_time;
        }
    }
    return Text(std::move(text));
}

EventPtr event_from_json(const nlohmann::ordered_json& value, StartEndForm form) {
    if (!value.is_object())
        return nullptr;
    auto event = std::make_shared<Event>();
    // Fields are set in the object's order, which becomes the record's order. A number 5 is kept
    // as the text 5, and a null as the text null.
    for (const auto& [name, field] : value.items()) {
        if (field.is_string()) {
            event->set(name, field_value_from_json_text(name, field.get<std::string>(), form));
        } else if (field.is_boolean()) {
            event->set(name, field.get<bool>());
        } else {
            // Other JSON kinds are kept as their JSON text: the record stays open.
            event->set(name, field.dump());
        }
    }
    return event;
}

DayMap day_map_from_json(const nlohmann::ordered_json& value, StartEndForm form) {
    if (!value.is_object()) {
        throw std::runtime_error("the day map must be a JSON object of day keys");
    }
    DayMap map;
    for (const auto& [day, events] : value.items()) {
        if (!parse_iso_date(day)) {
            throw std::runtime_error("\"" + day + "\" is not a day key of the form YYYY-MM-DD");
        }
        if (!events.is_array()) {
            throw std::runtime_error("the events of " + day + " must be a JSON array");
        }
        // Indexing creates the entry even when the array is empty, so a day without events stays
        // in the map.
        EventList& list = map[day];
        for (const auto& item : events) {
            EventPtr event = event_from_json(item, form);
            if (!event) {
                throw std::runtime_error("an event of " + day + " is not a JSON object");
            }
            list.push_back(std::move(event));
        }
    }
    return map;
}

// The replace handler writes invalid UTF-8 as U+FFFD, where the library's default would throw.
std::string dump_ascii_json(const nlohmann::ordered_json& value) {
    return value.dump(2, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace orvela
