#include "core/calendar/event_json.h"

#include <stdexcept>
#include <unordered_map>

namespace orvela {

namespace {

nlohmann::ordered_json value_to_json(const FieldValue& value) {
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

FieldValue value_from_json(const nlohmann::ordered_json& value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>();
    // Other JSON kinds are kept as their JSON text: the record stays open.
    return value.dump();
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

EventPtr event_from_json(const nlohmann::ordered_json& value, StartEndForm form) {
    if (!value.is_object())
        return nullptr;
    auto event = std::make_shared<Event>();
    for (const auto& [name, field] : value.items()) {
        FieldValue converted = value_from_json(field);
        if (const Text* value_text = std::get_if<Text>(&converted);
            value_text && !value_text->empty_text()) {
            const std::string& text = value_text->str();
            if (name == "start_date" || name == "end_date") {
                if (auto date = parse_iso_date(text))
                    converted = *date;
            } else if (form == StartEndForm::typed && (name == "start" || name == "end")) {
                if (auto date = parse_iso_date(text)) {
                    converted = *date;
                } else if (auto date_time = parse_iso_date_time(text)) {
                    converted = *date_time;
                }
            }
        }
        event->set(name, std::move(converted));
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

std::string dump_ascii_json(const nlohmann::ordered_json& value) {
    return value.dump(2, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

void write_day_map_json(std::ostream& out, const DayMap& map) {
    if (map.empty()) {
        out << "{}";
        return;
    }
    // A multi-day record is the same record in each of its days: its text is made once.
    std::unordered_map<const Event*, std::string> shared_texts;
    std::string text;
    const auto record_text = [&](const Event& event) -> const std::string& {
        const Date* start = event.date("start_date");
        const Date* end = event.date("end_date");
        const bool several_days =
            event.flag("all_day").value_or(false) && start && end && *start != *end;
        if (several_days) {
            if (auto found = shared_texts.find(&event); found != shared_texts.end())
                return found->second;
        }
        // Nested two levels deep: every line of the record moves four spaces right.
        const std::string dumped = dump_ascii_json(event_to_json(event));
        text.clear();
        text.reserve(dumped.size() + 64);
        text += "    ";
        for (const char c : dumped) {
            text += c;
            if (c == '\n')
                text += "    ";
        }
        if (several_days)
            return shared_texts.emplace(&event, text).first->second;
        return text;
    };
    out << "{\n";
    bool first_day = true;
    for (const auto& [day, events] : map) {
        out << (first_day ? "" : ",\n") << "  " << dump_ascii_json(nlohmann::ordered_json(day))
            << ": ";
        first_day = false;
        if (events.empty()) {
            out << "[]";
            continue;
        }
        out << "[\n";
        for (size_t i = 0; i < events.size(); ++i) {
            out << (i == 0 ? "" : ",\n");
            out << record_text(*events[i]);
        }
        out << "\n  ]";
    }
    out << "\n}";
}

}  // namespace orvela
