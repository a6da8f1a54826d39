// Work table speed: the line import of a 100 MB text file next to `wc -l` on
// the same file (processor time, user + system: the machine is shared and wall
// time is noisy) and next to merely reading the file into memory, a filtered
// walk over N records (linear), the unique index and the grouping over N
// records with few distinct keys (N log N at most). The import runs both ways
// a file that large can come in: mapped (what the tables do) and read into the
// table's memory (what they do with files under 1 MiB). The program ends with
// the ratios of the import's processor time to that of `wc -l`.
//
//   cmake --build build --target import_bench && build/import_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/text.h"
#include "core/work_table.h"
#include "dos/memory_fs.h"

namespace folio {
namespace {

constexpr std::size_t kFileBytes = 100u << 20;

// Processor time of this process so far, user + system, in milliseconds.
double CpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Mean processor time of one run of each, for the ratios printed at the end;
// [1] mapped, [0] read.
double g_import_new_ms[2] = {};
double g_import_again_ms[2] = {};
double g_wc_ms = 0;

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
    if (const auto size = std::filesystem::file_size(p, ec); !ec && size >= kFileBytes) return p;  // made by an earlier run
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
  const bool mapped = state.range(0) == 1;
  const std::string text = TextFile();
  const std::string base = DosName(BenchDir() / "GLOBAL");
  Dos dos(RealHostFs(), DriveC());
  QuitAlert alert;
  std::size_t records = 0;
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      WorkTables tables(dos, alert);
      if (!mapped) tables.MapImportsFrom(UINT64_MAX);
      tables.CreateTable(base, GlobalFields());
      tables.OpenTable(base);
      state.ResumeTiming();
      const double before = CpuMs();
      tables.ImportLines(DosName(text));
      cpu += CpuMs() - before;
      state.PauseTiming();
      records = tables.RecCount();
      tables.Empty();  // closing writes no records
    }
    state.ResumeTiming();
  }
  g_import_new_ms[mapped] = cpu / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(text)));
  state.counters["records"] = static_cast<double>(records);
  state.counters["cpu_ms"] = g_import_new_ms[mapped];
  state.SetLabel(mapped ? "mapped" : "read");
}
BENCHMARK(BM_ImportLines)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// The scanner's pattern: the same line table emptied and filled again, so
// memory it read into is already in place (the first, untimed import puts it
// there).
void BM_ImportLinesAgain(benchmark::State& state) {
  const bool mapped = state.range(0) == 1;
  const std::string text = TextFile();
  const std::string base = DosName(BenchDir() / "GLOBAL");
  Dos dos(RealHostFs(), DriveC());
  QuitAlert alert;
  WorkTables tables(dos, alert);
  if (!mapped) tables.MapImportsFrom(UINT64_MAX);
  tables.CreateTable(base, GlobalFields());
  tables.OpenTable(base);
  tables.ImportLines(DosName(text));
  const double before = CpuMs();
  for (auto _ : state) {
    tables.Empty();
    tables.ImportLines(DosName(text));
  }
  g_import_again_ms[mapped] = (CpuMs() - before) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(text)));
  state.counters["records"] = static_cast<double>(tables.RecCount());
  state.counters["cpu_ms"] = g_import_again_ms[mapped];
  state.SetLabel(mapped ? "mapped" : "read");
  tables.Empty();
}
BENCHMARK(BM_ImportLinesAgain)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

// `wc -l` on the file, started directly (no shell); its processor time is
// taken from wait4.
void BM_WcLines(benchmark::State& state) {
  const std::string path = TextFile();
  double cpu = 0;
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("wc"), const_cast<char*>("-l"), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    int status = 0;
    rusage usage{};
    if (posix_spawnp(&pid, "wc", &actions, nullptr, argv, environ) != 0 || wait4(pid, &status, 0, &usage) != pid ||
        status != 0)
      state.SkipWithError("wc -l failed");
    posix_spawn_file_actions_destroy(&actions);
    cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  }
  g_wc_ms = cpu / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
  state.counters["cpu_ms"] = g_wc_ms;
}
BENCHMARK(BM_WcLines)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor under the import: only reading the file in 1 MiB blocks into
// fresh memory and into memory already in place.
void BM_ReadOnly(benchmark::State& state) {
  const bool fresh = state.range(0) == 1;
  const std::string path = TextFile();
  const std::size_t bytes = std::filesystem::file_size(path) + 1;
  char* warm = fresh ? nullptr : static_cast<char*>(std::malloc(bytes));
  if (warm != nullptr) std::memset(warm, 'x', bytes);
  for (auto _ : state) {
    char* p = fresh ? static_cast<char*>(std::malloc(bytes)) : warm;
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t at = 0;
    for (ssize_t got; (got = ::read(fd, p + at, std::min<std::size_t>(1 << 20, bytes - at))) > 0;)
      at += static_cast<std::size_t>(got);
    ::close(fd);
    benchmark::DoNotOptimize(p);
    if (fresh) std::free(p);
  }
  std::free(warm);
  state.SetLabel(fresh ? "fresh memory" : "memory in place");
}
BENCHMARK(BM_ReadOnly)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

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

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (folio::g_wc_ms > 0) {
    std::printf("processor time of wc -l: %.1f ms\n", folio::g_wc_ms);
    for (int mapped : {1, 0}) {
      const char* how = mapped ? "mapped" : "read";
      if (folio::g_import_new_ms[mapped] > 0)
        std::printf("import into a new table (%s) / wc -l: %.2f (%.1f ms)\n", how,
                    folio::g_import_new_ms[mapped] / folio::g_wc_ms, folio::g_import_new_ms[mapped]);
      if (folio::g_import_again_ms[mapped] > 0)
        std::printf("import into the emptied table (%s) / wc -l: %.2f (%.1f ms)\n", how,
                    folio::g_import_again_ms[mapped] / folio::g_wc_ms, folio::g_import_again_ms[mapped]);
    }
  }
  return 0;
}
