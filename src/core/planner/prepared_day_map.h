// The day map as the pages read it: timed events that cross midnight become one piece per day
// they touch, each piece clamped to the hours of the day pages. Pieces are made only for the
// days the planner shows, and only when a page asks for a day, so an event that runs for
// centuries costs no more than one that runs through the shown days.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/calendar/day_map.h"

namespace orvela {

// Some events of one day, in list order, and how many the day holds in all.
struct DayEvents {
    EventList first;
    size_t total = 0;
};

class PreparedDayMap {
  public:
    static constexpr size_t ALL = std::numeric_limits<size_t>::max();

    PreparedDayMap() = default;
    // `first_shown` to `last_shown`: the days whose pieces are made. `start_hour` and
    // `end_hour` bound the pieces that continue from or into another day.
    PreparedDayMap(const DayMap& day_map, const Date& first_shown, const Date& last_shown,
                   int start_hour, int end_hour);

    // The first `limit` events of the day's list; nullopt when the day has no key (neither
    // its own in the day map nor a piece of an event).
    std::optional<DayEvents> events(const Date& date, size_t limit = ALL) const;
    // Visits the day's whole list in order without making the pieces: an event of the day's
    // own is given with null times, a piece as its event with the piece's start and end.
    // Returns false when the day has no key.
    using Visitor =
        std::function<void(const Event* event, const DateTime* start, const DateTime* end)>;
    bool visit(const Date& date, const Visitor& visitor) const;
    // Every key with its whole list: the day map's own keys, then the days holding pieces.
    DayMap to_day_map() const;

  private:
    // An event in walk order: the day map's keys in order, each key's events in order. A
    // day's list holds its own events and the pieces of events that touch it in that order.
    struct OwnEvent {
        size_t order;
        EventPtr event;
    };
    struct Span {
        size_t order;
        Date first;  // the shown days it touches
        Date last;
        EventPtr event;
    };

    std::optional<DayEvents> _list(const std::string& key, const std::optional<Date>& date,
                                   size_t limit) const;
    // Calls own(event) and piece(span) for the first `limit` entries of a list in order.
    template <class Own, class Piece>
    void _walk(const std::vector<OwnEvent>& own, const std::optional<Date>& date, size_t limit,
               Own&& on_own, Piece&& on_piece) const;
    std::pair<DateTime, DateTime> _piece_times(const Span& span, const Date& day) const;
    // Number of pieces on a shown day; 0 for other days.
    size_t _pieces_on(const Date& date) const;

    std::map<std::string, std::vector<OwnEvent>> _own;
    std::vector<Span> _spans;
    Date _first_shown;
    std::vector<size_t> _piece_counts;  // per shown day from `_first_shown`
    int _first_hour = 0;
    int _last_hour = 23;
};

}  // namespace orvela
