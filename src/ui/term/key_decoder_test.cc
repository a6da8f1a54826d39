/*
 * Checks the key decoder against the bytes terminals send for keys. The cases cover a table of
 * sequences decoded as complete input, the erase-byte and 8-bit options, prefixes held back until
 * the Esc timeout, sequences split over several Feed calls, and every high code page 437 glyph
 * decoding back to its byte. Most cases go through Keys, which feeds all the bytes to one fresh
 * KeyDecoder and drains it with the timeout taken as passed.
 */
#include "ui/term/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/console.h"

namespace folio {
namespace {

// Every key the bytes hold, taken as if nothing followed them.
std::vector<int> Keys(std::string_view bytes, const KeyDecoderOptions& options = {}) {
  KeyDecoder decoder(options);
  decoder.Feed(bytes);
  std::vector<int> keys;
  while (auto k = decoder.Next(true)) keys.push_back(*k);
  // If bytes still wait after Next(true) has returned nothing, some sequence was neither decoded
  // nor dropped, so the case fails here as well as on its keys.
  EXPECT_FALSE(decoder.Waiting()) << "bytes left over";
  return keys;
}

// One table row: the label printed on failure, the input bytes and the keys expected in order.
struct Case {
  const char* what;
  std::string bytes;
  std::vector<int> keys;
};

TEST(KeyDecoderTest, SequencesOfTheCommonTerminals) {
  // Each row runs on its own decoder with the default options (erase 127, UTF-8 on), so no row
  // sees bytes left from another; the Alt rows expect one kKeyUnnamed for each ESC with its key,
  // and the report and paste row keeps only the pasted text.
  const std::vector<Case> cases = {
      {"Enter as CR", "\r", {kKeyEnter}},
      {"Enter as LF", "\n", {kKeyEnter}},
      {"Esc alone", "\x1b", {kKeyEsc}},
      {"Tab", "\t", {kKeyTab}},
      {"xterm arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
      {"xterm Home End", "\x1b[H\x1b[F", {kKeyHome, kKeyEnd}},
      {"SS3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
      {"SS3 Home End", "\x1bOH\x1bOF", {kKeyHome, kKeyEnd}},
      {"SS3 keypad Enter and digits", "\x1bOM\x1bOq\x1bOn", {kKeyEnter, '1', '.'}},
      {"VT220 edit keys", "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
       {kKeyHome, kKeyIns, kKeyDel, kKeyEnd, kKeyPgUp, kKeyPgDn}},
      {"rxvt Home End", "\x1b[7~\x1b[8~", {kKeyHome, kKeyEnd}},
      {"Linux console function keys", "\x1b[[A\x1b[[E", {kKeyUnnamed, kKeyUnnamed}},
      {"function keys", "\x1bOP\x1b[15~\x1b[24~\x1b[1;2P", {kKeyUnnamed, kKeyUnnamed, kKeyUnnamed, kKeyUnnamed}},
      {"Shift-Tab", "\x1b[Z", {kKeyShiftTab}},
      {"xterm Ctrl-Left Ctrl-Right", "\x1b[1;5D\x1b[1;5C", {kKeyCtrlLeft, kKeyCtrlRight}},
      {"old xterm Ctrl-Left Ctrl-Right", "\x1b[5D\x1b[5C", {kKeyCtrlLeft, kKeyCtrlRight}},
      {"rxvt Ctrl-Left Ctrl-Right", "\x1bOd\x1bOc", {kKeyCtrlLeft, kKeyCtrlRight}},
      {"xterm Ctrl-Home Ctrl-End", "\x1b[1;5H\x1b[1;5F", {kKeyCtrlHome, kKeyCtrlEnd}},
      {"rxvt Ctrl-Home Ctrl-End", "\x1b[7^\x1b[8^", {kKeyCtrlHome, kKeyCtrlEnd}},
      {"VT220 Ctrl-Home", "\x1b[1;5~", {kKeyCtrlHome}},
      {"Shift keeps the key", "\x1b[1;2A\x1b[2$\x1b[d", {kKeyUp, kKeyIns, kKeyLeft}},
      {"Alt or Ctrl without a meaning", "\x1b[1;3D\x1b[1;5A\x1b[5;5~", {kKeyUnnamed, kKeyUnnamed, kKeyUnnamed}},
      {"Ctrl-W T Y U", "\x17\x14\x19\x15", {kKeyCtrlW, kKeyCtrlT, kKeyCtrlY, kKeyCtrlU}},
      {"other Ctrl letters", "\x01\x1a", {1, 26}},
      {"Ctrl-Backspace as CSI u", "\x1b[127;5u\x1b[8;5u", {kKeyCtrlBackspace, kKeyCtrlBackspace}},
      {"Ctrl-Backspace as modifyOtherKeys", "\x1b[27;5;127~", {kKeyCtrlBackspace}},
      {"CSI u keys", "\x1b[127u\x1b[13u\x1b[27u\x1b[9;2u\x1b[116;5u\x1b[97;2u",
       {kKeyBackspace, kKeyEnter, kKeyEsc, kKeyShiftTab, kKeyCtrlT, 'A'}},
      {"printable ASCII", " a~Z", {' ', 'a', '~', 'Z'}},
      {"UTF-8 with a code page 437 byte", "\xc3\xa9\xe2\x96\x91\xc3\x9c", {0x82, 0xB0, 0x9A}},
      {"UTF-8 without one is ignored", "a\xe2\x82\xac" "b", {'a', 'b'}},
      {"broken UTF-8 is ignored", "\xff\x80x\xc3(", {'x', '('}},
      {"Alt with a key", "\x1bx\x1b\r\x1b\xc3\xa9", {kKeyUnnamed, kKeyUnnamed, kKeyUnnamed}},
      {"Esc twice", "\x1b\x1b", {kKeyEsc, kKeyEsc}},
      {"Esc before an arrow", "\x1b\x1b[A", {kKeyEsc, kKeyUp}},
      {"reports and pastes are no keys", "\x1b[I\x1b[O\x1b[<0;3;4M\x1b[200~ab\x1b[201~", {'a', 'b'}},
      {"a broken sequence is dropped", "\x1b[1;\x01x", {1, 'x'}},
      {"NUL is no key", std::string("\0a", 2), {'a'}},
      {"a run of keys", "ab\x1b[Dc\r", {'a', 'b', kKeyLeft, 'c', kKeyEnter}},
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(c.bytes), c.keys) << c.what;
}

TEST(KeyDecoderTest, BackspaceAndCtrlBackspaceFollowTheEraseByte) {
  // With erase 127, byte 127 is Backspace and byte 8 is Ctrl-Backspace; erase 8 swaps the two; an
  // erase byte that is neither, such as 21, gives Backspace for both.
  EXPECT_EQ(Keys("\x7f\x08"), (std::vector<int>{kKeyBackspace, kKeyCtrlBackspace}));
  EXPECT_EQ(Keys("\x08\x7f", {.erase = 8}), (std::vector<int>{kKeyBackspace, kKeyCtrlBackspace}));
  EXPECT_EQ(Keys("\x08\x7f", {.erase = 21}), (std::vector<int>{kKeyBackspace, kKeyBackspace}));
}

TEST(KeyDecoderTest, EightBitInputWithoutUtf8) {
  // With utf8 off, each byte above 127 is a key of the same value; 0x82 alone would be a stray
  // continuation byte under UTF-8.
  EXPECT_EQ(Keys("\xe9\x82", {.utf8 = false}), (std::vector<int>{0xE9, 0x82}));
}

TEST(KeyDecoderTest, UnfinishedSequencesWaitUntilTheTimeout) {
  // With complete false, every unfinished prefix (ESC, CSI, SS3, a half-read modifier list, ESC
  // before a UTF-8 lead byte, a UTF-8 character lacking bytes) returns length 0, meaning wait; the
  // failure message streams the size because the bytes themselves are unprintable.
  for (std::string bytes : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[[", "\x1b\xc3", "\xc3", "\xe2\x94"}) {
    EXPECT_EQ(DecodeKey(bytes, false).length, 0u) << bytes.size();
  }
  // After the timeout the ESC is a key of its own and the rest is typed text.
  EXPECT_EQ(Keys("\x1b["), (std::vector<int>{kKeyEsc, '['}));
  EXPECT_EQ(Keys("\x1bO"), (std::vector<int>{kKeyEsc, 'O'}));
  // A UTF-8 character cut short gives no key at all at the timeout, unlike an ESC prefix, whose
  // bytes become keys.
  EXPECT_EQ(Keys("\xe2\x94"), (std::vector<int>{}));
}

TEST(KeyDecoderTest, SequencesSplitAcrossReads) {
  KeyDecoder d;
  // Next(false) never settles a prefix: 'x' comes out, then nothing while the CSI lacks its end,
  // and Waiting stays true; once ";5" and "D" arrive the whole run is Ctrl-Left, and the UTF-8
  // lead byte fed with it likewise waits for its continuation byte.
  d.Feed("x\x1b[1");
  EXPECT_EQ(d.Next(false), 'x');
  EXPECT_EQ(d.Next(false), std::nullopt);
  EXPECT_TRUE(d.Waiting());
  d.Feed(";5");
  EXPECT_EQ(d.Next(false), std::nullopt);
  d.Feed("D\xc3");
  EXPECT_EQ(d.Next(false), kKeyCtrlLeft);
  EXPECT_EQ(d.Next(false), std::nullopt);
  d.Feed("\xa9");
  EXPECT_EQ(d.Next(false), 0x82);
  EXPECT_FALSE(d.Waiting());
}

TEST(KeyDecoderTest, EveryHighCodePage437ByteComesBackFromItsGlyph) {
  // Cp437Glyph gives the UTF-8 text of a byte; decoding that text must give the same byte for all
  // 128 high bytes, so the glyphs the screen draws and the decoder's mapping back agree on each of
  // them.
  for (int b = 128; b < 256; ++b) {
    EXPECT_EQ(Keys(std::string(Cp437Glyph(static_cast<unsigned char>(b)))), (std::vector<int>{b})) << b;
  }
}

}  // namespace
}  // namespace folio
