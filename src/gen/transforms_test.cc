#include "gen/transforms.h"

#include <gtest/gtest.h>

#include "core/text.h"

#include <string>
#include <vector>

namespace folio {
namespace {

// A stored value as read back: filled with blanks to the field width.
std::string Field(const std::string& stored) { return stored + std::string(400 - stored.size(), ' '); }

std::string Join(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& s : list) out += (out.empty() ? "" : ", ") + s;
  return out;
}

struct DeclarationCase {
  const char* declaration;
  const char* syntax;        // RV_FORMPAR
  const char* syntax_name;   // RV_ARGTRAN of the syntax form
  const char* title_name;    // RV_ARGTRAN of the trimmed declaration
  const char* arguments;     // RV_PARAM, joined with ", "
};

TEST(DeclarationTransforms, WorkedExamples) {
  const DeclarationCase cases[] = {
      {"STATIC FUNCTION Foo( a, b )", "FOO( <a>, <b> )", "FOO()", "FOO()", "<a>, <b>"},
      {"static function foo( a, b )", "FOO( <a>, <b> )", "FOO()", "FOO()", "<a>, <b>"},
      {"Static Function Foo( a, b )", "STATIC FUNCTION FOO( <a>, <b> )", "FOO()", "STATIC FUNCTION FOO()", "<a>, <b>"},
      {"FUNCTION Qux( nCount )", "QUX(<nCount>)", "QUX()", "QUX()", "<nCount>"},
      {"FUNCTION Foo(a,b)", "FOO( <a>, <b> )", "FOO()", "FOO()", "<a>, <b>"},
      {"FUNCTION Bar()", "BAR(<>)", "BAR()", "BAR()", "<>"},
      {"FUNCTION Baz", "<>)", ")", ")", "<>"},
      {"FUNCTION Foo( a,, b )", "FOO( <a>, <>, <b> )", "FOO()", "FOO()", "<a>, <>, <b>"},
      {"FUNCTION Foo( a, b", "FOO(<>)", "FOO()", "FOO()", "<>"},
      {"STATIC FUNCTION StaticList( a )", "LIST(<a>)", "LIST()", "STATICLIST()", "<a>"},
      {"FUNCTION Foo( a ) // (see x)", "FOO(<a ) // (see x>)", "FOO()", "FOO()", "<a ) // (see x>"},
      // The found form of a keyword leaves parameter names in the syntax form only.
      {"static function foo( cfunction )", "FOO(<c>)", "FOO()", "FOO()", "<cfunction>"},
      // STATIC inside the name: the syntax form's name form loses it, the title keeps it.
      {"function IsStatic( x )", "ISSTATIC(<x>)", "IS()", "ISSTATIC()", "<x>"},
      // A comment line that mentions the word.
      {"// this function is obsolete", "<>)", ")", ")", "<>"},
  };
  for (const DeclarationCase& c : cases) {
    SCOPED_TRACE(c.declaration);
    const std::string d = Field(c.declaration);
    EXPECT_EQ(RV_FORMPAR(d), c.syntax);
    EXPECT_EQ(RV_ARGTRAN(RV_FORMPAR(d)), c.syntax_name);
    EXPECT_EQ(RV_ARGTRAN(c.declaration), c.title_name);
    EXPECT_EQ(Join(RV_PARAM(d)), c.arguments);
  }
}

TEST(DeclarationTransforms, ReturnForms) {
  const struct {
    std::string accumulator;  // as read back
    const char* form;
  } cases[] = {
      {std::string(400, ' '), " <>"},
      {Field("RETURN (nSum) or"), " <nSum>"},
      {Field("RETURN (nSum) or (0) or"), " <nSum> or <0>"},
      {Field("RETURN (Fetch(n)) or"), " <Fetch(n> or <>"},
      // A lone return line without parentheses collects nothing: one blank.
      {Field("RETURN RETURN NIL or"), " "},
      // The keyword is found in any case; its first occurrence counts.
      {Field("return (a) or"), " <a>"},
      // First ")" before the first "(": the element is empty; no "(" at all:
      // everything before the ")".
      {Field("RETURN x) (y) or"), " <> or <y>"},
      {Field("RETURN x) or"), " <x>"},
      // No " or " at all: the text between the first "(" and the last ")".
      {"RETURN (a (b))", " <a (b)>"},
      {"RETURN x", " <>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accumulator);
    EXPECT_EQ(RV_FORMRET(c.accumulator), c.form);
  }
}

TEST(NameTransforms, ChangeExtension) {
  const struct {
    const char* name;
    const char* ext;
    const char* result;
  } cases[] = {
      {"C:\\SRC\\DATES.PRG", "TXT", "C:\\SRC\\DATES.TXT"},
      {"TOOLS", "LNK", "TOOLS.LNK"},
      {"TOOLS.NG", "BAT", "TOOLS.BAT"},
      // Only the last component's dot counts.
      {"..\\SRC\\DATES.PRG", "TXT", "..\\SRC\\DATES.TXT"},
      {"C:\\V1.0\\TOOLS", "BAT", "C:\\V1.0\\TOOLS.BAT"},
      {"../src/dates.prg", "TXT", "../src/dates.TXT"},
      {"A.B/C", "PRG", "A.B/C.PRG"},
      // The first dot of the last component, then trimming on both sides.
      {"ARCHIVE.TAR.GZ", "ZIP", "ARCHIVE.ZIP"},
      {"  FOO  ", " PRN ", "FOO.PRN"},
      {" FOO .PRG", "TXT", "FOO .TXT"},
      {"DIR\\", "TXT", "DIR\\.TXT"},
      {"", "TXT", ".TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RV_CHEXT(c.name, c.ext), c.result);
  }
}

TEST(NameTransforms, FileNameAndCapitals) {
  EXPECT_EQ(RV_EXCTFIL("C:\\GUIDE\\DATES.TXT"), "DATES.TXT");
  EXPECT_EQ(RV_EXCTFIL("DATES.TXT"), "DATES.TXT");
  EXPECT_EQ(RV_EXCTFIL("C:\\GUIDE\\"), "");
  EXPECT_EQ(RV_EXCTFIL("out/sub\\X.TXT"), "X.TXT");
  EXPECT_EQ(RV_EXCTFIL("C:X.TXT"), "C:X.TXT");

  EXPECT_EQ(RV_FIRSTCA("DATES.PRG"), "Dates.prg");
  EXPECT_EQ(RV_FIRSTCA("2DATES.PRG"), "2dates.prg");
  EXPECT_EQ(RV_FIRSTCA("util.prg"), "Util.prg");
  EXPECT_EQ(RV_FIRSTCA(""), "");

  EXPECT_EQ(RV_TABTRAN("a\tb\t\tc", 4), "a    b        c");
  EXPECT_EQ(RV_TABTRAN("\tx", 1), " x");
}

TEST(NameTransforms, AtUpperIsTheSearchInCapitals) {
  for (const char* t : {"", "RET", "x return", "ReTuRn", "a RETURNreturn", "\x84return", "RETURR RETURN"}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(AtUpper("RETURN", t), AT("RETURN", UPPER(t)));
  }
}

}  // namespace
}  // namespace folio
