#!/usr/bin/env python3
"""Writes a large, deterministic sky-map file for the throughput benchmark.

usage: gen_sky.py OUTPUT SIZE_MB
       gen_sky.py --days DAYS [--every MINUTES] FOLDER

Every sounding (one every 4 minutes, or every MINUTES) is one type-1 group: a header line and 8 data lines (two
frequencies x four ranges), each with 5 to 40 echo sources whose Doppler lines follow one drift
velocity that turns slowly through the day, plus noise. Same arguments, same bytes. With --days
the soundings of DAYS days from 2024-01-01 go into FOLDER, one file a day named as a station
names them (SYNTH_2024001.SKY, ...): a station-year is --days 365 --every 15.
"""
import argparse
import os
import math
import random
import sys

# The sounding program digits 12..57 of a real station's header (the time digits 1..11 vary).
PROGRAM = "FFFD782050000000500800460427099114207200088010"
TAIL = " 5   4 16350"
# The Doppler resolution that program decodes to (TQS decoding: 4 antennas x 8 frequencies x 128
# Doppler lines x 1 pulse at 50 Hz, that is 1 / 81.92 s); it has 128 Doppler lines, 64 on each side.
DOPPLER_RES_HZ = 1.0 / 81.92
HALF_LINES = 64
SPEED = 25.0  # m/s: at 4.3 MHz one Doppler line is 0.43 m/s, so every source stays within 63 lines
C = 299792458.0


def header(yy, ddd, hh, mm, ss, lines):
    digits = "%02d%03d%02d%02d%02d" % (yy, ddd, hh, mm, ss) + PROGRAM
    return "  1  5.1 %s%3d%s" % (digits, lines, TAIL)


def block(values, fmt):
    return "   " + "".join(fmt % v for v in values)


def main():
    if len(sys.argv) > 1 and sys.argv[1].startswith("--"):
        ap = argparse.ArgumentParser()
        ap.add_argument("--days", type=int, required=True)
        ap.add_argument("--every", type=int, default=4)
        ap.add_argument("folder")
        a = ap.parse_args()
        os.makedirs(a.folder, exist_ok=True)
        rng = random.Random(20240408)
        minute = 0
        for day in range(a.days):
            name = os.path.join(a.folder, "SYNTH_%04d%03d.SKY" % (2024 + day // 365, 1 + day % 365))
            with open(name, "w", newline="\n") as out:
                while minute < (day + 1) * 1440:
                    out.write(sounding(rng, minute))
                    minute += a.every
        return
    out_path, size_mb = sys.argv[1], float(sys.argv[2])
    target = int(size_mb * 1024 * 1024)
    rng = random.Random(20240408)
    written = 0
    minute = 0
    with open(out_path, "w", newline="\n") as out:
        while written < target:
            text = sounding(rng, minute)
            out.write(text)
            written += len(text)
            minute += 4


def sounding(rng, minute):
    """The type-1 group of the sounding at `minute` (from 2024-01-01 00:00), as text."""
    day = 1 + (minute // 1440) % 365
    hh, mm = (minute // 60) % 24, minute % 60
    yy = 24 + minute // (1440 * 365)
    turn = 2 * math.pi * (minute % 1440) / 1440.0
    vx, vy, vz = SPEED * math.cos(turn), SPEED * math.sin(turn), 2 * math.sin(2 * turn)
    lines = []
    index = 0
    for freq in (4.3, 4.35):
        for rng_km in (217.0, 220.0, 222.0, 225.0):
            index += 1
            n = rng.randint(5, 40)
            x1, x2, amp, dop, err = [], [], [], [], []
            for _ in range(n):
                zen = math.radians(rng.uniform(0.0, 35.0))
                az = rng.uniform(0.0, 2 * math.pi)
                rho = math.sin(zen) / math.sin(math.radians(40.0))
                x1.append(-20 * rho * math.sin(az))
                x2.append(20 * rho * math.cos(az))
                vlos = (vx * math.sin(zen) * math.cos(az) + vy * math.sin(zen) * math.sin(az)
                        + vz * math.cos(zen)) + rng.gauss(0.0, 1.5)
                fd = -2.0 * freq * 1e6 * vlos / C
                # Line N > 0 covers shifts ((N-1)R, NR], line N < 0 covers [NR, (N+1)R).
                lines_out = fd / DOPPLER_RES_HZ
                k = math.floor(lines_out) + 1 if fd > 0 else -math.floor(-lines_out) - 1
                k = max(1 - HALF_LINES, min(HALF_LINES - 1, k))
                dop.append(k)
                amp.append(rng.randint(5, 30))
                err.append(rng.randint(0, 8))
            lines.append("   %2d %5.1f%8.4f%6.1f%3d%3d%3d%3d%3d%3d%3d"
                         % (index, 40.0, freq, rng_km, 18, 0, 30, n, 7, 7, 0))
            for k in range(0, n, 26):
                s = slice(k, k + 26)
                lines.append(block(x1[s], "%5.1f"))
                lines.append(block(x2[s], "%5.1f"))
                lines.append(block(amp[s], "%5d"))
                lines.append(block(dop[s], "%5d"))
                lines.append(block(err[s], "%5d"))
    return header(yy % 100, day, hh, mm, 13, index) + "\n" + "\n".join(lines) + "\n"


if __name__ == "__main__":
    main()
