#!/usr/bin/env python3
"""Writes groups.sky, the small sky-map fixture of the reader tests (LF line ends).

Run from this folder: python3 make_groups.py. The columns are built here with plain string
formatting, independently of the reader's field library.
"""

HD1 = "05123143522AB00" + ("0123456789abcdef" * 3)[:42]
HD2 = "10231070500FD" + "A" * 44
HD3 = "99999999999" + "0" * 46
HDJ = "7" * 57
HG3 = "06001000000" + "0" * 46
HG4 = "06002000000" + "0" * 46
HG5 = "06003235959" + "0" * 46
for d in (HD1, HD2, HD3, HDJ, HG3, HG4, HG5):
    assert len(d) == 57


def header(kind, digits, count, code, first=" "):
    # (1X, I2, 1X, F4.1, 1X, 57Z1, I3, I2, I4, I3, 16I3)
    return (first + "%2d" % kind + " " + " 5.1" + " " + digits + "%3d" % count + " 5" + "   4"
            + "%3d" % code + "".join("%3d" % i for i in range(16)))


def data(index, edge, freq, rng, off, ref, peak, n):
    # (3X, I2, 1X, F5.1, F8.4, F6.1, 7I3)
    return ("   " + "%2d" % index + " " + "%5.1f" % edge + "%8.4f" % freq + "%6.1f" % rng
            + "%3d%3d%3d%3d" % (off, ref, peak, n) + "  7  7  0")


# Source j (1-based) of subcase s: the values the test computes the same way.
def x1(s, j): return (j * 3 + s) % 300 - 150   # tenths
def x2(s, j): return (j * 7 + s) % 300 - 150   # tenths
def amp(s, j): return j + s
def dop(s, j): return j % 33 - 16
def err(s, j): return (j + s) % 7


def blocks(s, n, overrides=None, no_point=False, extra=False):
    overrides = overrides or {}
    lines = []
    for k in range(1, n + 1, 26):
        js = range(k, min(k + 25, n) + 1)
        if no_point:
            l1 = "   " + "".join("%5d" % x1(s, j) for j in js)
        else:
            l1 = "   " + "".join("%5.1f" % (x1(s, j) / 10) for j in js)
        l2 = "   " + "".join("%5.1f" % (x2(s, j) / 10) for j in js)
        if extra:
            l2 += "  9.9 XYZ"   # columns after the chunk's fields are not read
        l3 = "   " + "".join("%5d" % overrides.get(("amp", j), amp(s, j)) for j in js)
        l4 = "   " + "".join("%5d" % overrides.get(("dop", j), dop(s, j)) for j in js)
        l5 = "   " + "".join("%5d" % err(s, j) for j in js)
        lines += [l1, l2, l3, l4, l5]
    return lines


out = []
out.append(header(7, HDJ, 1, 1))          # group type 7: not a header
out.append("")                             # blanks: group type 0, not a header
out.append(header(3, HD3, 0, 3, first="D"))
out.append(header(1, HD1, 3, -12))
out.append(data(1, 40.0, 2.8, 220.0, 2, 30, 59, 2))
out += blocks(1, 2, no_point=True, extra=True)
out.append(data(2, 40.0, 2.8, 222.5, 2, 30, 40, 0))
out.append(data(3, 35.5, 3.1234, 180.0, -5, 25, 61, 27))
out += blocks(3, 27)
out.append(header(2, HD2, 0, 99))
out.append(header(1, HG3, 1, 5))
out.append(data(1, 40.0, 4.35, 300.0, 0, 0, 10, 300))
out += blocks(5, 300)
out.append(header(1, HG4, 0, 7))           # announces no data lines
out.append(data(1, 40.0, 1.9, 150.0, 1, 2, 3, 1))
out += blocks(6, 1)
out.append(header(1, HG5, 2, 8))
out.append(data(1, 40.0, 5.0, 250.0, 0, 0, 0, 26))
out += blocks(7, 26, overrides={("amp", 5): 99999, ("dop", 5): -9999})
out.append(data(2, 40.0, 31.0, 1000.5, 0, 0, 0, 0))

with open("groups.sky", "w", newline="\n") as f:
    f.write("\n".join(out) + "\n")
