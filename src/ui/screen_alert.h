// The run-time error alert drawn on the console.
#pragma once

#include "core/alert.h"
#include "ui/console.h"

namespace folio {

// A box in the middle of the screen with the alert's two lines (a line wider
// than the box goes on over the next rows) and the choices Quit, Retry and
// Default. Left and Right move the highlight and Enter takes it; Q, R or D
// (either case) takes its choice at once; other keys do nothing. The screen,
// the cursor and its visibility are put back before the choice is returned.
class ScreenAlert : public ErrorAlert {
 public:
  explicit ScreenAlert(Console& console) : console_(console) {}
  AlertChoice Ask(const AlertInfo& info) override;

 private:
  Console& console_;
};

}  // namespace folio
