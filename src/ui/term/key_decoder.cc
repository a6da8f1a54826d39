#include "ui/term/key_decoder.h"

#include <array>
#include <vector>

#include "ui/console.h"

namespace folio {

namespace {

constexpr unsigned char kEsc = 27;
// The longest escape sequence taken; a longer one is dropped as garbage.
constexpr std::size_t kMaxSequence = 32;

// One UTF-8 character at the start of input.
struct Utf8Char {
  enum Status { kOk, kShort, kBad } status = kBad;
  char32_t code = 0;
  std::size_t length = 1;
};

Utf8Char ReadUtf8(std::string_view input) {
  Utf8Char c;
  const unsigned char lead = static_cast<unsigned char>(input[0]);
  std::size_t n;
  char32_t min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, min = 0x80, c.code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, min = 0x800, c.code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, min = 0x10000, c.code = lead & 0x07;
  } else {
    return c;  // a stray continuation byte or a byte that never leads
  }
  for (std::size_t i = 1; i < n; ++i) {
    if (i >= input.size()) {
      c.status = Utf8Char::kShort;
      return c;
    }
    const unsigned char b = static_cast<unsigned char>(input[i]);
    if ((b & 0xC0) != 0x80) {
      c.length = i;
      return c;
    }
    c.code = (c.code << 6) | (b & 0x3F);
  }
  c.length = n;
  if (c.code < min || c.code > 0x10FFFF || (c.code >= 0xD800 && c.code <= 0xDFFF)) return c;
  c.status = Utf8Char::kOk;
  return c;
}

// Modifier bits of the xterm parameter (value - 1): 1 Shift, 2 Alt, 4 Ctrl,
// 8 Meta; only Shift and Ctrl name keys of ours.
constexpr int kShift = 1, kCtrl = 4;

int WithModifiers(int key, int mods) {
  if (mods & ~(kShift | kCtrl)) return kKeyUnnamed;  // Alt, Meta, Super
  if (mods & kCtrl) {
    switch (key) {
      case kKeyLeft: return kKeyCtrlLeft;
      case kKeyRight: return kKeyCtrlRight;
      case kKeyHome: return kKeyCtrlHome;
      case kKeyEnd: return kKeyCtrlEnd;
      case kKeyBackspace: return kKeyCtrlBackspace;
      default: return kKeyUnnamed;
    }
  }
  if ((mods & kShift) && key == kKeyTab) return kKeyShiftTab;
  return key;
}

// A key named by its character code (CSI u, and xterm's CSI 27 ; m ; code ~).
int CodeKey(long code, int mods, const KeyDecoderOptions& options) {
  switch (code) {
    case 13: return WithModifiers(kKeyEnter, mods & ~kShift);
    case 27: return WithModifiers(kKeyEsc, mods & ~kShift);
    case 9: return WithModifiers(kKeyTab, mods);
    case 8:
    case 127: return WithModifiers(kKeyBackspace, mods & ~kShift);
    default: break;
  }
  if (mods & ~(kShift | kCtrl)) return kKeyUnnamed;
  if (code >= 32 && code <= 126) {
    if (mods & kCtrl) {
      if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z')) return code & 0x1F;
      return kKeyUnnamed;
    }
    if ((mods & kShift) && code >= 'a' && code <= 'z') return code - 'a' + 'A';
    return static_cast<int>(code);
  }
  if (code > 127 && !(mods & kCtrl)) {
    if (!options.utf8 && code <= 255) return static_cast<int>(code);
    if (auto b = Cp437FromUnicode(static_cast<char32_t>(code))) return *b;
  }
  return kKeyNone;
}

// The numbered keys of ESC [ n ~ (VT220, also used by xterm, rxvt and the
// Linux console).
int TildeKey(long n) {
  switch (n) {
    case 1: case 7: return kKeyHome;
    case 2: return kKeyIns;
    case 3: return kKeyDel;
    case 4: case 8: return kKeyEnd;
    case 5: return kKeyPgUp;
    case 6: return kKeyPgDn;
    case 11: case 12: case 13: case 14: case 15:   // F1 to F5
    case 17: case 18: case 19: case 20: case 21:   // F6 to F10
    case 23: case 24: case 25: case 26:            // F11 to F14
    case 28: case 29: case 31: case 32: case 33: case 34:
      return kKeyUnnamed;
    default: return kKeyNone;  // bracketed paste marks and the like
  }
}

// Arrow and edit keys named by a final letter (CSI and SS3 alike).
int LetterKey(unsigned char final) {
  switch (final) {
    case 'A': return kKeyUp;
    case 'B': return kKeyDown;
    case 'C': return kKeyRight;
    case 'D': return kKeyLeft;
    case 'H': return kKeyHome;
    case 'F': return kKeyEnd;
    case 'P': case 'Q': case 'R': case 'S': return kKeyUnnamed;  // F1 to F4
    default: return kKeyNone;
  }
}

// Parameters of a sequence: numbers separated by ";", each up to its first
// ":" (sub-parameters are not used); a missing number is -1.
std::vector<long> Params(std::string_view text) {
  std::vector<long> out;
  long value = -1;
  bool sub = false;
  for (char c : text) {
    if (c == ';') {
      out.push_back(value);
      value = -1;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub) {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 0x10FFFF) value = 0x10FFFF;
    }
  }
  out.push_back(value);
  return out;
}

