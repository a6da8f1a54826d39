/*
 * Tests the parsing of the command line, the one-line form of an error box used by the batch run,
 * and the lines that report outputs that failed or were written twice.
 */
#include "run/driver.h"

#include <gtest/gtest.h>

#include "run/batch_view.h"

namespace folio {
namespace {

TEST(CommandLine, WhatEachArgumentListAsksFor) {
  struct Case {
    std::vector<std::string> args;
    Command::Kind kind;
    std::string script_or_error;
  };
  // The expected script name is kept exactly as given, spaces included; a second argument after
  // --version, or any name without --script, is rejected.
  const Case cases[] = {
      {{}, Command::kInteractive, ""},
      {{"--script", "EXAMPLE"}, Command::kScript, "EXAMPLE"},
      {{"--script", " my script.fng "}, Command::kScript, " my script.fng "},
      {{"--script=A.FNG"}, Command::kScript, "A.FNG"},
      {{"--help"}, Command::kHelp, ""},
      {{"-h"}, Command::kHelp, ""},
      {{"--version"}, Command::kVersion, ""},
      {{"--script"}, Command::kBad, "--script needs a script file name"},
      {{"--script", ""}, Command::kBad, "--script needs a script file name"},
      {{"--script="}, Command::kBad, "--script needs a script file name"},
      {{"--script", "A", "B"}, Command::kBad, "--script takes one script file name"},
      {{"--version", "--help"}, Command::kBad, "unexpected argument '--help'"},
      {{"--scripts", "A"}, Command::kBad, "unknown argument '--scripts'"},
      {{"EXAMPLE.FNG"}, Command::kBad, "unknown argument 'EXAMPLE.FNG'"},
      {{"-"}, Command::kBad, "unknown argument '-'"},
  };
  for (const Case& c : cases) {
    const Command got = ParseCommandLine(c.args);
    EXPECT_EQ(got.kind, c.kind) << c.script_or_error;
    // One column serves both kinds: the script name for kScript, the error line for every other
    // kind.
    EXPECT_EQ(got.kind == Command::kScript ? got.script : got.error, c.script_or_error);
  }
}

TEST(BatchLines, ErrorBoxAsOneLine) {
  // The number is padded to width four, and the box's lines are joined with " / ".
  EXPECT_EQ(ErrorLine(1, {"T.FNG doesn't exist !!!"}), "Error No.   1: T.FNG doesn't exist !!!");
  // A line holding one space is dropped; the leading space of a real line stays.
  EXPECT_EQ(ErrorLine(3, {"No .PRG Files to analize", " ", "Correct Script File"}),
            "Error No.   3: No .PRG Files to analize / Correct Script File");
  EXPECT_EQ(ErrorLine(2, {" doesn't exist !!!", " ", "Correct Script File"}),
            "Error No.   2:  doesn't exist !!! / Correct Script File");
}

TEST(BatchLines, OutputProblems) {
  OutputLog log;
  // An empty log gives no lines.
  EXPECT_TRUE(OutputProblemLines(log).empty());
  log.failed = {"OUT\\A.TXT"};
  EXPECT_EQ(OutputProblemLines(log), std::vector<std::string>{"1 output file could not be written: OUT\\A.TXT"});
  log.failed.push_back("OUT\\TOOLS.BAT");
  log.written_twice = {"OUT\\DATES.TXT"};
  // Two failures give the plural, and the warning comes after the failure line.
  EXPECT_EQ(OutputProblemLines(log),
            (std::vector<std::string>{"2 output files could not be written: OUT\\A.TXT",
                                      "Warning: guide source file written twice: OUT\\DATES.TXT"}));
  log.written_twice.push_back("OUT\\X.TXT");
  // With two written twice the count grows, but the line still names only the first file.
  EXPECT_EQ(OutputProblemLines(log)[1], "Warning: 2 guide source files written twice: OUT\\DATES.TXT");
}

}  // namespace
}  // namespace folio
