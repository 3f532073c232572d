#!/usr/bin/python3
"""Salatrix's times against two peers, for a grid of places and dates.

    bench/salatrix_accuracy.py BUILD_FOLDER     (Debian's /usr/bin/python3, with python3-ephem)
    bench/salatrix_accuracy.py --check SALATRIX (the test: exits 1 when a time disagrees)

--check compares every time of the month tables of a grid of latitudes up to 66.5 degrees, north
and south, for every month of a year, with python3-ephem: the minute Salatrix shows must be the
ephemeris's instant rounded to the minute, give or take what the two solar models may differ
(0.01 degrees of the Sun's position, a few seconds where the Sun moves steeply, more where it
grazes the target altitude). Sunrise, noon and sunset everywhere; Asr wherever the Sun stands above
the horizon at noon; the 15-degree twilight wherever the Sun gets that low.

- Sunrise, solar noon and sunset against python3-ephem (Debian's python3-ephem: PyEphem, a full
  VSOP87 ephemeris), with the same horizon of -0.8333 degrees and no refraction model.
- The six prayer times against the npm package adhan (bench/salatrix_peers, pinned), with the
  same twilight angle (15 degrees, Salatrix's default rule), the shadow factor 1 and no
  adjustments; places below 48 degrees only, where neither program applies a high-latitude rule.
- Speed: city-days of six prayer times per second, Salatrix (bench_salatrix, when built in the
  folder) and adhan on node over the same places and dates.

Salatrix gives its times to the minute (the nearest minute: +30 seconds, then truncated), so a
difference of up to 30 seconds is its rounding alone. Differences are Salatrix minus the peer,
in seconds.
"""
import concurrent.futures
import datetime
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile

import ephem

HERE = os.path.dirname(os.path.abspath(__file__))
PLACES = [  # name, latitude, longitude (degrees, east positive)
    ("Mecca", 21.4225, 39.8262), ("Jakarta", -6.2146, 106.8451), ("Cairo", 30.0444, 31.2357),
    ("London", 51.5074, -0.1278), ("New York", 40.7128, -74.0060), ("Sydney", -33.8688, 151.2093),
    ("Lagos", 6.5244, 3.3792), ("Karachi", 24.8607, 67.0011), ("Istanbul", 41.0082, 28.9784),
    ("Los Angeles", 34.0522, -118.2437), ("Cape Town", -33.9249, 18.4241), ("Kuala Lumpur", 3.1390, 101.6869),
    ("Moscow", 55.7558, 37.6173), ("Buenos Aires", -34.6037, -58.3816), ("Tokyo", 35.6762, 139.6503),
    ("Reykjavik", 64.1466, -21.9426), ("Anchorage", 61.2181, -149.9003), ("Quito", -0.1807, -78.4678),
]
MONTHS = ["2005-03", "2024-06", "2026-09", "2030-12"]
EVENTS = ["Fajr", "Shuruq", "Zohr", "Asr", "Maghrib", "Isha"]


def salatrix_month(exe, home, lat, lon, month, zone=0):
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local/share",
               QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([exe, "month", month, "--lat", f"{lat}", "--lon", f"{lon}", "--gmt-offset", str(zone)],
                         env=env, check=True, capture_output=True, text=True).stdout
    rows = []
    for line in out.splitlines()[4:]:
        parts = line.split(",")
        if len(parts) != 7:
            continue
        day = int(parts[0].split()[0])
        rows.append((day, [int(t[:2]) * 3600 + int(t[3:5]) * 60 for t in parts[1:]]))
    return rows


def ephem_events(lat, lon, date):
    o = ephem.Observer()
    o.lat, o.lon = str(lat), str(lon)
    o.pressure = 0
    o.horizon = "-0:50"
    midnight = ephem.Date(date)
    o.date = midnight
    sun = ephem.Sun()
    out = {}
    try:
        out["Shuruq"] = o.next_rising(sun, use_center=True)
    except (ephem.AlwaysUpError, ephem.NeverUpError):
        pass
    try:
        out["Maghrib"] = o.next_setting(sun, use_center=True)
    except (ephem.AlwaysUpError, ephem.NeverUpError):
        pass
    o.date = midnight
    out["Zohr"] = o.next_transit(sun)
    return {k: (v - midnight) * 86400 for k, v in out.items()}


