// The sky-map record reader over a generated file: READMAPDATA until the end of the data.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "input/sky_map.h"
#include "support/scratch_dir.h"
#include "util/text_file.h"

namespace {

// Writes a sky-map file like bench/gen_sky.py does (a sounding every 4 minutes, 8 data lines of 5
// to 40 sources each), with a small fixed pseudo-random sequence; returns its size in bytes.
std::uintmax_t write_sky_map(const std::string& path, int soundings) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  std::uint32_t seed = 20240408U;
  // Steps a linear congruential generator that wraps modulo 2^32, and drops the low 8 bits, the
  // least random ones. Both lo and hi can come up, and the fixed seed makes each call write the
  // same data.
  auto next = [&seed](int lo, int hi) {
    seed = seed * 1664525U + 1013904223U;
    return lo + static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(hi - lo + 1));
  };
  for (int k = 0; k < soundings; ++k) {
    const int minute = 4 * k;
    // The running minute is split into day, hour and minute: k = 400 gives minute 1600, so day
    // 002, 02:40. After day 365 the day starts again at 001.
    std::fprintf(
        out,
        "  1  5.1 24%03d%02d%02d13FFFD782050000000500800460427099114207200088010  8 5   4 16350\n",
        1 + (minute / 1440) % 365, (minute / 60) % 24, minute % 60);
    int index = 0;
    for (const double freq : {4.3, 4.35}) {
      for (const double range : {217.0, 220.0, 222.0, 225.0}) {
        const int n = next(5, 40);
        std::fprintf(out, "   %2d %5.1f%8.4f%6.1f%3d%3d%3d%3d%3d%3d%3d\n", ++index, 40.0, freq,
                     range, 18, 0, 30, n, 7, 7, 0);
        // Sources go out in blocks of at most 26 columns, five lines per block: n = 40 gives a
        // block of 26, then one of 14.
        for (int first = 0; first < n; first += 26) {
          const int count = n - first < 26 ? n - first : 26;
          for (int line = 0; line < 5; ++line) {
            std::fputs("   ", out);
            for (int j = 0; j < count; ++j) {
              if (line < 2) {
                std::fprintf(out, "%5.1f", static_cast<double>(next(-178, 178)) / 10.0);
              } else if (line == 3) {
                std::fprintf(out, "%5d", next(-50, 50));
              } else {
                std::fprintf(out, "%5d", line == 2 ? next(5, 30) : next(0, 8));
              }
            }
            std::fputc('\n', out);
          }
        }
      }
    }
  }
  // Closing flushes the buffered output, so the size taken next covers the whole file.
  std::fclose(out);
  return std::filesystem::file_size(path);
}

void BM_ReadSkyMap(benchmark::State& state) {
  const std::string path = qorv::test::scratch_path("reader_bench.sky");
  const std::uintmax_t bytes = write_sky_map(path, static_cast<int>(state.range(0)));
  if (bytes == 0) {
    state.SkipWithError("cannot write the sky-map file");
    return;
  }
  // Allocated once and reused, which keeps the allocation out of the timed loop.
  auto record = std::make_unique<qorv::input::SkyMapRecord>();
  std::int64_t records = 0;
  for (auto _ : state) {
    qorv::util::TextInFile file;
    file.open(path);
    // Fresh reader state and span per iteration, so that each pass starts over with the reopened
    // file.
    qorv::input::ReaderState reader;
    qorv::input::RangeFreqSpan span;
    std::int32_t status = 0;
    bool restart = true;
    for (;;) {
      qorv::input::READMAPDATA(file, *record, reader, span, status, restart);
      restart = false;
      // The call that reports the end is not counted as a record.
      if (status != 0) break;
      ++records;
    }
    benchmark::DoNotOptimize(record->Points[0].MapX1);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  // The count runs over all iterations; kIsRate divides it by the elapsed time, giving records per
  // second.
  state.counters["records"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  std::filesystem::remove(path);
}
// 1000 soundings: 8000 records, about 5 MB.
BENCHMARK(BM_ReadSkyMap)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
