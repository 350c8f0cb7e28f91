#!/usr/bin/env python3
"""The netCDF velocity file as an xarray user opens it: datetime times, float32 velocities with
their units, NaN where a bin has no solution, the same numbers as the CSV table of the run.

usage: xarray_read_test.py QORV CASE-FOLDER   (a reference case with 25 bins and empty intervals)
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

import numpy
import pandas
import xarray

UNITS = {
    "vx_mps": "m s-1", "vx_sd_mps": "m s-1", "vy_mps": "m s-1", "vy_sd_mps": "m s-1",
    "az_deg": "degree", "az_sd_deg": "degree", "vh_mps": "m s-1", "vh_sd_mps": "m s-1",
    "vz_mps": "m s-1", "vz_sd_mps": "m s-1", "range_min_km": "km", "range_max_km": "km",
    "freq_min_mhz": "MHz", "freq_max_mhz": "MHz", "solutions": "1", "az_circ_deg": "degree",
    "az_circ_sd_deg": "degree", "interval_range_min_km": "km", "interval_range_max_km": "km",
    "interval_freq_min_mhz": "MHz", "interval_freq_max_mhz": "MHz",
}


def check(condition, what):
    if not condition:
        print("failed:", what)
        sys.exit(1)


qorv, case = os.path.abspath(sys.argv[1]), sys.argv[2]
with tempfile.TemporaryDirectory() as work:
    for name in ("data.sky", "setup.onl"):
        shutil.copy(os.path.join(case, name), work)
    run = subprocess.run([qorv, "--csv", "t.csv", "--netcdf", "t.nc", "TST01", "data.sky",
                          "setup.onl"], cwd=work, capture_output=True, text=True)
    check(run.returncode == 0, "qorv ended with %d: %s" % (run.returncode, run.stderr))
    with open(os.path.join(work, "t.csv"), newline="") as f:
        table = pandas.read_csv(f, parse_dates=["time"])
    ds = xarray.open_dataset(os.path.join(work, "t.nc"))

    check(ds.attrs["Conventions"] == "CF-1.8", "Conventions")
    check(ds.attrs["featureType"] == "timeSeries", "featureType")
    check(ds.attrs["station"] == "TST01", "station: %r" % ds.attrs.get("station"))
    check(ds.attrs["settings_file"] == "setup.onl", "settings file")
    check(set(ds.dims) == {"time", "bin"}, "dimensions %s" % list(ds.dims))
    check(numpy.issubdtype(ds["time"].dtype, numpy.datetime64), "time is datetime64")
    check(ds["time"].attrs["standard_name"] == "time", "time's standard name")
    check(list(ds["bin"].values) == list(range(1, 26)), "bins 1..25")
    check(ds["lat"].attrs["units"] == "degrees_north", "lat units")
    check(ds["lon"].attrs["units"] == "degrees_east", "lon units")
    for name, units in UNITS.items():
        var = ds[name]
        check(var.dims == ("bin", "time"), "%s dims %s" % (name, var.dims))
        check(var.attrs["units"] == units, "%s units %r" % (name, var.attrs.get("units")))
        check(var.attrs["long_name"], "%s long_name" % name)
        if name != "solutions":
            check(var.dtype == numpy.float32, "%s is float32, got %s" % (name, var.dtype))
            check(math.isnan(var.encoding["_FillValue"]), "%s fill value NaN" % name)
    check(ds["solutions"].encoding["_FillValue"] == -1, "solutions fill value -1")

    # Every row of the table is the cell of its time and bin, NaN for its empty fields.
    check(len(table) > 0 and (table["solutions"] == 0).any(), "the case has empty intervals")
    gaps = 0
    times = pandas.DatetimeIndex(ds["time"].values).tz_localize("UTC")
    for _, r in table.iterrows():
        t = list(times).index(r["time"])
        cell = ds.isel(time=t).sel(bin=r["bin"])
        for name in UNITS:
            want = r[name]
            got = float(cell[name].values)
            if pandas.isna(want):
                check(math.isnan(got), "%s at %s bin %d: NaN, got %r" % (name, r["time"], r["bin"], got))
                gaps += 1
            else:
                check(numpy.float32(want) == numpy.float32(got),
                      "%s at %s bin %d: %r, got %r" % (name, r["time"], r["bin"], want, got))
    check(gaps > 0, "NaN gaps")
    check(float(ds["lat"][0]) == numpy.float32(table["station_lat_deg"][0]), "lat")
    ds.close()
print("ok")