int ModsOf(const std::vector<long>& p, std::size_t i) {
  return i < p.size() && p[i] > 1 ? static_cast<int>(p[i] - 1) : 0;
}

int CsiKey(std::string_view params, unsigned char final, const KeyDecoderOptions& options) {
  if (!params.empty() && (params[0] == '<' || params[0] == '=' || params[0] == '>' || params[0] == '?')) {
    return kKeyNone;  // mouse and terminal reports
  }
  const std::vector<long> p = Params(params);
  switch (final) {
    case '~':
      if (p[0] == 27 && p.size() >= 3) return CodeKey(p[2], ModsOf(p, 1), options);
      return WithModifiers(TildeKey(p[0]), ModsOf(p, 1));
    case '^':  // rxvt: Ctrl with an edit key
    case '@':  // rxvt: Ctrl and Shift
      return WithModifiers(TildeKey(p[0]), kCtrl);
    case '$':  // rxvt: Shift with an edit key
      return TildeKey(p[0]);
    case 'u':
      return CodeKey(p[0], ModsOf(p, 1), options);
    case 'Z':
      return kKeyShiftTab;
    case 'a': return kKeyUp;  // rxvt: Shift with an arrow
    case 'b': return kKeyDown;
    case 'c': return kKeyRight;
    case 'd': return kKeyLeft;
    default: {
      // The modifier is the second parameter (ESC [ 1 ; 5 D); old xterms sent
      // it as the only one (ESC [ 5 D).
      const int key = LetterKey(final);
      return key == kKeyNone ? kKeyNone : WithModifiers(key, ModsOf(p, p.size() == 1 ? 0 : 1));
    }
  }
}

int Ss3Key(std::string_view params, unsigned char final) {
  const int mods = params.empty() ? 0 : ModsOf(Params(params), 0);
  switch (final) {
    case 'M': return kKeyEnter;  // keypad Enter
    case 'a': case 'b': return kKeyUnnamed;  // rxvt: Ctrl with an arrow up or down
    case 'c': return kKeyCtrlRight;
    case 'd': return kKeyCtrlLeft;
    case 'X': return '=';
    default: break;
  }
  if (final >= 'j' && final <= 'y') return "*+,-./0123456789"[final - 'j'];  // keypad
  const int key = LetterKey(final);
  return key == kKeyNone ? kKeyNone : WithModifiers(key, mods);
}

