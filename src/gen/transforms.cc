#include "gen/transforms.h"

#include "core/text.h"

namespace folio {

namespace {

// The text between the first "(" and the last ")" behind it, trimmed on both
// steps; all of t stands in for the part behind "(" when t holds none, and
// the result is empty when that part holds no ")".
std::string ParameterText(std::string_view t) {
  const std::size_t open = AT("(", t);
  const std::string after = ALLTRIM(open ? std::string_view(t).substr(open) : t);
  const std::size_t close = RAT(")", after);
  if (close == 0) return std::string();
  return ALLTRIM(std::string_view(after).substr(0, close - 1));
}

// The form of a keyword that t holds: capitals first, then small letters;
// empty when t holds neither.
std::string_view FoundForm(std::string_view t, std::string_view capitals, std::string_view small) {
  if (Contains(capitals, t)) return capitals;
  if (Contains(small, t)) return small;
  return {};
}

// Every occurrence of s in t deleted, left to right without overlaps, in
// place: STRTRAN(t, s) without a new text.
void EraseAll(std::string& t, std::string_view s) {
  if (s.empty()) return;
  for (std::size_t hit = 0; (hit = t.find(s, hit)) != std::string::npos;) t.erase(hit, s.size());
}

struct Keyword {
  std::string_view capitals;
  std::string_view small;
};
// STATIC goes before FUNCTION.
constexpr Keyword kKeywords[] = {{"STATIC", "static"}, {"FUNCTION", "function"}};

// RV_FORMPAR of a declaration whose parameter text is params.
std::string FormPar(std::string_view declaration, const std::string& params) {
  const std::size_t open = AT("(", declaration);
  std::string head = open ? UPPER(declaration.substr(0, open)) : std::string();

  std::string part;
  if (params.find(',') == std::string::npos) {
    part.reserve(params.size() + 3);
    part += '<';
    part += params;
    part += ">)";
  } else {
    part.reserve(params.size() + 16);
    std::string_view rest = params;
    for (std::size_t comma; (comma = rest.find(',')) != std::string_view::npos; rest.remove_prefix(comma + 1)) {
      part += " <";
      part += ALLTRIM(rest.substr(0, comma));
      part += ">,";
    }
    part += " <";
    part += ALLTRIM(rest);
    part += "> )";
  }

  // The head loses the keyword in capitals, whichever form was found; the
  // parameter part loses the found form, parameter names included.
  for (const Keyword& k : kKeywords) {
    const std::string_view found = FoundForm(declaration, k.capitals, k.small);
    if (found.empty()) continue;
    EraseAll(head, k.capitals);
    EraseAll(part, found);
  }
  head += part;
  return ALLTRIM(head);
}

// RV_PARAM of a declaration whose parameter text is params.
std::vector<std::string> Params(const std::string& params) {
  std::vector<std::string> list;
  std::string_view rest = params;
  for (std::size_t comma; (comma = rest.find(',')) != std::string_view::npos; rest.remove_prefix(comma + 1))
    list.push_back("<" + ALLTRIM(rest.substr(0, comma)) + ">");
  list.push_back("<" + ALLTRIM(rest) + ">");
  return list;
}

}  // namespace

std::string RV_FORMPAR(std::string_view declaration) { return FormPar(declaration, ParameterText(declaration)); }

void FormParAndParams(std::string_view declaration, std::string* form, std::vector<std::string>* params) {
  const std::string text = ParameterText(declaration);
  *form = FormPar(declaration, text);
  *params = Params(text);
}

std::string RV_ARGTRAN(std::string_view text) {
  const std::size_t open = AT("(", text);
  std::string name(text.substr(0, open));
  name += ')';
  // The deletion works on the text as written, before the capitals.
  for (const Keyword& k : kKeywords) {
    const std::string_view found = FoundForm(text, k.capitals, k.small);
    if (!found.empty()) EraseAll(name, found);
  }
  return UPPER(ALLTRIM(name));
}

std::vector<std::string> RV_PARAM(std::string_view declaration) { return Params(ParameterText(declaration)); }

std::string RV_FORMRET(std::string_view accumulator) {
  if (!Contains(" or ", accumulator)) return " <" + ParameterText(accumulator) + ">";

  // Behind the first "RETURN" (in any case) and the one character after it.
  const std::size_t keyword = AtUpper("RETURN", accumulator);
  std::string_view rest = std::string_view(accumulator).substr(std::min(accumulator.size(), keyword + 6));

  // Each pass pairs the first "(" with the first ")", not by nesting.
  std::string out = " ";
  bool first = true;
  for (std::size_t close; (close = rest.find(')')) != std::string_view::npos; rest.remove_prefix(close + 1)) {
    const std::size_t open = rest.find('(');
    std::string_view inside;
    if (open == std::string_view::npos) {
      inside = rest.substr(0, close);
    } else if (open < close) {
      inside = rest.substr(open + 1, close - open - 1);
    }
    if (!first) out += " or ";
    first = false;
    out += '<';
    out += ALLTRIM(inside);
    out += '>';
  }
  // No pair at all (a lone RETURN NIL) leaves the single blank.
  return out;
}

std::string RV_TABTRAN(std::string_view text, int n) { return STRTRAN(text, "\t", SPACE(n)); }

std::string RV_FIRSTCA(std::string_view text) { return UPPER(SUBSTR(text, 1, 1)) + LOWER(SUBSTR(text, 2)); }

std::string RV_CHEXT(std::string_view name, std::string_view ext) {
  // Only the last component's dot counts: a dot in a directory (..\, V1.0\)
  // must not cut the path.
  const std::size_t sep = name.find_last_of("\\/");
  const std::size_t last = sep == std::string_view::npos ? 0 : sep + 1;
  const std::size_t dot = name.find('.', last);
  std::string out;
  if (dot != std::string_view::npos) {
    out = ALLTRIM(name.substr(0, dot + 1));
  } else {
    out = ALLTRIM(name);
    out += '.';
  }
  out += ALLTRIM(ext);
  return out;
}

std::size_t AtUpper(std::string_view word, std::string_view t) {
  if (word.empty() || word.size() > t.size()) return 0;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i + word.size() <= t.size(); ++i) {
    std::size_t j = 0;
    while (j < word.size() && upper(t[i + j]) == word[j]) ++j;
    if (j == word.size()) return i + 1;
  }
  return 0;
}

std::string RV_EXCTFIL(std::string_view path) {
  const std::size_t sep = path.find_last_of("\\/");
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

}  // namespace folio
