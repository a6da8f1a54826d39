// Text transforms of stored declarations, return accumulators and file names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace folio {

// The syntax form: FOO( <a>, <b> ).
std::string RV_FORMPAR(std::string_view declaration);
// RV_FORMPAR and RV_PARAM of one declaration, its parameter text worked out once.
void FormParAndParams(std::string_view declaration, std::string* form, std::vector<std::string>* params);
// The name form: FOO().
std::string RV_ARGTRAN(std::string_view text);
// The argument list: <a>, <b>; never empty.
std::vector<std::string> RV_PARAM(std::string_view declaration);
// The return form: " <nSum> or <0>" (begins with a blank).
std::string RV_FORMRET(std::string_view accumulator);
// Every tab replaced by n blanks.
std::string RV_TABTRAN(std::string_view text, int n);
// First character in capitals, the rest in small letters.
std::string RV_FIRSTCA(std::string_view text);
// The name with its extension changed to (or given) ext; the dot is looked for
// in the last component of the path only.
std::string RV_CHEXT(std::string_view name, std::string_view ext);
// The name behind the last "\" or "/"; "" when the path ends with one.
std::string RV_EXCTFIL(std::string_view path);

// AT(word, UPPER(t)) for a word in capitals, without making the capitals of t.
std::size_t AtUpper(std::string_view word, std::string_view t);

}  // namespace folio
