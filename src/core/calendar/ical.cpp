/*
 * Turns raw iCalendar text into libical components in two independent passes.
 * for_each_logical_line unfolds the text and hands each line to a callback, which asks a Nesting
 * for the kind of line and the depth after it, then decides whether a ComponentParser gets the
 * line. The outline pass keeps top-level properties and VTIMEZONE blocks; the event pass gives
 * each VEVENT a fresh parser. A component comes out when a line completes it, or through finish()
 * when the text leaves it open. The functions at the end copy values out of finished components.
 */
#include "core/calendar/ical.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace orvela {

namespace {

// `prefix` must be upper case: only the letters of `text` are folded, so a lower-case letter in
// `prefix` never matches. Folding covers a to z alone, which keeps the result independent of the
// locale.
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

// Whether `text` is `name` (upper case), letters in any case.
bool equals_ignoring_case(std::string_view text, std::string_view name) {
    return text.size() == name.size() && starts_with_ignoring_case(text, name);
}

// Data of exactly the limit still passes.
void check_size(std::string_view data) {
    if (data.size() > MAX_CALENDAR_BYTES) {
        throw std::runtime_error("The calendar is larger than the limit of " +
                                 std::to_string(MAX_CALENDAR_BYTES / (1024 * 1024)) + " MB");
    }
}

// Calls on_line with each logical line (unfolded, without NUL bytes and line end).
template <typename OnLine>
void for_each_logical_line(std::string_view data, OnLine on_line) {
    // Left in place, the mark would be part of the first line and its BEGIN: would not be
    // recognised.
    if (data.substr(0, 3) == "\xEF\xBB\xBF")
        data.remove_prefix(3);
    std::string line;
    std::string physical;
    size_t pos = 0;
    while (pos < data.size()) {
        // A plain loop: find_first_of searches the set of two for every byte.
        size_t end = pos;
        while (end < data.size() && data[end] != '\r' && data[end] != '\n')
            ++end;
        physical.assign(data.substr(pos, end - pos));
        pos = end;
        // CR LF is taken as one line end; a lone CR or a lone LF ends a line too.
        if (pos < data.size() && data[pos] == '\r')
            ++pos;
        if (pos < data.size() && data[pos] == '\n')
            ++pos;
        // NUL bytes go before the fold test and before the line reaches libical, which reads a C
        // string and would stop at the first one.
        if (physical.find('\0') != std::string::npos) {
            physical.erase(std::remove(physical.begin(), physical.end(), '\0'), physical.end());
        }
        // A logical line is complete only once the next physical line turns out not to continue
        // it, so output runs one line behind and the last line is emitted after the loop. Just one
        // space or tab is dropped: "SUMMARY:Te" followed by " am" gives "SUMMARY:Team".
        if (!physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
            line.append(physical, 1, std::string::npos);  // folded continuation
            continue;
        }
        if (!line.empty())
            on_line(line);
        // Swapping lets both strings keep their buffers. The callback may change the line it was
        // given, as that text is overwritten by the next assign.
        line.swap(physical);
    }
    if (!line.empty())
        on_line(line);
}

// Follows BEGIN and END lines. Lines of components nested deeper than the cap are skipped.
class Nesting {
  public:
    enum class Kind { begin, end, property, skipped };

    // The pointer is kept, not the function, so `warn` must outlive this object. Null means that
    // skipping stays silent.
    explicit Nesting(const std::function<void(std::string)>* warn = nullptr) : _warn(warn) {}

    // Classifies a line and updates the depth; depth() is the depth after the line.
    Kind step(const std::string& line) {
        const bool begins = starts_with_ignoring_case(line, "BEGIN:");
        const bool ends = starts_with_ignoring_case(line, "END:");
        // Within a skipped block just BEGIN and END are counted, whatever they name. The END that
        // brings the counter to 0 is itself skipped, so _depth stays as it was before the block.
        if (_skipped_depth > 0) {
            if (begins)
                ++_skipped_depth;
            if (ends)
                --_skipped_depth;
            return Kind::skipped;
        }
        if (begins && _depth >= MAX_COMPONENT_DEPTH) {
            if (_warn && !_warned) {
                (*_warn)("Warning: Skipped components nested deeper than " +
                         std::to_string(MAX_COMPONENT_DEPTH) + " levels");
                _warned = true;
            }
            _skipped_depth = 1;
            return Kind::skipped;
        }
        if (begins) {
            ++_depth;
            return Kind::begin;
        }
        if (ends) {
            // A stray END at the top level leaves the depth at 0, so the next BEGIN is level 1
            // again.
            if (_depth > 0)
                --_depth;
            return Kind::end;
        }
        return Kind::property;
    }
    int depth() const { return _depth; }

