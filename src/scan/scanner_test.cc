/*
 * Tests the source scanner end to end. Each test writes sources with CR LF endings into an
 * in-memory host file system, runs RV_CREADBF through the fixture's Scan and reads FOLIO.DBF back
 * as trimmed records. Some tests also check GLOBAL.DBF, the texts the recording view saw or the
 * host paths in the output log. The cases fix the line rules: which lines are dropped, which
 * declare a function, how continuation lines join, how return lines build a record's accumulator,
 * and where the 240-character line cut and the 400-character field cut fall.
 */
#include "scan/scanner.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/alert.h"
#include "dos/memory_fs.h"

namespace folio {
namespace {

// One record of the function table, each field without its trailing blanks.
struct Rec {
  // Scan fills these from fields 0, 1 and 2 of each record, in that order.
  std::string function;
  std::string ret;
  std::string file;
  bool operator==(const Rec&) const = default;
};

// Found by gtest through argument lookup, so a failed comparison prints the three fields.
void PrintTo(const Rec& r, std::ostream* os) {
  *os << "{\"" << r.function << "\", \"" << r.ret << "\", \"" << r.file << "\"}";
}

// Only blanks are stripped, and only from the end, because character fields come back padded with
// blanks.
std::string RTrim(std::string_view v) {
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return std::string(v);
}

// Lines joined with CR LF, as DOS sources end them.
std::string Dos(const std::vector<std::string>& lines) {
  std::string out;
  // Every line gets CR LF, the last one too, so an empty list gives an empty file.
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// Every status line and counter the scanner shows, one text per call.
class RecordingView : public NullView {
 public:
  void NewMess(int row, std::string_view text) override {
    shown.push_back(std::to_string(row) + " " + std::string(text));
  }
  void ScanLabel() override { shown.push_back("label"); }
  void ScanCounters(std::size_t recno, std::size_t count) override {
    shown.push_back(std::to_string(recno) + "/" + std::to_string(count));
  }
  std::vector<std::string> shown;
};

// Keeps the first line of every alert and always answers quit, so a test can check that no alert
// came up.
class QuitAlert : public ErrorAlert {
 public:
  AlertChoice Ask(const AlertInfo& info) override {
    asked.push_back(AlertLine1(info));
    return AlertChoice::kQuit;
  }
  std::vector<std::string> asked;
};

// Entry 2 maps to the host root, so a source named "C:/DATA/REAL.PRG" is read from /data/real.prg.
DriveMap DriveC() {
  DriveMap d;
  d[2] = "/";
  return d;
}

class ScannerTest : public ::testing::Test {
 protected:
  // /w holds the sources and is the working directory, so "A.PRG" resolves to /w/A.PRG.
  ScannerTest() {
    fs_.AddDir("/w");
    fs_.ChDir("/w");
    dos_ = std::make_unique<folio::Dos>(fs_, DriveC());
  }

  void Write(const std::string& name, const std::vector<std::string>& lines) {
    ASSERT_TRUE(fs_.AddFile("/w/" + name, Dos(lines)));
  }

  // Scans the listed sources and returns the function table's records.
  std::vector<Rec> Scan(const std::vector<std::string>& files) {
    Settings settings;
    settings.files = files;
    // The tables are made fresh for each call, so a test may scan more than once.
    WorkTables tables(*dos_, alert_);
    RV_CREADBF(settings, tables, *dos_, view_, log_);
    std::vector<Rec> recs;
    // RV_CREADBF closes its tables, so FOLIO is opened again here and read in record order.
    tables.OpenTable("FOLIO");
    for (tables.GoTop(); !tables.Eof(); tables.Skip())
      recs.push_back({RTrim(tables.ReadField(0)), RTrim(tables.ReadField(1)), RTrim(tables.ReadField(2))});
    tables.CloseAll();
    return recs;
  }

  MemoryHostFs fs_;
  std::unique_ptr<folio::Dos> dos_;
  QuitAlert alert_;
  RecordingView view_;
  OutputLog log_;
};

// The #define line holds # and is dropped. "FUNCTION Sum( nA, ;" loses its ; and the blank before
// it, then takes the next line without its leading blanks, giving "FUNCTION Sum( nA,nB )". A
// return line holding ( adds its text from ( on, which gives "RETURN ( nTotal ) or". A return line
// without ( adds the whole line, which gives "RETURN RETURN n + n or".
TEST_F(ScannerTest, WorkedExample) {
  Write("SUMS.PRG", {
                        "#define LIMIT 10",
                        "FUNCTION Sum( nA, ;",
                        "             nB )",
                        "   LOCAL nTotal := nA + nB",
                        "RETURN ( nTotal )",
                        "STATIC FUNCTION Twice( n )",
                        "RETURN n + n",
                    });
  EXPECT_EQ(Scan({"SUMS.PRG"}), (std::vector<Rec>{
                                    {"FUNCTION Sum( nA,nB )", "RETURN ( nTotal ) or", "SUMS.PRG"},
                                    {"STATIC FUNCTION Twice( n )", "RETURN RETURN n + n or", "SUMS.PRG"},
                                }));
}

// One source file each: its lines and the records it gives.
struct LineCase {
  const char* what;
  std::vector<std::string> lines;
  std::vector<Rec> records;  // N_FILE is always X.PRG
};

TEST_F(ScannerTest, LineRules) {
  // 234 x's leave six places before the cut, so " FUNCTION" starts at 236, "#" sits at 241 and
  // "RETURN" ends at 243. None of these lines counts.
  const std::string x234 = std::string(234, 'x');
  const std::vector<LineCase> cases = {
      {"a comment or a call naming a function declares one",
       {"// this function is obsolete", "x := MyFunction( 1 )", "RETURN x"},
       {{"// this function is obsolete", "", ""}, {"x := MyFunction( 1 )", "RETURN RETURN x or", ""}}},
      {"an assignment to a FUNCT variable without ( is dropped, in any case",
       {"FUNCTION A()", "bFunct := bOther", "bfunct := Return", "RETURN 1"},
       {{"FUNCTION A()", "RETURN RETURN 1 or", ""}}},
      {"a declaration that mentions RETURN is also a return line",
       {"FUNCTION ReturnAll( a )"},
       {{"FUNCTION ReturnAll( a )", "RETURN ( a ) or", ""}}},
      {"every line holding # is gone, returns and declarations alike",
       {"FUNCTION A()", "RETURN ( nA # nB )", "FUNCTION B() // #2", "return (1)"},
       {{"FUNCTION A()", "RETURN (1) or", ""}}},
      {"lower case key words count; every return line rewrites the whole accumulator",
       {"function f( a )", "  if a", "    return ( .t. )  ", "  endif", "Return .F."},
       {{"function f( a )", "RETURN ( .t. ) or Return .F. or", ""}}},
      {"a ; in a trailing comment pulls in the next line",
       {"FUNCTION C( a ) // a; b", "   LOCAL x", "RETURN x"},
       {{"FUNCTION C( a ) // a bLOCAL x", "RETURN RETURN x or", ""}}},
      {"continuation lines are joined until one holds no ;, and only the last is a return line",
       {"FUNCTION E( a, ;", "   RETURN b, ;", "   c ) ; ;", "   d ) // return"},
       {{"FUNCTION E( a,RETURN b,c )d ) // return", "RETURN d ) // return or", ""}}},
      {"a ; on the last line joins a blank line and collects no return",
       {"FUNCTION D()", "FUNCTION ReturnD( a, ;"},
       {{"FUNCTION D()", "", ""}, {"FUNCTION ReturnD( a,", "", ""}}},
      {"tabs inside become one blank, tabs in front of a continuation go",
       {"FUNCTION\tT( a, ;", "\t\tb\t)", "RETURN\t( x\t)", "\tRETURN\tn"},
       {{"FUNCTION T( a,b )", "RETURN ( x ) or RETURN n or", ""}}},
      {"a procedure's return lines go to the function before it",
       {"FUNCTION F()", "PROCEDURE P", "RETURN"},
       {{"FUNCTION F()", "RETURN RETURN or", ""}}},
      {"return lines before the first declaration are passed over",
       {"// returns nothing", "RETURN ( 0 )", "FUNCTION G()"},
       {{"FUNCTION G()", "", ""}}},
      {"lines are cut to 240 characters before any test",
       {"FUNCTION H()", "RETURN y" + std::string(240, ' ') + "( z )", x234 + " FUNCTION", x234 + "      #",
        x234 + "   RETURN"},
       {{"FUNCTION H()", "RETURN RETURN y or", ""}}},
  };
  // X.PRG is written again for each case, and each Scan builds new tables, so one case's records
  // never reach the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write("X.PRG", c.lines);
    std::vector<Rec> want = c.records;
    for (auto& r : want) r.file = "X.PRG";
    EXPECT_EQ(Scan({"X.PRG"}), want);
  }
}

// The key words are found in any case at every place of the 240 characters,
// and nowhere past them.
TEST_F(ScannerTest, KeyWordsAreFoundAtEveryPlaceInTheLine) {
  const char* const kFunction[] = {"FUNCTION", "function", "fUnCtIoN", "FunctioN"};
  const char* const kReturn[] = {"RETURN", "return", "rEtUrN", "ReturN"};
  std::vector<std::string> lines;
  std::vector<Rec> want;
  for (std::size_t k = 0; k <= 240; ++k) {
    // A declaration, then a return line with RETURN at column k + 1.
    const std::string f = std::string(k, 'f') + "FUNCTIO" + kFunction[k % 4] + "n";
    const std::string r = std::string(k, 'r') + "RETUR" + kReturn[k % 4] + "rn";
    lines.push_back(f);
    lines.push_back(r);
    // A declaration counts only while its whole key word fits: k = 225 puts FUNCTION at 233..240
    // and gives a record, k = 226 does not.
    if (k + 15 <= 240) want.push_back({f.substr(0, 240), "RETURN", "K.PRG"});
    // For k = 226 to 229 the return word still fits but no declaration does, so these return lines
    // go to the k = 225 record, which is want.back().
    if (k + 11 <= 240) want.back().ret += " " + r.substr(0, 240) + " or";
  }
  Write("K.PRG", lines);
  const std::vector<Rec> got = Scan({"K.PRG"});
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    // The cut at 400 can end inside a " or ", so trailing blanks are trimmed from the expectation
    // just as they are from the read field.
    if (want[i].ret.size() > 400) want[i].ret = RTrim(want[i].ret.substr(0, 400));
    EXPECT_EQ(got[i], want[i]) << "record " << i + 1;
  }
}

// "#", ":=", "(" and ";" count at every place of the 240 characters, and
// nowhere past them.
TEST_F(ScannerTest, MarksAreFoundAtEveryPlaceInTheLine) {
  std::vector<std::string> noise;
  std::size_t kept = 0;
  for (std::size_t k = 0; k <= 240; ++k) {
    noise.push_back(":=" + std::string(k, 'F') + "fUNCt");  // deleted while FUNCT is within the 240
    // Here := ends at column k + 7.
    noise.push_back("fUNCt" + std::string(k, 'x') + ":=");
    noise.push_back(std::string(k, 'x') + "#");
    noise.push_back("fUNCt :=" + std::string(k, 'x') + "(");  // kept while "(" is within the 240
    // The four terms count the lines that survive into GLOBAL.DBF. For k = 231 that is 0 + 0 + 0 +
    // 1; for k = 240 it is 1 + 1 + 1 + 0.
    kept += (k + 7 > 240) + (k + 7 > 240) + (k + 1 > 240) + (k + 9 <= 240);
  }
  std::vector<std::string> joins;
  std::vector<Rec> want;
  for (std::size_t k = 0; k <= 240; ++k) {
    const std::string head = "FUNCTION J" + std::string(k, 'x');
    joins.push_back(head + ";");
    joins.push_back("  y");
    // The ; sits at column k + 11. While it fits, the line joins "  y"; past the cut it is gone,
    // and "  y" adds nothing to any record.
    if (head.size() + 1 <= 240) {
      want.push_back({head + "y", "", "J.PRG"});
    } else {
      want.push_back({head.substr(0, 240), "", "J.PRG"});
    }
  }
  Write("N.PRG", noise);
  Write("J.PRG", joins);

  // N.PRG is scanned last, so it decides what GLOBAL.DBF holds. It declares nothing, so every
  // record comes from J.PRG.
  const std::vector<Rec> got = Scan({"J.PRG", "N.PRG"});
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "record " << i + 1;
  WorkTables tables(*dos_, alert_);
  tables.OpenTable("GLOBAL");
  EXPECT_EQ(tables.RecCount(), kept);
  tables.CloseAll();
}

TEST_F(ScannerTest, DeclarationAndAccumulatorAreCutTo400) {
  const std::string a(150, 'a'), b(150, 'b'), c(150, 'c');
  // The joined declaration is 15 + 150 + 1 + 150 + 1 + 152 = 469 characters, so the cut at 400
  // falls inside c. Each source line stays under 240 characters.
  std::vector<std::string> lines = {"FUNCTION Long( " + a + ", ;", b + ", ;", c + " )"};
  std::string acc = "RETURN ";
  for (int i = 0; i < 12; ++i) {
    // Ten pieces of 36 characters and two of 37, each with " or ", bring the accumulator to 489
    // characters.
    std::string piece = "( n" + std::to_string(i) + std::string(30, '+') + " )";
    lines.push_back("RETURN " + piece);
    acc += piece + " or ";
  }
  Write("L.PRG", lines);
  ASSERT_GT(acc.size(), 440u);
  const std::vector<Rec> recs = Scan({"L.PRG"});
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].function, ("FUNCTION Long( " + a + "," + b + "," + c + " )").substr(0, 400));
  EXPECT_EQ(recs[0].ret, RTrim(acc.substr(0, 400)));
}

