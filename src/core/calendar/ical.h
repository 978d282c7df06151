// RAII over libical and a tolerant reader of iCalendar text: lines are fed one by one, so a
// truncated feed or a missing END still yields the components that are there.
#pragma once

#include <libical/ical.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvela {

struct IcalComponentDeleter {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using IcalComponentPtr = std::unique_ptr<icalcomponent, IcalComponentDeleter>;

struct IcalParserDeleter {
    void operator()(icalparser* parser) const { icalparser_free(parser); }
};
using IcalParserPtr = std::unique_ptr<icalparser, IcalParserDeleter>;

struct IcalRecurIteratorDeleter {
    void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};
using IcalRecurIteratorPtr = std::unique_ptr<icalrecur_iterator, IcalRecurIteratorDeleter>;

// Input beyond this size is refused as a whole.
inline constexpr size_t MAX_CALENDAR_BYTES = 100 * 1024 * 1024;
// Components nested deeper than this (VCALENDAR is level 1) are skipped.
inline constexpr int MAX_COMPONENT_DEPTH = 16;

// Calendar data is read in two passes over its lines, so that a large feed never stands in
// memory as one tree: first the outline, then the events one by one. Both passes remove a
// byte-order mark and NUL bytes, accept any line ends, join folded lines and skip components
// nested deeper than MAX_COMPONENT_DEPTH. A truncated feed or a missing END closes what is
// open. Both throw std::runtime_error when the data exceeds MAX_CALENDAR_BYTES.

// Each top-level component (normally one VCALENDAR) with its own properties and its VTIMEZONE
// definitions, without its events and other parts.
std::vector<IcalComponentPtr> read_calendar_outline(std::string_view data);

// Each VEVENT, at any depth, parsed on its own with what is nested in it, in file order.
// Only the properties named in `wanted` (upper case) reach libical: a feed's other lines
// (attendees, stamps, alarms' settings, vendors' X- lines) are left out unread. BEGIN and
// END lines, and lines without a name, are always read. Components nested too deep are
// reported once through `warn`.
void for_each_event(std::string_view data, std::span<const std::string_view> wanted,
                    const std::function<void(std::string)>& warn,
                    const std::function<void(IcalComponentPtr)>& visit);

// Text of the first property of a kind; nullopt when absent.
std::optional<std::string> property_text(icalcomponent* component, icalproperty_kind kind);
// Value of the first X- property of that name (X-WR-TIMEZONE).
std::optional<std::string> x_property_text(icalcomponent* component, std::string_view name);
// The TZID parameter of a property; nullopt when absent.
std::optional<std::string> tzid_parameter(icalproperty* property);
// Texts of the X-LIC-ERROR properties libical left where it dropped a value it could not read.
std::vector<std::string> parse_errors(icalcomponent* component);

}  // namespace orvela