  private:
    const std::function<void(std::string)>* _warn;
    int _depth = 0;
    int _skipped_depth = 0;
    bool _warned = false;
};

// `begin_line` must start with the six characters "BEGIN:", as a line of Kind::begin does; substr
// throws on a shorter one.
bool names_component(const std::string& begin_line, std::string_view name) {
    return equals_ignoring_case(std::string_view(begin_line).substr(6), name);
}

// Whether a property line's name (before its parameters or value) is one of `wanted`.
bool is_wanted(std::string_view line, std::span<const std::string_view> wanted) {
    // "DTSTART;TZID=Europe/Berlin:20240101T090000" is cut at the semicolon and compared as
    // "DTSTART".
    const size_t end = line.find_first_of(";:");
    if (end == std::string_view::npos)
        return true;
    const std::string_view name = line.substr(0, end);
    return std::any_of(wanted.begin(), wanted.end(), [&](std::string_view candidate) {
        return equals_ignoring_case(name, candidate);
    });
}

// One component being parsed on its own.
class ComponentParser {
  public:
    ComponentParser() : _parser(icalparser_new()) {
        if (!_parser)
            throw std::runtime_error("The iCalendar parser could not be created");
    }
    // Returns the component when the line completes it.
    IcalComponentPtr add(std::string& line) {
        // libical wants a writable buffer, hence the non-const line. The result is null until the
        // component is complete.
        return IcalComponentPtr(icalparser_add_line(_parser.get(), line.data()));
    }
    // Closes whatever is still open. The parser keeps what icalparser_clean returns and frees
    // it with itself, so the caller gets a copy.
    IcalComponentPtr finish() {
        icalcomponent* rest = icalparser_clean(_parser.get());
        return IcalComponentPtr(rest ? icalcomponent_new_clone(rest) : nullptr);
    }

  private:
    IcalParserPtr _parser;
};

}  // namespace

std::vector<IcalComponentPtr> read_calendar_outline(std::string_view data) {
    check_size(data);
    std::vector<IcalComponentPtr> outlines;
    std::optional<ComponentParser> parser;
    Nesting nesting;
    int block_depth = 0;     // depth at which a sub-component of the calendar began
    bool capturing = false;  // inside a VTIMEZONE
    for_each_logical_line(data, [&](std::string& line) {
        const Nesting::Kind kind = nesting.step(line);
        if (kind == Nesting::Kind::skipped)
            return;
        const int depth = nesting.depth();
        if (block_depth > 0) {
            if (capturing) {
                if (auto done = parser->add(line))
                    outlines.push_back(std::move(done));
            }
            // The END has already lowered the depth. For a VTIMEZONE begun at depth 2,
            // END:STANDARD leaves 2 and the block goes on; END:VTIMEZONE leaves 1 and ends it.
            if (kind == Nesting::Kind::end && depth < block_depth) {
                block_depth = 0;
                capturing = false;
            }
            return;
        }
        if (kind == Nesting::Kind::begin && depth == 1) {
            parser.emplace();
        } else if (kind == Nesting::Kind::begin) {
            // Set for discarded blocks as well, so that their lines are swallowed up to the
            // matching END. A VTIMEZONE goes into the calendar's own parser and so ends up nested
            // in the calendar.
            block_depth = depth;
            capturing = names_component(line, "VTIMEZONE") && parser;
            if (!capturing)
                return;
        }
        if (!parser)
            return;
        if (auto done = parser->add(line)) {
            outlines.push_back(std::move(done));
            parser.reset();
        }
    });
    // Still set when the text ended before the component's END.
    if (parser) {
        if (auto rest = parser->finish())
            outlines.push_back(std::move(rest));
    }
    return outlines;
}

void for_each_event(std::string_view data, std::span<const std::string_view> wanted,
                    const std::function<void(std::string)>& warn,
                    const std::function<void(IcalComponentPtr)>& visit) {
    check_size(data);
    std::optional<ComponentParser> parser;
    Nesting nesting(&warn);
    int event_depth = 0;  // depth of the VEVENT being read; 0 when none
    for_each_logical_line(data, [&](std::string& line) {
        const Nesting::Kind kind = nesting.step(line);
        if (kind == Nesting::Kind::skipped)
            return;
        if (event_depth == 0) {
            if (kind != Nesting::Kind::begin || !names_component(line, "VEVENT"))
                return;
            parser.emplace();
            // The BEGIN line falls through to the new parser. From here on a nested BEGIN, such as
            // a VALARM, goes to the same parser, because event_depth is no longer 0.
            event_depth = nesting.depth();
        }
        if (kind == Nesting::Kind::property && !is_wanted(line, wanted))
            return;
        // libical may close the event earlier than the BEGIN and END lines say (an END with
        // parameters); the rest of the block is then dropped.
        if (parser) {
            if (IcalComponentPtr done = parser->add(line)) {
                parser.reset();
                visit(std::move(done));
            }
        }
        if (kind == Nesting::Kind::end && nesting.depth() < event_depth) {
            event_depth = 0;
            // libical has not completed the event although its block is over, so what it holds is
            // closed and still delivered.
            if (parser) {
                IcalComponentPtr rest = parser->finish();
                parser.reset();
                if (rest)
                    visit(std::move(rest));
            }
        }
    });
    if (parser) {
        if (auto rest = parser->finish())
            visit(std::move(rest));
    }
}

// Text values come back with their escapes decoded, other kinds in their iCalendar spelling. An
// empty string means that the property exists without text, which callers can tell from nullopt.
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

// `name` must be upper case. The search moves the component's built-in property cursor, so calling
// this inside a first/next loop over the same component would lose that loop's place.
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

// The texts are passed on unchanged because the recurrence code looks for phrases such as "in
// RRULE property" in them.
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