// B.PRG's first RETURN comes before its first declaration, so it is passed over rather than added
// to A. C.PRG only returns and gives no record.
TEST_F(ScannerTest, ReturnLinesStayInTheirOwnFile) {
  Write("A.PRG", {"FUNCTION A()", "RETURN 1"});
  Write("B.PRG", {"RETURN 2", "// returns", "FUNCTION B()", "RETURN 3"});
  Write("C.PRG", {"RETURN 4"});
  EXPECT_EQ(Scan({"A.PRG", "B.PRG", "C.PRG"}), (std::vector<Rec>{
                                                  {"FUNCTION A()", "RETURN RETURN 1 or", "A.PRG"},
                                                  {"FUNCTION B()", "RETURN RETURN 3 or", "B.PRG"},
                                              }));
}

TEST_F(ScannerTest, FileListedTwiceIsScannedTwice) {
  Write("A.PRG", {"FUNCTION A()", "RETURN 1"});
  const Rec a{"FUNCTION A()", "RETURN RETURN 1 or", "A.PRG"};
  EXPECT_EQ(Scan({"A.PRG", "A.PRG"}), (std::vector<Rec>{a, a}));
}

// The file is read as NOTES.TXT, but the file field keeps the name as it was listed.
TEST_F(ScannerTest, NameWithoutExtensionIsReadAsTxtAndListedAsGiven) {
  Write("NOTES.TXT", {"FUNCTION N()"});
  EXPECT_EQ(Scan({"NOTES"}), (std::vector<Rec>{{"FUNCTION N()", "", "NOTES"}}));
  EXPECT_EQ(log_.sources, (std::set<std::string>{"/w/NOTES.TXT"}));
}

