#!/usr/bin/python3
"""Writes day maps of just under 1 MB that are hard on the planner, for measuring its time
and memory on demand:

    bench/hostile_day_maps.py OUT_DIR
    /usr/bin/time -v build/src/cli/orvela-cli generate --day-map OUT_DIR/NAME.json \\
        --year 2026 -o /tmp/hostile.pdf [--start-hour 16 --end-hour 2]
"""
import json
import os
import sys

LIMIT = 1_000_000 - 100


def fill(make, path):
    """Adds events made by make(n) -> (day key, record) while the text stays under LIMIT."""
    days, size, n = {}, 2, 0
    while True:
        key, record = make(n)
        add = len(json.dumps(record, separators=(",", ":"))) + 1
        if key not in days:
            add += len(key) + 6
        if size + add >= LIMIT:
            break
        size += add
        days.setdefault(key, []).append(record)
        n += 1
    with open(path, "w") as out:
        json.dump(days, out, separators=(",", ":"))
    print(f"{path}: {n} events")


def timed(n, start_day, start, end, end_day=None):
    end_day = end_day or start_day
    return {"title": f"E{n}", "all_day": False, "start_time": start, "end_time": end,
            "start_date": start_day, "end_date": end_day,
            "start": f"{start_day}T{start}:00+00:00", "end": f"{end_day}T{end}:00+00:00"}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    day = "2026-03-04"
    # Every event of one day overlaps every other.
    fill(lambda n: (day, timed(n, day, "09:00", "17:00")), f"{out}/overlap_one_day.json")
    # Starts a minute apart, all running to the evening.
    fill(lambda n: (day, timed(n, day, f"{6 + (n % 720) // 60:02d}:{n % 60:02d}", "18:00")),
         f"{out}/staggered_one_day.json")
    # A minutely feed: one-minute events one after another.
    fill(lambda n: (day, timed(n, day, f"{(n // 60) % 24:02d}:{n % 60:02d}",
                               f"{(n // 60) % 24:02d}:{min(n % 60 + 1, 59):02d}")),
         f"{out}/minutely_one_day.json")
    # Records with nothing but a start in 1970 and an end in 9999.
    fill(lambda n: ("1970-01-01", {"start": f"1970-01-01T10:{n % 60:02d}:00+00:00",
                                   "end": "9999-12-31T09:00:00+00:00"}),
         f"{out}/bare_span_1970_9999.json")


if __name__ == "__main__":
    main()
