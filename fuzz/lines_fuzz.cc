// Fuzzes the line operations. The first input byte picks the width (1..254),
// the rest is the text. Checked for every input:
// - the lines found by LineCursor are not empty and cover the text exactly, in
//   order, and their number is MLCOUNT;
// - a line holds a hard break only as its last two bytes, and it takes at most
//   w columns, but for a blank or tab at its end that wrapped it;
// - FormatMemoLine and MEMOLINE give exactly w bytes, and MEMOLINE of line k
//   is FormatMemoLine of the k-th line found;
// - MEMOLINE of the line just after the last is w blanks, of any later one "".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "lines_fuzz: %s\n", what);
  std::abort();
}

// Columns taken by a line's bytes under the line rules, breaks taking none.
std::int64_t Columns(std::string_view line, int w) {
  const int tab = w < folio::kMemoTabSize ? w : folio::kMemoTabSize;
  std::int64_t c = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(line[i]);
    const bool lf_next = i + 1 < line.size() && line[i + 1] == '\n';
    if ((b == '\r' || b == folio::kSoftBreak) && lf_next) {
      ++i;
    } else if (b == '\t') {
      c = c - c % tab + tab;
    } else {
      ++c;
    }
  }
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int w = 1 + data[0] % folio::kMaxLineWidth;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t width = static_cast<std::size_t>(w);

  std::vector<std::string_view> lines;
  folio::LineCursor cursor(text, w);
  std::string_view line;
  std::size_t covered = 0;
  while (cursor.Next(&line)) {
    Check(!line.empty(), "empty line");
    Check(line.data() == text.data() + covered, "line does not start where the one before ended");
    covered += line.size();
    Check(covered <= text.size(), "line runs past the text");
    const std::size_t hard = line.find("\r\n");
    Check(hard == std::string_view::npos || hard + 2 == line.size(), "hard break inside a line");
    if (Columns(line, w) > w) {
      const char last = line.back();
      Check(last == ' ' || last == '\t', "line wider than the width");
      Check(Columns(line.substr(0, line.size() - 1), w) <= w, "line wider than the width before its blank");
    }
    Check(folio::FormatMemoLine(line, w).size() == width, "FormatMemoLine not w bytes");
    lines.push_back(line);
  }
  Check(covered == text.size(), "lines do not cover the text");
  Check(!cursor.Next(&line), "a line after the end");
  Check(lines.size() == folio::MLCOUNT(text, w), "line count differs from MLCOUNT");

  // MEMOLINE walks the text from the start each time: check a few lines only.
  const std::int64_t count = static_cast<std::int64_t>(lines.size());
  for (std::int64_t k : {std::int64_t{1}, std::int64_t{2}, count / 2, count - 1, count}) {
    if (k < 1 || k > count) continue;
    const std::string got = folio::MEMOLINE(text, w, k);
    Check(got.size() == width, "MEMOLINE not w bytes");
    Check(got == folio::FormatMemoLine(lines[static_cast<std::size_t>(k - 1)], w),
          "MEMOLINE differs from the line found");
  }
  Check(folio::MEMOLINE(text, w, count + 1) == std::string(width, ' '), "line after the last is not w blanks");
  Check(folio::MEMOLINE(text, w, count + 2).empty(), "line past the one after the last is not empty");
  return 0;
}
