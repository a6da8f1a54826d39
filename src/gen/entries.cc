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

// Joins the pieces into one text.
template <typename... Pieces>
std::string Join(const Pieces&... pieces) {
  std::string out;
  (out.append(pieces), ...);
  return out;
}

}  // namespace

// The 29 (guide) or 28 (listing) lines of an entry:
//   short line: prefix N TAB [(static)] TAB ( Comments )
//   title line: prefix H
//   [ (static)] TAB ( Comments ), blank, " Syntax", blank
//   the syntax lines of S, TAB ---> R, blank, " Arguments", blank
//   per element of P: TAB P TAB ( Comments ), blank
//   " Returns", blank, TAB N returns R TAB ( Comments ), blank
//   " Description", blank, TAB ( Comments ), blank, " Examples", blank,
//   TAB ( Comments ), blank, Source : F, blank, Author : A, [!Seealso: ],
//   the separator line;
// everything but the parts is put together here once.
EntryLayout::EntryLayout(bool guide, std::string_view file, std::string_view author) {
  const Markup& m = guide ? kGuide : kListing;
  short_prefix_ = m.short_prefix;
  title_prefix_ = m.title_prefix;
  after_name_[0] = Join("\t\t", kComments, kCrLf);
  after_name_[1] = Join("\t(static)\t", kComments, kCrLf);
  const std::string syntax_heading = Join(" \r\n ", m.bold, "Syntax", kCrLf, " \r\n");
  after_title_[0] = Join(kCrLf, "\t", kComments, kCrLf, syntax_heading);
  after_title_[1] = Join(kCrLf, " (static)\t", kComments, kCrLf, syntax_heading);
  syntax_prefix_ = Join("\t", m.underline);
  result_prefix_ = Join("\t", m.underline, "\t---> ");
  after_result_ = Join(kCrLf, " \r\n ", m.bold, "Arguments", kCrLf, " \r\n");
  argument_prefix_ = Join("\t", m.bold);
  after_argument_ = Join(m.bold, "\t", kComments, kCrLf, " \r\n");
  returns_prefix_ = Join(" ", m.bold, "Returns", kCrLf, " \r\n\t");
  returns_middle_ = Join(" returns ", m.bold);
  closing_ = Join(m.bold, "\t", kComments, kCrLf, " \r\n");
  closing_ += Join(" ", m.bold, "Description", kCrLf, " \r\n\t", kComments, kCrLf, " \r\n");
  closing_ += Join(" ", m.bold, "Examples", kCrLf, " \r\n\t", kComments, kCrLf, " \r\n");
  closing_ += Join(m.source, file, kCrLf, " \r\n", m.author, author, kCrLf);
  if (m.see_also) closing_ += Join("!Seealso: ", kCrLf);
  closing_ += Join(kSeparator, kCrLf);
}

void EntryLayout::Append(std::string& out, const EntryParts& e) const {
  const int s = e.is_static ? 1 : 0;
  out.append(short_prefix_).append(e.name).append(after_name_[s]);
  out.append(title_prefix_).append(e.title).append(after_title_[s]);
  AppendSyntaxLines(out, syntax_prefix_, e.syntax);
  out.append(result_prefix_).append(e.returns).append(after_result_);
  for (const std::string& p : e.arguments) out.append(argument_prefix_).append(p).append(after_argument_);
  out.append(returns_prefix_).append(e.name).append(returns_middle_).append(e.returns).append(closing_);
}

namespace {

// A field value with its run of trailing blanks cut to one. The transforms
// give the same results on it as on the full value: they trim what they take
// and look for texts that hold no trailing blank, except " or ", whose last
// blank the one kept blank still supplies. A value that fills its field keeps
// its last character.
std::string_view FewerBlanks(std::string_view v) {
  const std::size_t n = TrimmedLength(v);
  return v.substr(0, n < v.size() ? n + 1 : n);
}

// One step of the fingerprint: 64-bit multiply and fold.
std::uint64_t Mix(std::uint64_t h, std::uint64_t w) {
  h ^= w;
  h *= 0x9E3779B97F4A7C15ULL;
  return h ^ (h >> 29);
}

}  // namespace

void TableFingerprint::AddText(std::string_view t) {
  h_ = Mix(h_, t.size());
  std::size_t i = 0;
  for (std::uint64_t w; i + 8 <= t.size(); i += 8) {
    std::memcpy(&w, t.data() + i, 8);
    h_ = Mix(h_, w);
  }
  if (i < t.size()) {
    std::uint64_t w = 0;
    std::memcpy(&w, t.data() + i, t.size() - i);
    h_ = Mix(h_, w);
  }
}

void TableFingerprint::AddNumber(std::uint64_t n) { h_ = Mix(h_, n); }

void TableFingerprint::AddRecord(std::size_t record, std::string_view declaration, std::string_view accumulator) {
  AddNumber(record);
  AddText(FewerBlanks(declaration));
  AddText(FewerBlanks(accumulator));
}

std::uint64_t TableFingerprint::value() const { return Mix(h_, 0x5EED); }

EntryParts MakeEntryParts(std::string_view declaration, std::string_view accumulator) {
  declaration = FewerBlanks(declaration);
  accumulator = FewerBlanks(accumulator);
  EntryParts e;
  std::string form;
  FormParAndParams(declaration, &form, &e.arguments);
  e.syntax = ALLTRIM(form);
  e.name = RV_ARGTRAN(form);
  e.title = RV_ARGTRAN(ALLTRIM(declaration));
  e.is_static = AtUpper("STATIC", declaration) != 0;
  e.returns = ALLTRIM(RV_FORMRET(accumulator));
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
  EntryLayout::Guide(file, author).Append(out, e);
}

void AppendListingEntry(std::string& out, const EntryParts& e, std::string_view file, std::string_view author) {
  EntryLayout::Listing(file, author).Append(out, e);
}

std::uint64_t SelectionFingerprint(WorkTables& tables, const FileSelection& sel, std::size_t f_function,
                                   std::size_t f_return, std::string_view author) {
  TableFingerprint fp;
  fp.AddNumber(tables.RecCount());
  fp.AddText(author);
  for (std::size_t i = 0; i < sel.files.size(); ++i) {
    fp.AddText(sel.files[i]);
    for (std::size_t record : sel.records[i]) {
      tables.Goto(record);
      fp.AddRecord(record, tables.ReadField(f_function), tables.ReadField(f_return));
    }
  }
  return fp.value();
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
