#include "core/calendar/ical.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace orvela {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Feeds unfolded lines to libical and keeps what it hands back.
class LineFeeder {
  public:
    explicit LineFeeder(const std::function<void(std::string)>& warn)
        : _parser(icalparser_new()), _warn(warn) {
        if (!_parser)
            throw std::runtime_error("the iCalendar parser could not be created");
    }

    void add(std::string& line) {
        if (line.empty())
            return;
        const bool begins = starts_with_ignoring_case(line, "BEGIN:");
        const bool ends = starts_with_ignoring_case(line, "END:");
        if (_skipped_depth > 0) {
            if (begins)
                ++_skipped_depth;
            if (ends)
                --_skipped_depth;
            return;
        }
        if (begins && _depth >= MAX_COMPONENT_DEPTH) {
            if (!_warned_depth) {
                _warn("Warning: Skipped components nested deeper than " +
                      std::to_string(MAX_COMPONENT_DEPTH) + " levels");
                _warned_depth = true;
            }
            _skipped_depth = 1;
            return;
        }
        if (begins)
            ++_depth;
        if (ends && _depth > 0)
            --_depth;
        if (icalcomponent* done = icalparser_add_line(_parser.get(), line.data())) {
            _components.emplace_back(done);
        }
    }

    std::vector<IcalComponentPtr> finish() {
        // Closes what a truncated feed left open.
        if (icalcomponent* rest = icalparser_clean(_parser.get()))
            _components.emplace_back(rest);
        return std::move(_components);
    }

  private:
    IcalParserPtr _parser;
    const std::function<void(std::string)>& _warn;
    std::vector<IcalComponentPtr> _components;
    int _depth = 0;
    int _skipped_depth = 0;
    bool _warned_depth = false;
};

}  // namespace

std::vector<IcalComponentPtr> parse_calendar_data(std::string_view data,
                                                  const std::function<void(std::string)>& warn) {
    if (data.size() > MAX_CALENDAR_BYTES) {
        throw std::runtime_error("The calendar is larger than the limit of " +
                                 std::to_string(MAX_CALENDAR_BYTES / (1024 * 1024)) + " MB");
    }
    if (data.size() >= 3 && data.substr(0, 3) == "\xEF\xBB\xBF")
        data.remove_prefix(3);

    LineFeeder feeder(warn);
    std::string line;
    std::string physical;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = data.size();
        physical.assign(data.substr(pos, end - pos));
        pos = end;
        if (pos < data.size() && data[pos] == '\r')
            ++pos;
        if (pos < data.size() && data[pos] == '\n')
            ++pos;
        physical.erase(std::remove(physical.begin(), physical.end(), '\0'), physical.end());
        if (!physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
            line.append(physical, 1, std::string::npos);  // folded continuation
            continue;
        }
        feeder.add(line);
        line.swap(physical);
    }
    feeder.add(line);
    return feeder.finish();
}

std::optional<std::string> property_text(icalcomponent* component, icalproperty_kind kind) {
    icalproperty* property = icalcomponent_get_first_property(component, kind);
    if (!property)
        return std::nullopt;
    icalvalue* value = icalproperty_get_value(property);
    if (!value)
        return std::nullopt;
    const char* text = nullptr;
    switch (icalvalue_isa(value)) {
        case ICAL_TEXT_VALUE:
            text = icalvalue_get_text(value);
            break;
        default:
            text = icalproperty_get_value_as_string(property);
            break;
    }
    return text ? std::string(text) : std::string();
}

std::optional<std::string> x_property_text(icalcomponent* component, std::string_view name) {
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_X_PROPERTY);
         property; property = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
        const char* x_name = icalproperty_get_x_name(property);
        if (x_name && starts_with_ignoring_case(x_name, name) &&
            std::strlen(x_name) == name.size()) {
            const char* value = icalproperty_get_x(property);
            return value ? std::string(value) : std::string();
        }
    }
    return std::nullopt;
}

std::optional<std::string> tzid_parameter(icalproperty* property) {
    icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    if (!parameter)
        return std::nullopt;
    const char* tzid = icalparameter_get_tzid(parameter);
    return tzid ? std::string(tzid) : std::string();
}

std::vector<std::string> parse_errors(icalcomponent* component) {
    std::vector<std::string> errors;
    for (icalproperty* property =
             icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY);
         property; property = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        const char* text = icalproperty_get_xlicerror(property);
        if (text)
            errors.emplace_back(text);
    }
    return errors;
}

}  // namespace orvela
