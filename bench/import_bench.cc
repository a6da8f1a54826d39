// Work table speed: the line import of a 100 MB text file next to `wc -l` on
// the same file and next to merely writing the records' bytes (each line of
// about 60 characters becomes a 241-byte record), a filtered walk over N
// records (linear), the unique index and the grouping over N records with few
// distinct keys (N log N at most).
//
//   cmake --build build --target import_bench && build/import_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/text.h"
#include "core/work_table.h"
#include "dos/memory_fs.h"

namespace folio {
namespace {

constexpr std::size_t kFileBytes = 100u << 20;

class QuitAlert : public ErrorAlert {
 public:
  AlertChoice Ask(const AlertInfo& info) override {
    std::fprintf(stderr, "%s %s\n", AlertLine1(info).c_str(), AlertLine2(info).c_str());
    return AlertChoice::kQuit;
  }
};

DriveMap DriveC() {
  DriveMap d;
  d[2].push_back('/');  // C: is the root
  return d;
}

std::filesystem::path BenchDir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / "folio_import_bench";
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// The DOS name of a host path on drive C (mapped to "/").
std::string DosName(const std::filesystem::path& host) {
  std::string name = "C:";
  name += host.string();
  return name;
}

// 100 MB of source-like lines: 0 to 120 characters, tabs now and then, CR LF ends.
const std::string& TextFile() {
  static const std::string path = [] {
    const std::string p = (BenchDir() / "LINES.TXT").string();
    std::error_code ec;
    if (std::filesystem::file_size(p, ec) >= kFileBytes) return p;  // made by an earlier run
    std::mt19937 rng(42);
    std::string out;
    out.reserve(kFileBytes + 256);
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ(),:=+-*/0123456789\t    ";
    while (out.size() < kFileBytes) {
      const std::size_t len = rng() % 121;
      for (std::size_t i = 0; i < len; ++i) out += kChars[rng() % (sizeof kChars - 1)];
      out += "\r\n";
    }
    std::ofstream(p, std::ios::binary) << out;
    return p;
  }();
  return path;
}

void BM_ImportLines(benchmark::State& state) {
  const std::string text = TextFile();
  const std::string base = DosName(BenchDir() / "GLOBAL");
  Dos dos(RealHostFs(), DriveC());
  QuitAlert alert;
  std::size_t records = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      WorkTables tables(dos, alert);
      tables.CreateTable(base, GlobalFields());
      tables.OpenTable(base);
      state.ResumeTiming();
      tables.ImportLines(DosName(text));
      state.PauseTiming();
      records = tables.RecCount();
      tables.Empty();  // closing writes no records
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(text)));
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_ImportLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// The scanner's pattern: the same line table emptied and filled again, so its
// record buffer is already in place (the first, untimed import puts it there).
void BM_ImportLinesAgain(benchmark::State& state) {
  const std::string text = TextFile();
  const std::string base = DosName(BenchDir() / "GLOBAL");
  Dos dos(RealHostFs(), DriveC());
  QuitAlert alert;
  WorkTables tables(dos, alert);
  tables.CreateTable(base, GlobalFields());
  tables.OpenTable(base);
  tables.ImportLines(DosName(text));
  for (auto _ : state) {
    tables.Empty();
    tables.ImportLines(DosName(text));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(text)));
  state.counters["records"] = static_cast<double>(tables.RecCount());
  tables.Empty();
}
BENCHMARK(BM_ImportLinesAgain)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WcLines(benchmark::State& state) {
  std::string cmd = "wc -l '";
  cmd += TextFile();
  cmd += "' >/dev/null";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("wc -l failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(TextFile())));
}
BENCHMARK(BM_WcLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor under the import: only writing the records' bytes (241 per line
// of the file, blanks) into fresh memory and into memory already in place.
void BM_RecordBytesOnly(benchmark::State& state) {
  const bool fresh = state.range(0) == 1;
  const std::size_t bytes = 1690547u * 241u;  // the records of LINES.TXT
  char* warm = fresh ? nullptr : static_cast<char*>(std::malloc(bytes));
  if (warm != nullptr) std::memset(warm, 'x', bytes);
  for (auto _ : state) {
    char* p = fresh ? static_cast<char*>(std::malloc(bytes)) : warm;
    std::memset(p, ' ', bytes);
    benchmark::DoNotOptimize(p);
    if (fresh) std::free(p);
  }
  std::free(warm);
  state.SetLabel(fresh ? "fresh memory" : "memory in place");
}
BENCHMARK(BM_RecordBytesOnly)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// A function table in memory with n records spread over `files` source names.
struct FolioFixture {
  explicit FolioFixture(std::size_t n, std::size_t files) : dos(fs, DriveC()), tables(dos, alert) {
    fs.AddDir("/work");
    fs.ChDir("/work");
    tables.CreateTable("FOLIO", FolioFields());
    tables.OpenTable("FOLIO");
    std::mt19937 rng(7);
    for (std::size_t i = 0; i < n; ++i) {
      tables.AppendBlank();
      tables.WriteField(0, "FUNCTION F" + std::to_string(i) + "()");
      tables.WriteField(2, "SRC" + std::to_string(rng() % files) + ".PRG");
    }
  }
  ~FolioFixture() { tables.Empty(); }
  MemoryHostFs fs;
  Dos dos;
  QuitAlert alert;
  WorkTables tables;
};

void BM_FilteredWalk(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  FolioFixture f(n, 16);
  f.tables.SetFilter([](const RecordView& r) { return ALLTRIM(r.Field(2)) == "SRC3.PRG"; });
  std::size_t seen = 0;
  for (auto _ : state) {
    seen = 0;
    for (f.tables.GoTop(); !f.tables.Eof(); f.tables.Skip()) ++seen;
    benchmark::DoNotOptimize(seen);
  }
  state.SetComplexityN(state.range(0));
  state.counters["passed"] = static_cast<double>(seen);
}
BENCHMARK(BM_FilteredWalk)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();

void BM_MakeUniqueIndex(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  FolioFixture f(n, 16);
  f.tables.unique = true;
  for (auto _ : state) {
    f.tables.MakeIndex("FOLIO", 2);
    f.tables.ReleaseIndex();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MakeUniqueIndex)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();

void BM_GroupBy(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  FolioFixture f(n, 16);
  for (auto _ : state) benchmark::DoNotOptimize(f.tables.GroupBy(2));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GroupBy)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();

}  // namespace
}  // namespace folio

BENCHMARK_MAIN();
