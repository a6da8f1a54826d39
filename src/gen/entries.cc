#include "gen/entries.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "core/text.h"
#include "gen/transforms.h"

namespace folio {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kComments = "( Comments )";
constexpr std::string_view kSeparator = "'--------------------------------------------------";
constexpr std::size_t kSyntaxWidth = 60;

// Appends the pieces and a CR LF.
template <typename... Pieces>
void Line(std::string& out, const Pieces&... pieces) {
  (out.append(pieces), ...);
  out.append(kCrLf);
}

void Blank(std::string& out) { out.append(" \r\n"); }

// The entry layout shared by the guide and the listing; the markup pieces are
// empty in the listing.
struct Markup {
  std::string_view short_prefix;  // line 1
  std::string_view title_prefix;  // line 2
  std::string_view bold;          // headings and argument names
  std::string_view underline;     // syntax lines and the result line
  std::string_view source;        // line 25 up to the name
  std::string_view author;        // line 27 up to the author
  bool see_also;                  // line 28 of the guide
};

constexpr Markup kGuide = {"!Short: ", " ^b", "^b", "^u", " ^bSource :^b ", " ^bAuthor :^b ", true};
constexpr Markup kListing = {"", "", "", "", " Source : ", " Author : ", false};

void AppendEntry(std::string& out, const Markup& m, const EntryParts& e, std::string_view file,
                 std::string_view author) {
  const std::string_view mark = e.is_static ? "(static)" : "";
  const std::string_view spaced_mark = e.is_static ? " (static)" : "";
  Line(out, m.short_prefix, e.name, "\t", mark, "\t", kComments);
  Line(out, m.title_prefix, e.title);
  Line(out, spaced_mark, "\t", kComments);
  Blank(out);
  Line(out, " ", m.bold, "Syntax");
  Blank(out);
  std::string prefix = "\t";
  prefix += m.underline;
  AppendSyntaxLines(out, prefix, e.syntax);
  Line(out, "\t", m.underline, "\t---> ", e.returns);
  Blank(out);
  Line(out, " ", m.bold, "Arguments");
  Blank(out);
  for (const std::string& p : e.arguments) {
    Line(out, "\t", m.bold, p, m.bold, "\t", kComments);
    Blank(out);
  }
  Line(out, " ", m.bold, "Returns");
  Blank(out);
  Line(out, "\t", e.name, " returns ", m.bold, e.returns, m.bold, "\t", kComments);
  Blank(out);
  Line(out, " ", m.bold, "Description");
  Blank(out);
  Line(out, "\t", kComments);
  Blank(out);
  Line(out, " ", m.bold, "Examples");
  Blank(out);
  Line(out, "\t", kComments);
  Blank(out);
  Line(out, m.source, file);
  Blank(out);
  Line(out, m.author, author);
  if (m.see_also) Line(out, "!Seealso: ");
  Line(out, kSeparator);
}

}  // namespace

namespace {

// A field value with its run of trailing blanks cut to one. The transforms
// give the same results on it as on the full value: they trim what they take
// and look for texts that hold no trailing blank, except " or ", whose last
// blank the one kept blank still supplies. A value that fills its field keeps
// its last character.
std::string_view FewerBlanks(std::string_view v) {
  std::size_t n = v.size();
  constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
  for (std::uint64_t w; n >= 8; n -= 8) {
    std::memcpy(&w, v.data() + n - 8, 8);
    if (w != kBlanks) break;
  }
  while (n > 0 && v[n - 1] == ' ') --n;
  return v.substr(0, n < v.size() ? n + 1 : n);
}

}  // namespace

EntryParts MakeEntryParts(std::string_view declaration, std::string_view accumulator) {
  declaration = FewerBlanks(declaration);
  accumulator = FewerBlanks(accumulator);
  EntryParts e;
  const std::string form = RV_FORMPAR(declaration);
  e.syntax = ALLTRIM(form);
  e.name = RV_ARGTRAN(form);
  e.title = RV_ARGTRAN(ALLTRIM(declaration));
  e.is_static = AtUpper("STATIC", declaration) != 0;
  e.returns = ALLTRIM(RV_FORMRET(accumulator));
  e.arguments = RV_PARAM(declaration);
  return e;
}

void AppendSyntaxLines(std::string& out, std::string_view prefix, std::string_view syntax) {
  const std::size_t length = syntax.size();
  if (length < kSyntaxWidth) {
    Line(out, prefix, syntax);
    return;
  }
  // K comes from the whole text once; a text with no comma among its first 60
  // characters gives lines that hold only the prefix and " ;".
  const std::size_t lines = length / kSyntaxWidth + (length % kSyntaxWidth ? 1 : 0);
  std::string_view rest = syntax;
  for (std::size_t k = 1; k < lines; ++k) {
    const std::size_t comma = RAT(",", rest.substr(0, kSyntaxWidth));
    Line(out, prefix, rest.substr(0, comma), " ;");
    rest.remove_prefix(comma);
  }
  Line(out, prefix, rest);
}

void AppendGuideEntry(std::string& out, const EntryParts& e, std::string_view file, std::string_view author) {
  AppendEntry(out, kGuide, e, file, author);
}

void AppendListingEntry(std::string& out, const EntryParts& e, std::string_view file, std::string_view author) {
  AppendEntry(out, kListing, e, file, author);
}

FileSelection SelectFiles(WorkTables& tables, std::size_t n_file) {
  FileSelection sel;
  tables.unique = true;
  tables.GoTop();
  tables.MakeIndex("FOLIO", n_file);
  for (; !tables.Eof(); tables.Skip()) sel.files.push_back(ALLTRIM(tables.ReadField(n_file)));
  tables.ReleaseIndex();
  tables.unique = false;
  tables.GoTop();

  // An element takes exactly the records whose N_FILE, trimmed, is that
  // element: FOO never takes the records of FOO.PRG.
  std::vector<WorkTables::Group> groups = tables.GroupBy(n_file);
  std::unordered_map<std::string_view, std::size_t> by_key;
  by_key.reserve(groups.size());
  for (std::size_t i = 0; i < groups.size(); ++i) by_key.emplace(groups[i].key, i);
  sel.records.resize(sel.files.size());
  for (std::size_t i = 0; i < sel.files.size(); ++i) {
    auto it = by_key.find(sel.files[i]);
    if (it != by_key.end()) sel.records[i] = groups[it->second].records;
  }
  return sel;
}

}  // namespace folio