// LINK.PRG and the drive-letter name both reach /data/real.prg, and the log is a set, so it holds
// that path once.
TEST_F(ScannerTest, SourcesReadAreLoggedByTheirRealHostPath) {
  ASSERT_TRUE(fs_.AddFile("/data/real.prg", Dos({"FUNCTION R()"})));
  ASSERT_TRUE(fs_.AddSymlink("/w/LINK.PRG", "/data/real.prg"));
  ASSERT_TRUE(fs_.AddFile("/w/sub/lower.prg", Dos({"FUNCTION L()"})));
  EXPECT_EQ(Scan({"LINK.PRG", "SUB\\LOWER.PRG", "C:/DATA/REAL.PRG"}),
            (std::vector<Rec>{{"FUNCTION R()", "", "LINK.PRG"},
                              {"FUNCTION L()", "", "SUB\\LOWER.PRG"},
                              {"FUNCTION R()", "", "C:/DATA/REAL.PRG"}}));
  EXPECT_EQ(log_.sources, (std::set<std::string>{"/data/real.prg", "/w/sub/lower.prg"}));
}

TEST_F(ScannerTest, ShowsStatusLinesAndCountersAfterPacking) {
  Write("A.PRG", {"#include \"inkey.ch\"", "FUNCTION A( a, ;", "  b )", "RETURN a"});
  Write("B.PRG", {});
  Write("C.PRG", {"x := 1"});
  Scan({"A.PRG", "B.PRG", "C.PRG"});
  EXPECT_EQ(view_.shown, (std::vector<std::string>{
                             "8 Creating FOLIO.DBF",
                             "8 Creating GLOBAL.DBF",
                             "8 Analyzing ... A.PRG",
                             "label",
                             "1/3",
                             "3/3",
                             "8 Analyzing ... B.PRG",
                             "label",
                             "8 Analyzing ... C.PRG",
                             "label",
                             "1/1",
                         }));
}

// After A.PRG and B.PRG, GLOBAL holds B's two surviving lines; "# gone" is dropped.
TEST_F(ScannerTest, GlobalKeepsTheLastFilesPackedLines) {
  Write("A.PRG", {"FUNCTION A()"});
  Write("B.PRG", {"x := 1", "# gone", "y := 2"});
  Scan({"A.PRG", "B.PRG"});
  WorkTables tables(*dos_, alert_);
  tables.OpenTable("GLOBAL");
  ASSERT_EQ(tables.RecCount(), 2u);
  EXPECT_EQ(RTrim(tables.ReadField(0)), "x := 1");
  tables.CloseAll();
  EXPECT_TRUE(alert_.asked.empty());
}

// The interrupt request is shared state, so it is cleared here or later tests would abort too.
TEST_F(ScannerTest, StopsWhenInterrupted) {
  Write("A.PRG", {"FUNCTION A()"});
  RequestInterrupt();
  EXPECT_THROW(Scan({"A.PRG"}), RunAborted);
  ClearInterrupt();
}

}  // namespace
}  // namespace folio
