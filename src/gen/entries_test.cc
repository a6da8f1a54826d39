/*
 * Tests the entry and control-file writers against exact expected texts. Field pads values to the
 * 400-byte width they are read back at. Lines splits a result while checking that each line ends
 * in CR LF, so every test also checks line ends. The syntax tests trace the line-break rule and
 * the entry tests compare whole guide and listing entries. The parts tests check that cutting
 * trailing blanks leaves each transform's result unchanged, and the control-file tests build batch
 * and link texts from fixed settings.
 */
#include "gen/entries.h"

#include "core/text.h"
#include "gen/transforms.h"

#include <gtest/gtest.h>

#include <utility>

#include <string>
#include <vector>

namespace folio {
namespace {

// Precondition: stored holds at most 400 bytes. The blanks it adds are the trailing run that
// FewerBlanks cuts to one.
std::string Field(const std::string& stored) { return stored + std::string(400 - stored.size(), ' '); }

// The lines of a text, each without its CR LF; fails on a line end that is
// not CR LF and on a last line without one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    EXPECT_NE(lf, std::string::npos) << "last line without a line end";
    if (lf == std::string::npos) break;
    // lf > start keeps text[lf - 1] inside this line, so a line made only of LF is reported as
    // bare.
    EXPECT_TRUE(lf > start && text[lf - 1] == '\r') << "bare LF at byte " << lf;
    // Drops the CR, so a row written as " \r\n" comes back as a single blank.
    std::string line = text.substr(start, lf - start - 1);
    EXPECT_EQ(line.find('\r'), std::string::npos) << "bare CR in " << line;
    lines.push_back(line);
    start = lf + 1;
  }
  return lines;
}

// Uses the guide's syntax prefix, a tab and ^u, so every expected line starts with \t^u.
std::vector<std::string> SyntaxLines(const std::string& syntax) {
  std::string out;
  AppendSyntaxLines(out, "\t^u", syntax);
  return Lines(out);
}

// 88 characters give 88 / 60 + 1 = 2 lines. The comma after <nLastPage> is the last one within the
// first 60, so line one ends with it plus " ;", and line two keeps the blank that followed it.
TEST(SyntaxLines, BreakAfterTheLastCommaOfEachFirstSixty) {
  const EntryParts e = MakeEntryParts(
      Field("FUNCTION PrintReport( cTitle, nFirstPage, nLastPage, lLandscape, cPortName, nCopies )"), Field(""));
  ASSERT_EQ(e.syntax.size(), 88u);
  EXPECT_EQ(SyntaxLines(e.syntax), (std::vector<std::string>{
                                       "\t^uPRINTREPORT( <cTitle>, <nFirstPage>, <nLastPage>, ;",
                                       "\t^u <lLandscape>, <cPortName>, <nCopies> )",
                                   }));
}

