#pragma once

// True while the touched view hears the synthetic release with which the gesture arena ends a
// touch that a recogniser took: for that view the touch was cancelled, not ended.
[[nodiscard]] bool isCancellingTouchInView();
