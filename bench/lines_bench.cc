// Cutting a text into lines and laying each out as MEMOLINE does, on 1 MB and
// 4 MB of source-like text. Lines per second should not depend on the size.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "core/text.h"

namespace {

// Clipper-like source with CR LF line ends: indented code, blank lines, and
// comments and expressions longer than 79 columns, some without a blank.
std::string SourceText(std::size_t size) {
  static const char* const kLines[] = {
      "FUNCTION RV_SAMPLE( cFile, nMode )",
      "\tLOCAL nCount := 0, cText := \"\", aList := {}",
      "\tIF nCount > 10 .AND. ! EMPTY( cText )",
      "\t\tcText := cText + SUBSTR( cLine, 1, 20 ) + \" \" + ALLTRIM( STR( nCount ) )",
      "\tENDIF",
      "",
      "    DO WHILE ! EOF()",
      "       AADD( aList, ALLTRIM( FOLIO->N_FUNCTION ) )",
      "       SKIP",
      "    ENDDO",
      ("// The declaration text is kept as it stands in the source file, with its tabs and "
       "blanks, so that the guide shows it the way the author wrote it in the first place."),
      "\tcBuf:=REPLICATE(\"=\",79)+CHR(13)+CHR(10)+cTitle+CHR(13)+CHR(10)+REPLICATE(\"-\",79)+CHR(13)",
      "\tRETURN nCount",
  };
  constexpr std::size_t kCount = sizeof(kLines) / sizeof(kLines[0]);
  std::mt19937 random(20240601);
  std::string text;
  text.reserve(size + 256);
  while (text.size() < size) {
    text += kLines[random() % kCount];
    text += "\r\n";
  }
  text.resize(size);
  return text;
}

void BM_CutIntoLines(benchmark::State& state) {
  const std::string text = SourceText(static_cast<std::size_t>(state.range(0)));
  const int w = folio::kDefaultLineWidth;
  std::size_t lines = 0;
  for (auto _ : state) {
    folio::LineCursor cursor(text, w);
    std::string_view line;
    std::size_t n = 0;
    while (cursor.Next(&line)) {
      std::string out = folio::FormatMemoLine(line, w);
      benchmark::DoNotOptimize(out.data());
      ++n;
    }
    lines = n;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(lines) * state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_CutIntoLines)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
