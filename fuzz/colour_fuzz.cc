// Fuzzes colour strings. The input is cut at its first LF into two colour
// strings a and b (b empty without an LF). Checked for every input:
// - SetColor returns the setting as it was before the call, and setting that
//   string again restores the setting exactly (from a console set with a,
//   with b, and from the start);
// - the standard and enhanced attributes after SetColor(a) are those of its
//   first two pairs, where these are not blank;
// - ParseColourPair takes small letters as capitals, and a write in colour a
//   uses the standard pair of a;
// - RV_COL2NUM gives a colour number 0..15.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/text.h"
#include "ui/console.h"
#include "ui/windows.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "colour_fuzz: %s\n", what);
  std::abort();
}

bool Blank(std::string_view pair) { return pair.find_first_not_of(' ') == std::string_view::npos; }

// Pair n (from 0) of a colour string, or nothing when it has fewer.
bool Pair(std::string_view colour, int n, std::string_view* pair) {
  for (int i = 0; i < n; ++i) {
    const std::size_t comma = colour.find(',');
    if (comma == std::string_view::npos) return false;
    colour.remove_prefix(comma + 1);
  }
  *pair = colour.substr(0, colour.find(','));
  return true;
}

// Sets colour on con and checks that the string returned restores the setting before.
void CheckRestores(folio::Console& con, std::string_view colour) {
  const std::string before = con.SetColor();
  const unsigned char standard = con.StandardAttr(), enhanced = con.EnhancedAttr();
  const std::string returned = con.SetColor(colour);
  Check(returned == before, "SetColor did not return the setting before the call");
  const std::string after = con.SetColor(returned);
  Check(con.SetColor() == before, "the returned string did not restore the setting");
  Check(con.StandardAttr() == standard && con.EnhancedAttr() == enhanced, "the attributes were not restored");
  // Back to the setting the colour made, for the next call.
  con.SetColor(after);
  Check(con.SetColor() == after, "the setting string did not restore itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t lf = input.find('\n');
  const std::string_view a = input.substr(0, lf);
  const std::string_view b = lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);

  folio::Console con;
  const std::string start = con.SetColor();
  CheckRestores(con, a);
  CheckRestores(con, b);
  CheckRestores(con, a);

  folio::Console fresh;
  fresh.SetColor(a);
  std::string_view pair;
  const unsigned char standard_before = folio::Console().StandardAttr();
  const unsigned char enhanced_before = folio::Console().EnhancedAttr();
  if (Pair(a, 0, &pair) && !Blank(pair)) {
    Check(fresh.StandardAttr() == folio::ParseColourPair(pair), "standard attribute not that of the first pair");
  } else {
    Check(fresh.StandardAttr() == standard_before, "a blank first pair changed the standard attribute");
  }
  if (Pair(a, 1, &pair) && !Blank(pair)) {
    Check(fresh.EnhancedAttr() == folio::ParseColourPair(pair), "enhanced attribute not that of the second pair");
  } else {
    Check(fresh.EnhancedAttr() == enhanced_before, "a missing or blank second pair changed the enhanced attribute");
  }
  fresh.SetColor(start);
  Check(fresh.SetColor() == start, "the starting setting was not restored");

  for (std::string_view s : {a, b}) {
    Check(folio::ParseColourPair(s) == folio::ParseColourPair(folio::UPPER(s)), "small letters read otherwise");
    const int n = folio::RV_COL2NUM(s);
    Check(n >= 0 && n <= 15, "RV_COL2NUM outside 0..15");
  }

  folio::Console writer;
  writer.MoveTo(3, 5);
  writer.Write("x", a);
  const std::string_view first = a.substr(0, a.find(','));
  const unsigned char want = Blank(first) ? writer.StandardAttr() : folio::ParseColourPair(first);
  Check(writer.At(3, 5).attr == want && writer.At(3, 5).ch == 'x', "a write in colour a not in its standard pair");
  return 0;
}
