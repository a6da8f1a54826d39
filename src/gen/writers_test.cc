/*
 * Tests the guide writer RV_FOLIONG and the listing writer RV_PRNFILE against an in-memory file
 * system, with drive C mapped to its root. Each test fills a closed FOLIO table with one record
 * per function and runs one or both writers. It then compares the written files byte for byte with
 * entries built by MakeEntryParts, AppendGuideEntry and AppendListingEntry, followed by a trailing
 * "\x1a" byte. RecordingView captures the status lines and bar updates in order, and QuitAlert
 * turns any alert into a test failure. OutputLog carries what one writer leaves for the next, and
 * what went wrong, between the calls.
 */
#include "gen/writers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/alert.h"
#include "dos/memory_fs.h"
#include "gen/entries.h"

namespace folio {
namespace {

// Every status line, bar frame and bar update, in order.
class RecordingView : public NullView {
 public:
  // Every status line is expected on row 8; its text is stored in the same list as the bar
  // markers, so the test can check how the two interleave.
  void NewMess(int row, std::string_view text) override {
    EXPECT_EQ(row, 8);
    events.push_back(std::string(text));
  }
  // A marker rather than a count, so the events list shows where each writer opens its bar frame
  // among its status lines.
  void Bar() override { events.push_back("<bar>"); }
  // Kept apart from events, because a walk of n records reports n pairs that would swamp the
  // status lines.
  void UpdtBar(std::size_t done, std::size_t total) override { updates.emplace_back(done, total); }

  std::vector<std::string> events;
  std::vector<std::pair<std::size_t, std::size_t>> updates;
};

class QuitAlert : public ErrorAlert {
 public:
  // No test here expects an alert. Returning kQuit ends the run instead of leaving it waiting for
  // a choice.
  AlertChoice Ask(const AlertInfo& info) override {
    ADD_FAILURE() << AlertLine1(info);
    return AlertChoice::kQuit;
  }
};

struct Function {
  std::string declaration;
  std::string accumulator;
  std::string file;
};

// Only index 2 is set, so paths such as "C:\w\OUT\" resolve under the host root "/" and any other
// drive letter resolves nowhere.
DriveMap DriveC() {
  DriveMap d{};
  d[2] = "/";
  return d;
}

// A run folder /w (current directory, drive C) with the output folder /w/OUT.
class WritersTest : public ::testing::Test {
 protected:
  // The output slot "C:\w\OUT\" and drive C at "/" put every output in the host folder /w/OUT. The
  // work tables go in /w, the current folder.
  WritersTest() {
    fs_.AddDir("/w/OUT");
    fs_.ChDir("/w");
    settings_.slot[kNgName] = "MY TOOLS";
    settings_.slot[kCredit] = "TOOLBOX FUNCTIONS";
    settings_.slot[kAuthor] = "A. WRITER";
    settings_.slot[kCompiler] = "GUIDECMP";
    settings_.slot[kLinker] = "GUIDELNK";
    settings_.slot[kNgFile] = "TOOLS";
    settings_.slot[kOutput] = "C:\\w\\OUT\\";
  }

  // FOLIO.DBF as the scanner leaves it: one record per function, closed.
  void Table(const std::vector<Function>& functions) {
    // The table is created, filled and closed with CloseAll, because the writers open FOLIO
    // themselves.
    tables_.CreateTable("FOLIO", FolioFields());
    tables_.OpenTable("FOLIO");
    for (const Function& f : functions) {
      tables_.AppendBlank();
      tables_.WriteField(tables_.FieldIndex("N_FUNCTION"), f.declaration);
      tables_.WriteField(tables_.FieldIndex("N_RETURN"), f.accumulator);
      tables_.WriteField(tables_.FieldIndex("N_FILE"), f.file);
    }
    tables_.CloseAll();
  }

  // The guide writer must run first: its walk prepares the listing in the log, which RV_PRNFILE
  // then uses or rebuilds.
  void RunBoth() {
    RV_FOLIONG(settings_, tables_, dos_, view_, log_);
    RV_PRNFILE(settings_, tables_, dos_, view_, log_);
  }

