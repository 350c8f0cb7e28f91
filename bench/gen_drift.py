#!/usr/bin/env python3
"""Writes a deterministic velocity table (as qorv --csv writes it) or DVL V2 lines of generated
drift, for qorv-plot at archive scale.

usage: gen_drift.py OUTPUT DAYS [--every MINUTES] [--stations N] [--bins N] [--dvl]

One interval every MINUTES (default 15) from 2024-01-01 00:00 UT for DAYS days, for each of N
stations (default 1; KR835 at 126.3 E, then stations 40 degrees further east each) and N bins
(default 1). The drift turns once round the compass in a local day, its speed swells with the
season, Vz follows the half day; noise on every value. One interval in 50 has no solutions (a gap,
empty fields), and so have days 100 to 109. Same arguments, same bytes.
"""
import argparse
import math
import random

HEADER = ("station,station_lat_deg,station_lon_deg,time,bin,vx_mps,vx_sd_mps,vy_mps,vy_sd_mps,"
          "az_deg,az_sd_deg,vh_mps,vh_sd_mps,vz_mps,vz_sd_mps,coordinates,range_min_km,"
          "range_max_km,freq_min_mhz,freq_max_mhz,solutions,az_circ_deg,az_circ_sd_deg,"
          "interval_range_min_km,interval_range_max_km,interval_freq_min_mhz,"
          "interval_freq_max_mhz")
EPOCH_2024 = 19723  # days from 1970-01-01 to 2024-01-01


def civil(days):
    """Year, month, day and day of the year of a day counted from 1970-01-01."""
    z = days + 719468
    era = z // 146097
    doe = z - era * 146097
    yoe = (doe - doe // 1460 + doe // 36524 - doe // 146096) // 365
    y = yoe + era * 400
    doy = doe - (365 * yoe + yoe // 4 - yoe // 100)
    mp = (5 * doy + 2) // 153
    d = doy - (153 * mp + 2) // 5 + 1
    m = mp + 3 if mp < 10 else mp - 9
    y += m <= 2
    return y, m, d


def day_of_year(days):
    y, _, _ = civil(days)
    first = days
    while civil(first - 1)[0] == y:
        first -= 1
    return days - first + 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("output")
    ap.add_argument("days", type=int)
    ap.add_argument("--every", type=int, default=15)
    ap.add_argument("--stations", type=int, default=1)
    ap.add_argument("--bins", type=int, default=1)
    ap.add_argument("--dvl", action="store_true")
    a = ap.parse_args()
    rng = random.Random(20240101)
    stations = [("KR835" if k == 0 else "ST%03d" % k, 33.4, (126.3 + 40 * k + 180) % 360 - 180)
                for k in range(a.stations)]
    eol = "\n" if a.dvl else "\r\n"
    doy_cache = {}
    with open(a.output, "w", newline="") as out:
        if not a.dvl:
            out.write(HEADER + eol)
        for minute in range(0, a.days * 1440, a.every):
            day = EPOCH_2024 + minute // 1440
            hh, mm = (minute // 60) % 24, minute % 60
            season = 1.0 + 0.5 * math.sin(2 * math.pi * (minute / 1440.0) / 365.25)
            for name, lat, lon in stations:
                local = (minute + lon * 4.0) % 1440
                turn = 2 * math.pi * local / 1440.0
                for b in range(1, a.bins + 1):
                    gap = rng.random() < 0.02 or 100 <= minute // 1440 < 110
                    speed = 25.0 * season * (1 + 0.1 * (b - 1))
                    vx = speed * math.cos(turn) + rng.gauss(0, 2)
                    vy = speed * math.sin(turn) + rng.gauss(0, 2)
                    vz = 2 * math.sin(2 * turn) + rng.gauss(0, 0.5)
                    vh = math.hypot(vx, vy)
                    az = math.degrees(math.atan2(vy, vx)) % 360
                    sd = [abs(rng.gauss(2, 1)) for _ in range(5)]
                    y, mo, d = civil(day)
                    if a.dvl:
                        if gap:
                            continue
                        if day not in doy_cache:
                            doy_cache[day] = day_of_year(day)
                        vals = "".join("%10.2f%10.2f" % p for p in
                                       ((vx, sd[0]), (vy, sd[1]), (az, sd[2]), (vh, sd[3]), (vz, sd[4])))
                        out.write("DVL V2 991 %-5s %5.1f %5.1f %4d/%02d/%02d %03d %02d:%02d:00%s Geo"
                                  "%6d%6d%7.2f%7.2f\n" % (name, lat, lon, y, mo, d, doy_cache[day], hh,
                                                          mm, vals, 217, 225, 4.3, 4.35))
                        continue
                    t = "%04d-%02d-%02dT%02d:%02d:00Z" % (y, mo, d, hh, mm)
                    if gap:
                        v = "," * 9
                        n, circ = 0, ","
                    else:
                        v = ",".join("%.6g,%.6g" % p for p in
                                     ((vx, sd[0]), (vy, sd[1]), (az, sd[2]), (vh, sd[3]), (vz, sd[4])))
                        n, circ = rng.randint(20, 300), "%.6g,%.6g" % (az, sd[2] / 2)
                    out.write("%s,%.1f,%.1f,%s,%d,%s,Geo,217,225,4.3,4.35,%d,%s,217,225,4.3,4.35%s"
                              % (name, lat, lon, t, b, v, n, circ, eol))


if __name__ == "__main__":
    main()
