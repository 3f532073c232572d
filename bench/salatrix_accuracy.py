#!/usr/bin/python3
"""Salatrix's times against two peers, for a grid of places and dates.

    bench/salatrix_accuracy.py BUILD_FOLDER     (Debian's /usr/bin/python3, with python3-ephem)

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


def salatrix_month(exe, home, lat, lon, month):
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local/share",
               QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([exe, "month", month, "--lat", f"{lat}", "--lon", f"{lon}", "--gmt-offset", "0"],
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
