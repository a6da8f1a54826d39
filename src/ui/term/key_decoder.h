// Key decoding: the bytes a terminal sends for a key press, turned into the
// key codes of ui/keys.h. A pure function of the bytes and of whether more
// bytes followed within the Esc timeout.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ui/keys.h"

namespace folio {

// A key the terminal reports but the program gives no meaning (function keys,
// Alt with a letter, Ctrl with an arrow up or down): it ends a wait for any
// key and does nothing in the entry field or the viewer.
inline constexpr int kKeyUnnamed = 0x3FF;

// How the terminal sends what is not fixed by the sequences themselves.
struct KeyDecoderOptions {
  // The byte of the Backspace key (the terminal's erase character). When it
  // is 127, the byte 8 is Ctrl-Backspace, and the other way round.
  unsigned char erase = 127;
  // Printable characters above 126 arrive as UTF-8 and are taken as their
  // code page 437 byte; when false, bytes 128 to 255 are keys as they stand.
  bool utf8 = true;
};

// The first key of a run of input bytes.
struct DecodedKey {
  int key = kKeyNone;      // the key code; kKeyNone when the bytes stand for no key
  std::size_t length = 0;  // bytes taken; 0 when the bytes may begin a longer sequence
};

// Decodes the first key of input. complete says that no more bytes followed
// within the Esc timeout: a sequence cut short then decodes as far as it goes
// (a lone ESC is Esc) instead of waiting for the rest.
DecodedKey DecodeKey(std::string_view input, bool complete, const KeyDecoderOptions& options = {});

// The code page 437 byte (128 to 255) of a Unicode character, if it has one.
std::optional<unsigned char> Cp437FromUnicode(char32_t c);

// Collects input bytes and hands out the keys they hold, in order.
class KeyDecoder {
 public:
  explicit KeyDecoder(const KeyDecoderOptions& options = {}) : options_(options) {}

  void Feed(std::string_view bytes) { pending_.append(bytes); }
  // The next key; nothing when the bytes so far hold no key yet. timed_out
  // says that the Esc timeout has passed since the last bytes arrived.
  std::optional<int> Next(bool timed_out);
  // True while bytes wait for the rest of their sequence.
  bool Waiting() const { return !pending_.empty(); }

 private:
  KeyDecoderOptions options_;
  std::string pending_;
};

}  // namespace folio