# --check: latitudes up to the polar circle, each north and south; the longitude (and with it the
# time zone) changes from row to row so that the grid also covers places far from their zone's
# meridian. Fairbanks (64.84) and Oulu (65.01) are where the Sun's noon altitude is lowest in
# winter among large towns.
CHECK_LATITUDES = [0, 10.5, 21.4225, 30, 40, 48, 52, 56, 60, 63, 64.8378, 65.0121, 66.5]
CHECK_YEAR = 2026
MODEL_DEGREES = 0.01  # how far the two solar models may place the Sun apart


def check_places():
    places = []
    for i, lat in enumerate(CHECK_LATITUDES):
        for sign in (1, -1):
            if lat == 0 and sign < 0:
                continue
            lon = round(((i * 47 + (0 if sign > 0 else 95)) % 360) - 180 + 3.7, 4)
            places.append((sign * lat, lon, round(lon / 15)))
    return places


def altitude(o, when):
    o.date = when
    sun = ephem.Sun(o)
    return math.degrees(sun.alt)


def reference_day(lat, lon, zone, date):
    """The ephemeris's six events of a local day, as (seconds after local midnight, seconds per
    0.01 degree of the Sun's altitude there) or None where there is no such event."""
    o = ephem.Observer()
    o.lat, o.lon = str(lat), str(lon)
    o.pressure = 0
    o.elevation = 0
    sun = ephem.Sun()
    midnight = ephem.Date(ephem.Date(date) - zone / 24.0)
    o.date = midnight
    o.horizon = "0"
    transit = o.next_transit(sun)
    out = {e: None for e in EVENTS}
    if transit >= midnight + 1:
        return out

    def slack(when, rate=None):
        if rate is None:
            rate = abs(altitude(o, ephem.Date(when + 60 / 86400)) - altitude(o, ephem.Date(when - 60 / 86400))) / 120
        return MODEL_DEGREES / rate if rate > 0 else float("inf")

    out["Zohr"] = ((transit - midnight) * 86400, slack(transit, 15.0 / 3600))

    def event(name, horizon, before):
        o.horizon = horizon
        o.date = transit
        try:
            when = (o.previous_rising if before else o.next_setting)(sun, start=transit, use_center=True)
        except (ephem.AlwaysUpError, ephem.NeverUpError):
            return
        # Only the day's own event: between the previous and the next transit.
        if abs(when - transit) >= 0.999:
            return
        # Where the Sun only just reaches the target (or only just stays short of it) the two models
        # may rightly disagree on whether it does.
        o.date = transit
        lowest = (o.previous_antitransit if before else o.next_antitransit)(sun, start=transit)
        target = math.degrees(ephem.degrees(horizon))
        if name != "Asr" and altitude(o, lowest) > target - 2 * MODEL_DEGREES:
            return
        out[name] = ((when - midnight) * 86400, slack(when))

    event("Shuruq", "-0:50", True)
    event("Maghrib", "-0:50", False)
    event("Fajr", "-15", True)
    event("Isha", "-15", False)
    h0 = altitude(o, transit)
    if h0 > 2 * MODEL_DEGREES:
        event("Asr", str(90 - math.degrees(math.atan(1 + math.tan(math.radians(90 - h0))))), False)
    return out


def check(exe):
    places = check_places()
    jobs = [(lat, lon, zone, f"{CHECK_YEAR}-{m:02d}") for lat, lon, zone in places for m in range(1, 13)]
    failures = []
    compared = 0
    worst = {e: 0.0 for e in EVENTS}
    with tempfile.TemporaryDirectory() as home:
        def run(job):
            lat, lon, zone, month = job
            return job, salatrix_month(exe, home, lat, lon, month, zone)

        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for (lat, lon, zone, month), rows in pool.map(run, jobs):
                for day, ours in rows:
                    ref = reference_day(lat, lon, zone, f"{month}-{day:02d}")
                    for i, e in enumerate(EVENTS):
                        if ref[e] is None:
                            continue
                        x, allowance = ref[e]
                        if allowance > 600:
                            continue  # the Sun grazes the target: the models may disagree on whether it is reached
                        compared += 1
                        d = wrap(ours[i] - x)
                        worst[e] = max(worst[e], abs(d) - 30 - allowance)
                        if abs(d) > 30 + 2 + allowance:
                            failures.append((e, f"{lat:+.4f} {lon:+.4f} GMT{zone:+d} {month}-{day:02d} {e}: shows "
                                            f"{ours[i] // 3600:02d}:{ours[i] % 3600 // 60:02d}, ephemeris "
                                            f"{int(x) % 86400 // 3600:02d}:{int(x) % 3600 // 60:02d}:{int(x) % 60:02d} "
                                            f"({d:+.0f} s, allowed 30 + {2 + allowance:.0f})"))
    print(f"{compared} times of {len(places)} places x 12 months compared with python3-ephem {ephem.__version__}")
    print("largest excess over rounding and allowance, seconds: " +
          ", ".join(f"{e} {worst[e]:+.1f}" for e in EVENTS))
    for e in EVENTS:
        mine = [f for name, f in failures if name == e]
        for f in mine[:8]:
            print(f)
        if len(mine) > 8:
            print(f"... and {len(mine) - 8} more {e} times")
    if failures:
        print(f"{len(failures)} times disagree")
        return 1
    return 0


