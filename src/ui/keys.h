// Key codes of the keyboard: bytes 1..255 as themselves (Enter 13, Esc 27,
// Backspace 8, Tab 9, Ctrl-letters 1..26), other keys from 256 on.
#pragma once

namespace folio {

enum Key : int {
  kKeyNone = 0,
  kKeyCtrlT = 20,
  kKeyCtrlU = 21,
  kKeyCtrlW = 23,
  kKeyCtrlY = 25,
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyEnter = 13,
  kKeyEsc = 27,
  kKeyUp = 256,
  kKeyDown,
  kKeyLeft,
  kKeyRight,
  kKeyHome,
  kKeyEnd,
  kKeyPgUp,
  kKeyPgDn,
  kKeyIns,
  kKeyDel,
  kKeyShiftTab,
  kKeyCtrlLeft,
  kKeyCtrlRight,
  kKeyCtrlHome,
  kKeyCtrlEnd,
  kKeyCtrlBackspace,
  kKeyResize,  // the terminal changed size (never returned by Console::WaitKey)
};

}  // namespace folio