  // The entries of the functions as one guide or listing text, as read back
  // from the table (blank-filled fields).
  static std::string Entries(const std::vector<Function>& functions, const std::string& file, bool guide) {
    std::string out;
    for (const Function& f : functions) {
      // Each field is padded with spaces to 400 characters to match a blank-filled field read back
      // from the table. Both strings must therefore be at most 400 characters long.
      const EntryParts e = MakeEntryParts(f.declaration + std::string(400 - f.declaration.size(), ' '),
                                          f.accumulator + std::string(400 - f.accumulator.size(), ' '));
      if (guide) {
        AppendGuideEntry(out, e, file, "A. WRITER");
      } else {
        AppendListingEntry(out, e, file, "A. WRITER");
      }
    }
    return out;
  }

  // An absent file compares as "<missing>", so a failed expectation shows a readable value instead
  // of an empty optional.
  std::string File(const std::string& host) { return fs_.Contents(host).value_or("<missing>"); }

  MemoryHostFs fs_;
  Dos dos_{fs_, DriveC()};
  QuitAlert alert_;
  WorkTables tables_{dos_, alert_};
  Settings settings_;
  RecordingView view_;
  OutputLog log_;
};

// kSum and kMax share MATHS.PRG and so form one group; kDay alone forms the DATES.PRG group.
const Function kSum = {"STATIC FUNCTION SumRange( aValues, nFrom, nTo )", "RETURN (nSum) or (0) or",
                       "C:\\SRC\\MATHS.PRG"};
const Function kMax = {"FUNCTION Max3( a, b, c )", "RETURN (Max(a, Max(b, c))) or", "C:\\SRC\\MATHS.PRG"};
const Function kDay = {"FUNCTION DayOfYear( dDate )", "RETURN (nDays + 1) or", "C:\\SRC\\DATES.PRG"};

// The table order is Sum, Day, Max. The output groups are DATES then MATHS, and within MATHS the
// entries stay in table order: Sum before Max.
TEST_F(WritersTest, GuideBatchLinkAndListingOfTwoSources) {
  // Scan order: MATHS before DATES; the files are written in name order.
  Table({kSum, kDay, kMax});
  RunBoth();

  EXPECT_EQ(File("/w/OUT/DATES.TXT"), Entries({kDay}, "C:\\SRC\\DATES.PRG", true) + "\x1a");
  EXPECT_EQ(File("/w/OUT/MATHS.TXT"), Entries({kSum, kMax}, "C:\\SRC\\MATHS.PRG", true) + "\x1a");
  // The batch file has one compiler line per guide text, in group order, then one linker line for
  // the LNK. Every line ends in CRLF.
  EXPECT_EQ(File("/w/OUT/TOOLS.BAT"),
            "GUIDECMP C:\\w\\OUT\\DATES.TXT\r\nGUIDECMP C:\\w\\OUT\\MATHS.TXT\r\nGUIDELNK C:\\w\\OUT\\TOOLS.LNK\r\n\x1a");
  // Menu labels show the source name as "Dates.prg", with only the first letter capital, while the
  // NGO paths stay upper case and point into the output folder.
  EXPECT_EQ(File("/w/OUT/TOOLS.LNK"),
            "!name: MY TOOLS\r\n!credits:\r\n\tTOOLBOX FUNCTIONS\r\n!menu: Files\r\n"
            "\tDates.prg\tC:\\w\\OUT\\DATES.NGO\r\n\tMaths.prg\tC:\\w\\OUT\\MATHS.NGO\r\n\x1a");
  EXPECT_EQ(File("/w/OUT/TOOLS.PRN"), Entries({kDay}, "C:\\SRC\\DATES.PRG", false) +
                                          Entries({kSum, kMax}, "C:\\SRC\\MATHS.PRG", false) + "\x1a");
  // The index file is left in the run folder, not in the output folder.
  EXPECT_TRUE(fs_.Contents("/w/FOLIO.NTX").has_value());

  // The guide writer's status line names the .TXT beside the source path (C:\SRC\DATES.TXT), even
  // though the file goes to /w/OUT. The listing writer's line names only TOOLS.PRN.
  EXPECT_EQ(view_.events, (std::vector<std::string>{
                              "<bar>",
                              "Analyzing ... C:\\SRC\\DATES.PRG",
                              "Writing to disk ... C:\\SRC\\DATES.TXT",
                              "Analyzing ... C:\\SRC\\MATHS.PRG",
                              "Writing to disk ... C:\\SRC\\MATHS.TXT",
                              "Writing to disk ... BAT File",
                              "Wrinting to disk ... LNK File",
                              "<bar>",
                              "Analyzing ... C:\\SRC\\DATES.PRG",
                              "Analyzing ... C:\\SRC\\MATHS.PRG",
                              "Writing to disk ... TOOLS.PRN",
                          }));
  // Each writer reports 0, 1 and 2 of 3, never 3 of 3. Both writers walk the same three records.
  const std::vector<std::pair<std::size_t, std::size_t>> walk = {{0, 3}, {1, 3}, {2, 3}};
  std::vector<std::pair<std::size_t, std::size_t>> both = walk;
  both.insert(both.end(), walk.begin(), walk.end());
  EXPECT_EQ(view_.updates, both);
  EXPECT_TRUE(log_.failed.empty());
  EXPECT_TRUE(log_.written_twice.empty());
}

TEST_F(WritersTest, TheListingFollowsTheTableWhenItChangesBetweenTheWriters) {
  // The guide walk makes the listing ahead; a table or author that differs
  // when the listing is written gives the listing of what is there then.
  const Function kMaxDates = {kMax.declaration, kMax.accumulator, "C:\\SRC\\DATES.PRG"};
  const Function kSumPlain = {"FUNCTION SumRange( aValues )", kSum.accumulator, kSum.file};
  const Function kSumOther = {kSum.declaration, "RETURN (nTotal) or", kSum.file};
  struct Case {
    const char* what;
    std::vector<Function> after;  // the table when the listing is written
    std::string author;
  };
  // Each case changes one thing between the two writers: a declaration, an accumulator, a file
  // name, the record count or the author.
  const Case cases[] = {
      {"unchanged", {kSum, kDay, kMax}, "A. WRITER"},
      {"declaration", {kSumPlain, kDay, kMax}, "A. WRITER"},
      {"accumulator", {kSumOther, kDay, kMax}, "A. WRITER"},
      {"file", {kSum, kDay, kMaxDates}, "A. WRITER"},
      {"one more record", {kSum, kDay, kMax, kDay}, "A. WRITER"},
      {"author", {kSum, kDay, kMax}, "B. WRITER"},
  };
  // In each round the guide writer runs on the original table with author A. The table or author
  // then changes before the listing writer runs.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings_.slot[kAuthor] = "A. WRITER";
    Table({kSum, kDay, kMax});
    RV_FOLIONG(settings_, tables_, dos_, view_, log_);
    Table(c.after);
    settings_.slot[kAuthor] = c.author;
    RV_PRNFILE(settings_, tables_, dos_, view_, log_);
    tables_.CloseAll();

    // A fresh log holds no listing prepared by a guide walk, so its listing comes from the current
    // table alone. Equal bytes show the changed table was followed.
    OutputLog fresh;
    const std::string listing = File("/w/OUT/TOOLS.PRN");
    RV_PRNFILE(settings_, tables_, dos_, view_, fresh);
    tables_.CloseAll();
    EXPECT_EQ(listing, File("/w/OUT/TOOLS.PRN"));
    // After the listing is written, the prepared listing in log_ is marked not ready and its text
    // is emptied, so nothing carries over into the next round.
    EXPECT_FALSE(log_.listing.ready);
    EXPECT_TRUE(log_.listing.text.empty());
  }
  settings_.slot[kAuthor] = "A. WRITER";
  Table({kSum, kDay, kMax});
  RV_FOLIONG(settings_, tables_, dos_, view_, log_);
  // The file of kMax moves to DATES.PRG, so it joins the DATES group after kDay in table order and
  // leaves kSum alone under MATHS.
  Table({kSum, kDay, kMaxDates});
  RV_PRNFILE(settings_, tables_, dos_, view_, log_);
  EXPECT_EQ(File("/w/OUT/TOOLS.PRN"), Entries({kDay, kMaxDates}, "C:\\SRC\\DATES.PRG", false) +
                                          Entries({kSum}, "C:\\SRC\\MATHS.PRG", false) + "\x1a");
}

TEST_F(WritersTest, EachNameTakesOnlyItsOwnRecords) {
  // FOO is a prefix of FOO.PRG; FOO.PRG is listed twice, so each of its
  // functions comes twice; both write OUT\FOO.TXT, the later one stays.
  const Function foo = {"FUNCTION Bare()", "", "FOO"};
  const Function prg1 = {"FUNCTION One( a )", "RETURN (a) or", "FOO.PRG"};
  const Function prg2 = {"FUNCTION Two()", "", "FOO.PRG"};
  // The record order is prg1, prg2, foo, prg1, prg2. The test checks that "FOO" does not gather
  // the FOO.PRG records by prefix.
  Table({prg1, prg2, foo, prg1, prg2});
  RunBoth();

  EXPECT_EQ(File("/w/OUT/FOO.TXT"), Entries({prg1, prg2, prg1, prg2}, "FOO.PRG", true) + "\x1a");
  EXPECT_EQ(File("/w/OUT/TOOLS.PRN"),
            Entries({foo}, "FOO", false) + Entries({prg1, prg2, prg1, prg2}, "FOO.PRG", false) + "\x1a");
  // One compiler line is written per source name, so FOO.TXT is compiled twice.
  EXPECT_EQ(File("/w/OUT/TOOLS.BAT"),
            "GUIDECMP C:\\w\\OUT\\FOO.TXT\r\nGUIDECMP C:\\w\\OUT\\FOO.TXT\r\nGUIDELNK C:\\w\\OUT\\TOOLS.LNK\r\n\x1a");
  // The duplicate output path is logged once, as a warning, not as a failure.
  EXPECT_EQ(log_.written_twice, std::vector<std::string>{"C:\\w\\OUT\\FOO.TXT"});
  EXPECT_TRUE(log_.failed.empty());

  // The counter never reaches the record count.
  ASSERT_EQ(view_.updates.size(), 10u);
  // Each writer reports 0 to 4 of 5, and i % 5 gives that sequence twice for the two writers.
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(view_.updates[i], std::make_pair(i % 5, std::size_t{5}));
}

TEST_F(WritersTest, EmptyFunctionTable) {
  // With a drive and folder in the guide file name, the files still land in the output folder.
  // Only the listing's status line shows C:\X\TOOLS.PRN.
  settings_.slot[kNgFile] = "C:\\X\\TOOLS";
  // A credit of a single space is written as a tab followed by that space.
  settings_.slot[kCredit] = " ";
  Table({});
  RunBoth();

  EXPECT_EQ(File("/w/OUT/TOOLS.BAT"), "GUIDELNK C:\\w\\OUT\\TOOLS.LNK\r\n\x1a");
  EXPECT_EQ(File("/w/OUT/TOOLS.LNK"), "!name: MY TOOLS\r\n!credits:\r\n\t \r\n!menu: Files\r\n\x1a");
  EXPECT_EQ(File("/w/OUT/TOOLS.PRN"), "\x1a");
  EXPECT_EQ(view_.events, (std::vector<std::string>{"<bar>", "Writing to disk ... BAT File",
                                                    "Wrinting to disk ... LNK File", "<bar>",
                                                    "Writing to disk ... C:\\X\\TOOLS.PRN"}));
  // With no records, neither writer reports any bar update.
  EXPECT_TRUE(view_.updates.empty());
  // The tree lists exactly the work tables and the three outputs. No guide text is written for an
  // empty table.
  EXPECT_EQ(fs_.Tree(), (std::vector<std::string>{"/w/", "/w/FOLIO.DBF", "/w/FOLIO.NTX", "/w/OUT/",
                                                  "/w/OUT/TOOLS.BAT", "/w/OUT/TOOLS.LNK", "/w/OUT/TOOLS.PRN"}));
}

// The output folder does not exist. Each of the five outputs is logged as failed, in write order,
// and the run still reaches the listing's status line.
TEST_F(WritersTest, UnwritableOutputsAreRecordedAndTheRunGoesOn) {
  settings_.slot[kOutput] = "C:\\w\\NOPE\\";
  Table({kSum, kDay});
  RunBoth();
  EXPECT_EQ(log_.failed, (std::vector<std::string>{"C:\\w\\NOPE\\DATES.TXT", "C:\\w\\NOPE\\MATHS.TXT",
                                                   "C:\\w\\NOPE\\TOOLS.BAT", "C:\\w\\NOPE\\TOOLS.LNK",
                                                   "C:\\w\\NOPE\\TOOLS.PRN"}));
  EXPECT_EQ(view_.events.back(), "Writing to disk ... TOOLS.PRN");
}

TEST_F(WritersTest, NoOutputReplacesASourceOfTheRun) {
  // NOTES without extension was read as NOTES.TXT (found as notes.txt) in
  // the output folder; a link to it counts as the same file.
  fs_.AddFile("/w/OUT/NOTES", "");
  fs_.AddFile("/w/OUT/notes.txt", "FUNCTION Note()\r\n");
  fs_.AddSymlink("/w/OUT/LINK.TXT", "/w/OUT/notes.txt");
  // log_.sources holds the host paths of sources read in this run. An output that resolves to one
  // of them is refused and logged as failed.
  log_.sources.insert("/w/OUT/notes.txt");
  const Function note = {"FUNCTION Note()", "", "C:\\w\\OUT\\NOTES"};
  const Function link = {"FUNCTION Linked()", "", "LINK.PRG"};
  Table({note, link, kDay});
  RunBoth();

  EXPECT_EQ(File("/w/OUT/notes.txt"), "FUNCTION Note()\r\n");
  // The refused NOTES.TXT is not created beside notes.txt, and notes.txt keeps its bytes.
  EXPECT_FALSE(fs_.Contents("/w/OUT/NOTES.TXT").has_value());
  // LINK.TXT fails too, because it is a symbolic link to the source notes.txt.
  EXPECT_EQ(log_.failed, (std::vector<std::string>{"C:\\w\\OUT\\NOTES.TXT", "C:\\w\\OUT\\LINK.TXT"}));
  EXPECT_EQ(File("/w/OUT/DATES.TXT"), Entries({kDay}, "C:\\SRC\\DATES.PRG", true) + "\x1a");
  EXPECT_NE(File("/w/OUT/TOOLS.PRN"), "<missing>");
}

TEST_F(WritersTest, TextsBeyondTheOldLimitAreWrittenWhole) {
  std::vector<Function> many(200, kSum);
  Table(many);
  RunBoth();
  // Two hundred kSum listing entries of 479 bytes each, plus the one closing byte, give 95,801
  // bytes.
  EXPECT_EQ(File("/w/OUT/TOOLS.PRN").size(), 200u * 479u + 1u);
  EXPECT_EQ(File("/w/OUT/MATHS.TXT"), Entries(many, "C:\\SRC\\MATHS.PRG", true) + "\x1a");
}

TEST_F(WritersTest, AnInterruptEndsTheWalkBeforeAnyFileIsWritten) {
  Table({kSum, kDay});
  // With the interrupt flag raised before the walk, RV_FOLIONG throws RunAborted with exit code
  // 130.
  RequestInterrupt();
  try {
    RV_FOLIONG(settings_, tables_, dos_, view_, log_);
    ADD_FAILURE() << "no RunAborted";
  } catch (const RunAborted& aborted) {
    EXPECT_EQ(aborted.exit_code, 130);
  }
  // The flag is cleared so it does not end later tests.
  ClearInterrupt();
  EXPECT_EQ(fs_.Tree(), (std::vector<std::string>{"/w/", "/w/FOLIO.DBF", "/w/FOLIO.NTX", "/w/OUT/"}));
}

}  // namespace
}  // namespace folio