def wrap(d):
    # A time near midnight may fall on the other side of it for one of the two programs.
    return (d + 43200) % 86400 - 43200


def summary(name, diffs):
    if not diffs:
        return f"{name:8s}  no pairs"
    a = sorted(abs(d) for d in diffs)
    p95 = a[min(len(a) - 1, int(math.ceil(0.95 * len(a))) - 1)]
    return (f"{name:8s} n={len(diffs):5d}  mean {statistics.mean(diffs):+7.1f}  median|d| {statistics.median(a):6.1f}"
            f"  p95|d| {p95:6.1f}  max|d| {a[-1]:6.1f}")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        return check(sys.argv[2])
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    build = sys.argv[1]
    exe = os.path.join(build, "bin", "salatrix")
    subprocess.run(["npm", "ci", "--silent", "--no-audit", "--no-fund"], cwd=os.path.join(HERE, "salatrix_peers"),
                   check=True)
    vs_ephem = {e: [] for e in ("Shuruq", "Zohr", "Maghrib")}
    vs_adhan = {e: [] for e in EVENTS}
    with tempfile.TemporaryDirectory() as home:
        days = []
        for name, lat, lon in PLACES:
            for month in MONTHS:
                for day, ours in salatrix_month(exe, home, lat, lon, month):
                    date = f"{month}-{day:02d}"
                    ref = ephem_events(lat, lon, datetime.datetime.strptime(date, "%Y-%m-%d"))
                    for e in vs_ephem:
                        if e in ref and ours[EVENTS.index(e)] != 0:
                            vs_ephem[e].append(wrap(ours[EVENTS.index(e)] - ref[e]))
                    if abs(lat) < 48:
                        days.append({"lat": lat, "lon": lon, "date": date, "ours": ours})
        node_env = dict(os.environ, TZ="UTC", ANGLE="15")
        peer = subprocess.run(["node", os.path.join(HERE, "salatrix_peers", "adhan_times.js")],
                              input=json.dumps(days), env=node_env, check=True, capture_output=True, text=True).stdout
        for d, line in zip(days, peer.splitlines()):
            for i, v in enumerate(line.split()):
                if v != "NaN" and d["ours"][i] != 0:
                    vs_adhan[EVENTS[i]].append(wrap(d["ours"][i] - float(v)))
        print(f"Salatrix minus python3-ephem {ephem.__version__}, seconds ({len(PLACES)} places x {len(MONTHS)} months):")
        for e, v in vs_ephem.items():
            print("  " + summary(e, v))
        print("Salatrix minus adhan 4.4.6, seconds (places below 48 degrees):")
        for e in EVENTS:
            print("  " + summary(e, vs_adhan[e]))
        speed = json.loads(subprocess.run(["node", os.path.join(HERE, "salatrix_peers", "adhan_times.js"), "--speed", "20"],
                                          input=json.dumps(days), env=node_env, check=True, capture_output=True,
                                          text=True).stdout)
        print(f"adhan (node {subprocess.run(['node', '--version'], capture_output=True, text=True).stdout.strip()}):"
              f" {speed['cityDaysPerSecond']:.0f} city-days per second")
    bench = os.path.join(build, "bin", "bench_salatrix")
    if os.path.exists(bench):
        out = json.loads(subprocess.run([bench, "--benchmark_filter=BM_DailyPrayerTimes|BM_SixRulesOneByOne",
                                         "--benchmark_format=json"], check=True, capture_output=True,
                                        text=True).stdout)
        for b in out["benchmarks"]:
            print(f"Salatrix {b['name']}: {b['items_per_second']:.0f} city-days per second")
    else:
        print("Salatrix: build bench_salatrix (-DZV_BUILD_BENCHMARKS=ON) in the folder for its speed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
