/*
 * Sorts the events of a day map into those that stay whole under their own key and spans that run
 * over several dates, then puts the two together again for whichever day is asked for. The
 * constructor numbers all events with one running order and counts the pieces per shown day.
 * Lookups merge both groups by that order, so a day's list keeps the sequence of the day map.
 * Pieces are computed during the lookup from the span's real start and end, and nothing is stored
 * back.
 */
#include "core/planner/prepared_day_map.h"

#include <algorithm>
#include <memory>

namespace orvela {

namespace {

DateTime at_hour(const Date& date, int hour, int utc_offset_seconds) {
    DateTime value;
    value.date = date;
    value.hour = hour;
    value.utc_offset_seconds = utc_offset_seconds;
    return value;
}

// Works on a copy because the event is shared with the day map and with its other pieces. Times,
// clock texts and dates are replaced together so they agree, and other fields such as the title
// carry over.
EventPtr make_piece(const Event& event, const DateTime& start, const DateTime& end) {
    auto piece = std::make_shared<Event>(event);
    piece->set("start", start);
    piece->set("end", end);
    piece->set("start_time", format_hh_mm(start));
    piece->set("end_time", format_hh_mm(end));
    piece->set("start_date", start.date);
    piece->set("end_date", end.date);
    return piece;
}

}  // namespace

PreparedDayMap::PreparedDayMap(const DayMap& day_map, const Date& first_shown,
                               const Date& last_shown, int start_hour, int end_hour)
    : _first_shown(first_shown),
      _first_hour(std::max(0, start_hour)),
      _last_hour(std::min(23, end_hour + 1)) {
    // A last day before the first gives zero shown days. No span is kept then, because its clamped
    // first day always lies after its clamped last.
    const long long shown_days = std::max(0LL, days_between(first_shown, last_shown) + 1);
    // Pieces per shown day, as differences: +1 on a span's first day, -1 after its last.
    std::vector<long long> changes(static_cast<size_t>(shown_days) + 1, 0);
    size_t order = 0;
    for (const auto& [key, events] : day_map) {
        // Creates the key even if the list is empty or holds nothing but spans, so such a day
        // still counts as having a key.
        std::vector<OwnEvent>& own = _own[key];
        for (const EventPtr& event : events) {
            const DateTime* start = event ? event->date_time("start") : nullptr;
            const DateTime* end = start ? event->date_time("end") : nullptr;
            // Events without both times, and those that do not end on a later date, stay whole.
            // Every stored span therefore has a start and an end, which _piece_times dereferences
            // unchecked.
            if (!start || !end || start->date >= end->date) {
                own.push_back({order++, event});
                continue;
            }
            // Only the shown days get pieces; the span is clamped, never walked.
            const Date first = std::max(start->date, first_shown);
            const Date last = std::min(end->date, last_shown);
            if (first <= last) {
                _spans.push_back({order, first, last, event});
                ++changes[static_cast<size_t>(days_between(first_shown, first))];
                // The extra slot in changes takes this when a span ends on the last shown day.
                // With five shown days, a span over the second and third adds 1 at index 1 and
                // takes 1 at index 3, so the running sum is 0, 1, 1, 0, 0.
                --changes[static_cast<size_t>(days_between(first_shown, last) + 1)];
            }
            ++order;
        }
    }
    _piece_counts.resize(static_cast<size_t>(shown_days));
    long long running = 0;
    for (size_t day = 0; day < _piece_counts.size(); ++day) {
        running += changes[day];
        _piece_counts[day] = static_cast<size_t>(running);
    }
}

size_t PreparedDayMap::_pieces_on(const Date& date) const {
    const long long index = days_between(_first_shown, date);
    if (index < 0 || index >= static_cast<long long>(_piece_counts.size()))
        return 0;
    return _piece_counts[static_cast<size_t>(index)];
}

std::pair<DateTime, DateTime> PreparedDayMap::_piece_times(const Span& span,
                                                           const Date& day) const {
    const DateTime& start = *span.event->date_time("start");
    const DateTime& end = *span.event->date_time("end");
    // Compared with the event's real dates, not the clamped ones, so an event that began before
    // the shown days starts at the first hour on the first of them. With hours 6 to 17, Monday
    // 14:00 to Wednesday 09:00 becomes 14:00–18:00, 06:00–18:00 and 06:00–09:00.
    const bool first = day == start.date;
    const bool last = day == end.date;
    // A piece that continues from the day before starts at the first hour, one that
    // continues into the next day ends at the hour after the last (at most 23:00). The last
    // day's new start carries the end's offset.
    return {
        first ? start
              : at_hour(day, _first_hour, last ? end.utc_offset_seconds : start.utc_offset_seconds),
        last ? end : at_hour(day, _last_hour, start.utc_offset_seconds)};
}

template <class Own, class Piece>
void PreparedDayMap::_walk(const std::vector<OwnEvent>& own, const std::optional<Date>& date,
                           size_t limit, Own&& on_own, Piece&& on_piece) const {
    // Own events and pieces merged in walk order.
    const bool pieces = date && _pieces_on(*date) > 0;
    auto next_own = own.begin();
    auto next_span = pieces ? _spans.begin() : _spans.end();
    const auto touches = [&](const Span& span) {
        return span.first <= *date && *date <= span.last;
    };
    for (size_t taken = 0; taken < limit; ++taken) {
        while (next_span != _spans.end() && !touches(*next_span))
            ++next_span;
        // Both lists are already in ascending order and share one numbering, so taking the smaller
        // order is enough: own events 0 and 4 with a span 2 come out as 0, 2, 4.
        if (next_own != own.end() &&
            (next_span == _spans.end() || next_own->order < next_span->order)) {
            on_own(next_own->event);
            ++next_own;
        } else if (next_span != _spans.end()) {
            on_piece(*next_span);
            ++next_span;
        } else {
            break;
        }
    }
}

std::optional<DayEvents> PreparedDayMap::_list(const std::string& key,
                                               const std::optional<Date>& date,
                                               size_t limit) const {
    const auto own_found = _own.find(key);
    const size_t pieces = date ? _pieces_on(*date) : 0;
    if (own_found == _own.end() && pieces == 0)
        return std::nullopt;
    static const std::vector<OwnEvent> NONE;
    const std::vector<OwnEvent>& own = own_found == _own.end() ? NONE : own_found->second;

    DayEvents result;
    result.total = own.size() + pieces;
    // Reserving the bare limit would fail for ALL, the largest size_t.
    result.first.reserve(std::min(limit, result.total));
    _walk(
        own, date, limit, [&](const EventPtr& event) { result.first.push_back(event); },
        [&](const Span& span) {
            const auto [start, end] = _piece_times(span, *date);
            result.first.push_back(make_piece(*span.event, start, end));
        });
    return result;
}

bool PreparedDayMap::visit(const Date& date, const Visitor& visitor) const {
    const auto own_found = _own.find(format_date_for_page_name(date));
    if (own_found == _own.end() && _pieces_on(date) == 0)
        return false;
    static const std::vector<OwnEvent> NONE;
    _walk(
        own_found == _own.end() ? NONE : own_found->second, date, ALL,
        [&](const EventPtr& event) { visitor(event.get(), nullptr, nullptr); },
        [&](const Span& span) {
            // The visitor gets pointers to these locals, so they are valid during the call only
            // and must not be kept.
            const auto [start, end] = _piece_times(span, date);
            visitor(span.event.get(), &start, &end);
        });
    return true;
}

std::optional<DayEvents> PreparedDayMap::events(const Date& date, size_t limit) const {
    return _list(format_date_for_page_name(date), date, limit);
}

DayMap PreparedDayMap::to_day_map() const {
    DayMap result;
    for (const auto& [key, own] : _own) {
        // Pieces join a key only when it names its day in the YYYY-MM-DD form.
        std::optional<Date> date = parse_iso_date(key);
        // A key that parses but is spelled differently keeps just its own events. Otherwise the
        // same pieces could appear under two keys.
        if (date && format_date_for_page_name(*date) != key)
            date.reset();
        // The key comes from _own, so _list always returns a value here.
        result[key] = _list(key, date, ALL)->first;
    }
    for (size_t day = 0; day < _piece_counts.size(); ++day) {
        if (_piece_counts[day] == 0)
            continue;
        const Date date = add_days(_first_shown, static_cast<long long>(day));
        const std::string key = format_date_for_page_name(date);
        // Keys already present received their pieces in the loop above. This adds the days that
        // hold nothing but pieces.
        if (!result.contains(key))
            result[key] = _list(key, date, ALL)->first;
    }
    return result;
}

}  // namespace orvela