TEST(SyntaxLines, LineCountComesFromTheWholeLength) {
  const std::string part1 = "F(" + std::string(57, 'a') + ",";
  const std::string part2 = std::string(59, 'a') + ",";
  // Worked cases: part1 and part2 are 60 characters each, ending in a comma. So 130 characters
  // give 2 + 1 = 3 lines, each break falling exactly at character 60. In the last case, the 107
  // c's after the first break hold no comma, so the middle line is empty.
  const struct {
    std::string syntax;
    std::vector<std::string> lines;
  } cases[] = {
      // 59 and 60 characters: one line whatever the commas.
      {std::string(57, 'x') + ",y", {"\t^u" + std::string(57, 'x') + ",y"}},
      {std::string(57, 'x') + ",yz", {"\t^u" + std::string(57, 'x') + ",yz"}},
      // 61 characters without a comma: an empty broken line, then all of it.
      {std::string(61, 'x'), {"\t^u ;", "\t^u" + std::string(61, 'x')}},
      // 130 characters: three lines, each break after the last comma of the first
      // 60 of what is left; the last line takes the rest, however long.
      {part1 + part2 + std::string(10, 'b'),
       {"\t^u" + part1 + " ;", "\t^u" + part2 + " ;", "\t^u" + std::string(10, 'b')}},
      {"F(" + std::string(20, 'a') + "," + std::string(107, 'c'),
       {"\t^uF(" + std::string(20, 'a') + ", ;", "\t^u ;", "\t^u" + std::string(107, 'c')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.syntax);
    EXPECT_EQ(SyntaxLines(c.syntax), c.lines);
  }
}

// A static function with three parameters whose accumulator joins two returns with " or ", giving
// <nSum> or <0>.
EntryParts SumRange() {
  return MakeEntryParts(Field("STATIC FUNCTION SumRange( aValues, nFrom, nTo )"), Field("RETURN (nSum) or (0) or"));
}

// Each of the three arguments takes its own line and a blank, so the guide entry runs to 34 lines.
TEST(Entries, GuideEntryOfSumRange) {
  std::string out;
  AppendGuideEntry(out, SumRange(), "C:\\SRC\\MATHS.PRG", "A. WRITER");
  const std::vector<std::string> expected = {
      "!Short: SUMRANGE()\t(static)\t( Comments )",
      " ^bSUMRANGE()",
      " (static)\t( Comments )",
      " ",
      " ^bSyntax",
      " ",
      "\t^uSUMRANGE( <aValues>, <nFrom>, <nTo> )",
      "\t^u\t---> <nSum> or <0>",
      " ",
      " ^bArguments",
      " ",
      "\t^b<aValues>^b\t( Comments )",
      " ",
      "\t^b<nFrom>^b\t( Comments )",
      " ",
      "\t^b<nTo>^b\t( Comments )",
      " ",
      " ^bReturns",
      " ",
      "\tSUMRANGE() returns ^b<nSum> or <0>^b\t( Comments )",
      " ",
      " ^bDescription",
      " ",
      "\t( Comments )",
      " ",
      " ^bExamples",
      " ",
      "\t( Comments )",
      " ",
      " ^bSource :^b C:\\SRC\\MATHS.PRG",
      " ",
      " ^bAuthor :^b A. WRITER",
      "!Seealso: ",
      "'--------------------------------------------------",
  };
  EXPECT_EQ(Lines(out), expected);
}

// The same entry without ^b and ^u, without the !Short prefix and without the !Seealso line,
// giving 33 lines. The byte count also pins every CR LF.
TEST(Entries, ListingEntryOfSumRangeIs479Bytes) {
  std::string out;
  AppendListingEntry(out, SumRange(), "C:\\SRC\\MATHS.PRG", "A. WRITER");
  EXPECT_EQ(out.size(), 479u);
  const std::vector<std::string> expected = {
      "SUMRANGE()\t(static)\t( Comments )",
      "SUMRANGE()",
      " (static)\t( Comments )",
      " ",
      " Syntax",
      " ",
      "\tSUMRANGE( <aValues>, <nFrom>, <nTo> )",
      "\t\t---> <nSum> or <0>",
      " ",
      " Arguments",
      " ",
      "\t<aValues>\t( Comments )",
      " ",
      "\t<nFrom>\t( Comments )",
      " ",
      "\t<nTo>\t( Comments )",
      " ",
      " Returns",
      " ",
      "\tSUMRANGE() returns <nSum> or <0>\t( Comments )",
      " ",
      " Description",
      " ",
      "\t( Comments )",
      " ",
      " Examples",
      " ",
      "\t( Comments )",
      " ",
      " Source : C:\\SRC\\MATHS.PRG",
      " ",
      " Author : A. WRITER",
      "'--------------------------------------------------",
  };
  EXPECT_EQ(Lines(out), expected);
}

TEST(Entries, PlainFunctionWithoutParametersOrReturn) {
  // Not static: two adjacent tabs on line 1, line 3 begins with the tab; no
  // RETURN line: <>; RETURN NIL alone: nothing behind the arrow.
  std::string guide;
  // The accumulator is all blanks and the author is one blank, which the author line keeps after
  // its label.
  AppendGuideEntry(guide, MakeEntryParts(Field("FUNCTION Bar()"), std::string(400, ' ')), "B.PRG", " ");
  std::vector<std::string> lines = Lines(guide);
  ASSERT_EQ(lines.size(), 30u);  // 29 rows, the argument row taking two lines
  EXPECT_EQ(lines[0], "!Short: BAR()\t\t( Comments )");
  EXPECT_EQ(lines[2], "\t( Comments )");
  EXPECT_EQ(lines[6], "\t^uBAR(<>)");
  EXPECT_EQ(lines[7], "\t^u\t---> <>");
  EXPECT_EQ(lines[11], "\t^b<>^b\t( Comments )");
  EXPECT_EQ(lines[15], "\tBAR() returns ^b<>^b\t( Comments )");
  EXPECT_EQ(lines[27], " ^bAuthor :^b  ");

  std::string listing;
  AppendListingEntry(listing, MakeEntryParts(Field("FUNCTION Today()"), Field("RETURN RETURN NIL or")), "T.PRG", " ");
  lines = Lines(listing);
  // The listing has no !Seealso line, so it is one line shorter than the guide entry of the same
  // shape.
  ASSERT_EQ(lines.size(), 29u);
  EXPECT_EQ(lines[7], "\t\t---> ");
  EXPECT_EQ(lines[11], "\t<>\t( Comments )");
  EXPECT_EQ(lines[15], "\tTODAY() returns \t( Comments )");
  EXPECT_EQ(lines[27], " Author :  ");
}

// The mark is set when the upper-cased declaration holds STATIC anywhere. A lower-case keyword or
// a parameter named nStatic sets it, while nStat does not.
TEST(Entries, StaticMarkFromLettersAnywhere) {
  EXPECT_TRUE(MakeEntryParts(Field("function IsStatic( x )"), Field("")).is_static);
  EXPECT_TRUE(MakeEntryParts(Field("FUNCTION Foo( nStatic )"), Field("")).is_static);
  EXPECT_FALSE(MakeEntryParts(Field("FUNCTION Foo( nStat )"), Field("")).is_static);
}

TEST(Entries, PartsAreThoseOfTheFullFieldValues) {
  // Field values as read back, a full 400-byte accumulator ending in " or"
  // without the blank that would complete " or " among them.
  const std::string full_or = "RETURN (a) (b)" + std::string(383, 'x') + " or";
  const std::string full_paren = "RETURN (b) or (" + std::string(384, 'y') + ")";
  // The cases cover a trailing comment in the declaration, a lower-case keyword, no brackets, an
  // empty accumulator, and values that fill all 400 bytes.
  const std::pair<std::string, std::string> cases[] = {
      {Field("FUNCTION Foo( a ) // (see x)"), Field("RETURN (Fetch(n)) or")},
      {Field("static function foo( cfunction )"), std::string(400, ' ')},
      {Field("FUNCTION Baz"), Field("RETURN RETURN NIL or")},
      {Field("FUNCTION Cut( a, b )"), full_or},
      {Field("FUNCTION Cut( a, b )"), full_paren},
      {"FUNCTION Full( " + std::string(383, 'p') + " )", Field("RETURN (x) or")},
  };
  for (const auto& [d, r] : cases) {
    SCOPED_TRACE(r.substr(0, 40));
    ASSERT_EQ(d.size(), 400u);
    ASSERT_EQ(r.size(), 400u);
    const EntryParts e = MakeEntryParts(d, r);
    EXPECT_EQ(e.syntax, ALLTRIM(RV_FORMPAR(d)));
    EXPECT_EQ(e.name, RV_ARGTRAN(RV_FORMPAR(d)));
    EXPECT_EQ(e.title, RV_ARGTRAN(ALLTRIM(d)));
    EXPECT_EQ(e.is_static, Contains("STATIC", UPPER(d)));
    EXPECT_EQ(e.returns, ALLTRIM(RV_FORMRET(r)));
    EXPECT_EQ(e.arguments, RV_PARAM(d));
  }
  // Pins the result itself, not only its agreement with the full-value transforms.
  EXPECT_EQ(MakeEntryParts(Field("FUNCTION Cut( a, b )"), full_or).returns, "<a) (b>");
}

TEST(Entries, BlankRunsOfEveryLengthBeforeAndInsideTheValue) {
  // Values ending at every column, with a run of blanks of every length
  // inside them, give the parts of the full field values.
  for (std::size_t k = 0; k <= 386; ++k) {
    SCOPED_TRACE(k);
    // "FUNCTION F( a" is 13 characters, so the declaration is 14 + k long and reaches exactly 400
    // at k = 386.
    const std::string d = Field("FUNCTION F( a" + std::string(k, ' ') + ")");
    // The accumulator is 19 + k long, over 400 from k = 382, so it is cut to the field width
    // before padding.
    const std::string r = Field(("RETURN (a) or" + std::string(k, ' ') + "(b) or").substr(0, 400));
    const EntryParts e = MakeEntryParts(d, r);
    EXPECT_EQ(e.syntax, ALLTRIM(RV_FORMPAR(d)));
    EXPECT_EQ(e.title, RV_ARGTRAN(ALLTRIM(d)));
    EXPECT_EQ(e.returns, ALLTRIM(RV_FORMRET(r)));
    EXPECT_EQ(e.arguments, RV_PARAM(d));
  }
}

TEST(Entries, FingerprintTellsRecordsApartButNotTrailingBlanks) {
  auto of = [](std::size_t record, const std::string& d, const std::string& r) {
    TableFingerprint fp;
    fp.AddText("A.PRG");
    fp.AddRecord(record, d, r);
    return fp.value();
  };
  // Each value below carries one trailing blank, the most FewerBlanks keeps of a padded value. So
  // both forms must hash alike.
  const std::uint64_t base = of(1, Field("FUNCTION F( a )"), Field("RETURN (a) or"));
  EXPECT_EQ(base, of(1, "FUNCTION F( a ) ", "RETURN (a) or "));
  EXPECT_NE(base, of(2, Field("FUNCTION F( a )"), Field("RETURN (a) or")));
  EXPECT_NE(base, of(1, Field("FUNCTION F( b )"), Field("RETURN (a) or")));
  EXPECT_NE(base, of(1, Field("FUNCTION F( a )"), Field("RETURN (b) or")));
  // Where one value ends and the next begins counts.
  EXPECT_NE(of(1, "FUNCTION F( a )RETURN", "(a) or"), of(1, "FUNCTION F( a )", "RETURN(a) or"));
}

// The output folder ends in a backslash, so base names are appended straight after it.
Settings ToolsSettings() {
  Settings s;
  s.slot[kNgName] = "MY TOOLS";
  s.slot[kCredit] = "TOOLBOX FUNCTIONS";
  s.slot[kAuthor] = " ";
  s.slot[kCompiler] = "GUIDECMP";
  s.slot[kLinker] = "GUIDELNK";
  s.slot[kNgFile] = "TOOLS";
  s.slot[kOutput] = "C:\\GUIDE\\";
  return s;
}

// Each file's base name goes into the output folder. In the menu, the tests show it with its first
// letter upper case, the rest lower case, and the extension prg.
TEST(ControlFiles, BatchAndLinkOfTwoSources) {
  const Settings s = ToolsSettings();
  const std::vector<std::string> files = {"C:\\SRC\\DATES.TXT", "C:\\SRC\\MATHS.TXT"};
  EXPECT_EQ(BatchText(s, files),
            "GUIDECMP C:\\GUIDE\\DATES.TXT\r\n"
            "GUIDECMP C:\\GUIDE\\MATHS.TXT\r\n"
            "GUIDELNK C:\\GUIDE\\TOOLS.LNK\r\n");
  EXPECT_EQ(LinkText(s, files),
            "!name: MY TOOLS\r\n"
            "!credits:\r\n"
            "\tTOOLBOX FUNCTIONS\r\n"
            "!menu: Files\r\n"
            "\tDates.prg\tC:\\GUIDE\\DATES.NGO\r\n"
            "\tMaths.prg\tC:\\GUIDE\\MATHS.NGO\r\n");
}

// With no files, the batch holds only the link line and the link text stops after the menu header.
// The last check skips the 46 bytes of the four header lines (17 + 11 + 4 + 14) to compare only
// the menu items.
TEST(ControlFiles, NoSourcesAndNameVariants) {
  Settings s = ToolsSettings();
  s.slot[kCredit] = " ";
  EXPECT_EQ(BatchText(s, {}), "GUIDELNK C:\\GUIDE\\TOOLS.LNK\r\n");
  EXPECT_EQ(LinkText(s, {}), "!name: MY TOOLS\r\n!credits:\r\n\t \r\n!menu: Files\r\n");

  // NGFILE with an extension or a directory (dots in it included) gives the
  // base name in the output folder.
  for (const char* ngfile : {"TOOLS.NG", "C:\\X\\TOOLS", "C:\\V1.0\\TOOLS"}) {
    // The same settings object is reused, so each variant overwrites NGFILE before BatchText runs.
    SCOPED_TRACE(ngfile);
    s.slot[kNgFile] = ngfile;
    EXPECT_EQ(BatchText(s, {}), "GUIDELNK C:\\GUIDE\\TOOLS.LNK\r\n");
  }

  // Any extension, or none, shows as .prg in the menu.
  EXPECT_EQ(LinkText(s, {"C:\\SRC\\DATES.TXT", "2DATES.TXT"}).substr(46),
            "\tDates.prg\tC:\\GUIDE\\DATES.NGO\r\n\t2dates.prg\tC:\\GUIDE\\2DATES.NGO\r\n");
}

}  // namespace
}  // namespace folio
