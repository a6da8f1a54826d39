// Fuzzes the key decoder. Byte 0 picks the options (bit 0: UTF-8 input; bits
// 1-2: the erase byte 127, 8, or another byte), the rest is terminal input.
// Checked for every input:
// - DecodeKey takes at least one byte when the input is complete, never more
//   than it was given, and asks for more (takes none) only when it is not
//   complete; what it decides before the input is complete, it decides the
//   same way when it is;
// - every key is a byte 1..255, a named key of the keyboard or the unnamed key
//   (kKeyNone only as "no key" from DecodeKey, never from KeyDecoder);
// - KeyDecoder gives the same keys whether the input is fed in one piece or a
//   byte at a time (each followed by the keys then ready), with the timeout at
//   the end, and these are the keys of DecodeKey over the complete input;
//   nothing is left waiting after the timeout.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/keys.h"
#include "ui/term/key_decoder.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "keys_fuzz: %s\n", what);
  std::abort();
}

bool KnownKey(int key) {
  return (key >= 1 && key <= 255) || (key >= folio::kKeyUp && key <= folio::kKeyCtrlBackspace) ||
         key == folio::kKeyUnnamed;
}

// Every key the decoder hands out until it has none ready.
void Drain(folio::KeyDecoder& decoder, bool timed_out, std::vector<int>* keys) {
  while (std::optional<int> key = decoder.Next(timed_out)) {
    Check(KnownKey(*key), "KeyDecoder gave a key outside the known range");
    keys->push_back(*key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  folio::KeyDecoderOptions options;
  options.utf8 = (data[0] & 1) != 0;
  const int erase = (data[0] >> 1) & 3;
  options.erase = erase == 0 ? 127 : erase == 1 ? 8 : static_cast<unsigned char>(data[0] ^ 0x55);
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  std::vector<int> decoded;
  for (std::string_view rest = input; !rest.empty();) {
    const folio::DecodedKey done = folio::DecodeKey(rest, true, options);
    Check(done.length >= 1, "no byte taken from complete input");
    Check(done.length <= rest.size(), "more bytes taken than given");
    Check(done.key == folio::kKeyNone || KnownKey(done.key), "DecodeKey gave a key outside the known range");
    const folio::DecodedKey open = folio::DecodeKey(rest, false, options);
    Check(open.length <= rest.size(), "more bytes taken than given before the timeout");
    Check(open.length == 0 || (open.length == done.length && open.key == done.key),
          "a key decided before the timeout decided otherwise after it");
    if (done.key != folio::kKeyNone) decoded.push_back(done.key);
    rest.remove_prefix(done.length);
  }

  folio::KeyDecoder whole(options);
  std::vector<int> whole_keys;
  whole.Feed(input);
  Drain(whole, false, &whole_keys);
  Drain(whole, true, &whole_keys);
  Check(!whole.Waiting(), "bytes left waiting after the timeout");

  folio::KeyDecoder bytewise(options);
  std::vector<int> bytewise_keys;
  for (char c : input) {
    bytewise.Feed(std::string_view(&c, 1));
    Drain(bytewise, false, &bytewise_keys);
  }
  Drain(bytewise, true, &bytewise_keys);
  Check(!bytewise.Waiting(), "bytes left waiting after the timeout, fed a byte at a time");

  Check(whole_keys == decoded, "KeyDecoder and DecodeKey give other keys");
  Check(bytewise_keys == whole_keys, "a byte at a time gives other keys than in one piece");
  return 0;
}