DecodedKey Escape(std::string_view input, bool complete, const KeyDecoderOptions& options) {
  const DecodedKey lone_esc{kKeyEsc, 1};
  if (input.size() == 1) return complete ? lone_esc : DecodedKey{};
  const unsigned char second = static_cast<unsigned char>(input[1]);
  if (second == kEsc) return lone_esc;
  if (second == '[' || second == 'O') {
    std::size_t i = 2;
    if (second == '[' && i < input.size() && input[i] == '[') {
      // Linux console function keys: ESC [ [ A to ESC [ [ E.
      if (input.size() < 4) return complete ? lone_esc : DecodedKey{};
      const unsigned char f = static_cast<unsigned char>(input[3]);
      return f >= 0x40 && f <= 0x7E ? DecodedKey{kKeyUnnamed, 4} : DecodedKey{kKeyNone, 3};
    }
    const std::size_t params_begin = i;
    while (i < input.size() && i < kMaxSequence) {
      const unsigned char b = static_cast<unsigned char>(input[i]);
      if (b >= 0x30 && b <= 0x3F) {
        ++i;
      } else if (second == '[' && b == '$') {
        return {TildeKey(Params(input.substr(params_begin, i - params_begin))[0]), i + 1};
      } else if (b >= 0x20 && b <= 0x2F) {
        ++i;
      } else if (b >= 0x40 && b <= 0x7E) {
        const std::string_view params = input.substr(params_begin, i - params_begin);
        const int key = second == '[' ? CsiKey(params, b, options) : Ss3Key(params, b);
        return {key, i + 1};
      } else {
        return {kKeyNone, i};  // a broken sequence: drop what came before this byte
      }
    }
    if (i >= kMaxSequence) return {kKeyNone, i};
    return complete ? lone_esc : DecodedKey{};
  }
  // Alt with a key.
  if (second >= 0x80 && options.utf8) {
    const Utf8Char c = ReadUtf8(input.substr(1));
    if (c.status == Utf8Char::kShort) return complete ? lone_esc : DecodedKey{};
    return {c.status == Utf8Char::kOk ? kKeyUnnamed : kKeyNone, 1 + c.length};
  }
  return {kKeyUnnamed, 2};
}

}  // namespace

std::optional<unsigned char> Cp437FromUnicode(char32_t c) {
  static const std::array<std::pair<char32_t, unsigned char>, 128> table = [] {
    std::array<std::pair<char32_t, unsigned char>, 128> t{};
    for (int b = 128; b < 256; ++b) {
      const std::string_view g = Cp437Glyph(static_cast<unsigned char>(b));
      const Utf8Char u = ReadUtf8(g);
      t[b - 128] = {u.code, static_cast<unsigned char>(b)};
    }
    return t;
  }();
  for (const auto& [code, byte] : table) {
    if (code == c) return byte;
  }
  return std::nullopt;
}

DecodedKey DecodeKey(std::string_view input, bool complete, const KeyDecoderOptions& options) {
  if (input.empty()) return {};
  const unsigned char b = static_cast<unsigned char>(input[0]);
  if (b == kEsc) return Escape(input, complete, options);
  if (b == '\r' || b == '\n') return {kKeyEnter, 1};
  if (b == 8 || b == 127) {
    const bool other = (options.erase == 8 || options.erase == 127) && b != options.erase;
    return {other ? kKeyCtrlBackspace : kKeyBackspace, 1};
  }
  if (b == 0) return {kKeyNone, 1};
  if (b < 128 || !options.utf8) return {b, 1};
  const Utf8Char c = ReadUtf8(input);
  if (c.status == Utf8Char::kShort) return complete ? DecodedKey{kKeyNone, 1} : DecodedKey{};
  if (c.status == Utf8Char::kBad) return {kKeyNone, c.length};
  const auto byte = Cp437FromUnicode(c.code);
  return {byte ? static_cast<int>(*byte) : static_cast<int>(kKeyNone), c.length};
}

std::optional<int> KeyDecoder::Next(bool timed_out) {
  while (!pending_.empty()) {
    const DecodedKey d = DecodeKey(pending_, timed_out, options_);
    if (d.length == 0) return std::nullopt;
    pending_.erase(0, d.length);
    if (d.key != kKeyNone) return d.key;
  }
  return std::nullopt;
}

}  // namespace folio
