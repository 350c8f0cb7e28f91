#!/usr/bin/env python3
"""The velocity table as a pandas user reads it: a datetime column and float columns.

usage: pandas_read_test.py TABLE.csv   (the sample table of the velocity-table test)
"""
import math
import sys

import pandas

FLOAT_COLUMNS = [
    "station_lon_deg", "vx_mps", "vx_sd_mps", "vy_mps", "vy_sd_mps", "az_deg", "az_sd_deg",
    "vh_mps", "vh_sd_mps", "vz_mps", "vz_sd_mps", "freq_min_mhz", "freq_max_mhz", "az_circ_deg",
    "az_circ_sd_deg", "interval_range_min_km", "interval_range_max_km", "interval_freq_min_mhz",
    "interval_freq_max_mhz",
]
# The fields a row without a solution leaves empty.
VELOCITY_COLUMNS = FLOAT_COLUMNS[1:11] + ["az_circ_deg", "az_circ_sd_deg"]
INT_COLUMNS = ["bin", "range_min_km", "range_max_km", "solutions"]


def check(condition, what):
    if not condition:
        print("failed:", what)
        sys.exit(1)


with open(sys.argv[1], newline="") as f:
    table = pandas.read_csv(f, parse_dates=["time"])

check(len(table.columns) == 27, "27 columns, got %d" % len(table.columns))
check(len(table) == 5, "5 rows, got %d" % len(table))
check(pandas.api.types.is_datetime64_any_dtype(table["time"]), "time is a datetime column")
check(str(table["time"][0]) == "2010-08-19 07:05:00+00:00", "time in UTC: %s" % table["time"][0])
check(pandas.isna(table["time"][4]), "a row without a time reads as NaT")
for column in FLOAT_COLUMNS:
    check(table[column].dtype == "float64", "%s is float64, got %s" % (column, table[column].dtype))
for column in INT_COLUMNS:
    check(table[column].dtype == "int64", "%s is int64, got %s" % (column, table[column].dtype))
check(table["vx_mps"][0] == 243.25, "vx_mps of the first row")
check(math.isnan(table["az_circ_deg"][2]), "no circular mean without solutions")
for row in (2, 4):
    check(table["solutions"][row] == 0, "row %d has no solution" % row)
    for column in VELOCITY_COLUMNS:
        check(math.isnan(table[column][row]), "no %s without a solution (row %d)" % (column, row))
check(list(table.columns[:4]) == ["station", "station_lat_deg", "station_lon_deg", "time"],
      "the station and its position first: %s" % list(table.columns[:4]))
check(list(table["station_lat_deg"]) == [50] * 5, "latitudes")
check(list(table["station_lon_deg"]) == [14.6, 14.6, 14.6, 254.7, 254.7], "east longitudes")
check(table["station"][3] == "X,Y", "a quoted station code: %r" % table["station"][3])
check(list(table["coordinates"]) == ["Geo", "Geo", "Geo", "CGm", "CGm"], "coordinates")
print("ok")
