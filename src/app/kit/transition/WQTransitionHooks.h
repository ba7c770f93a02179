#pragma once

// Installs, once, the app-wide transition behaviour on every controller: a controller that
// starts to leave its parent keeps a snapshot of its navigation controller's view; a push under
// the shared navigation delegate snapshots the covered screen (unless it has one) and holds
// touches until the new screen shows; a presented controller goes full screen unless its flag
// says no. Safe to call more than once.
void installAnimatedTransitionHooks();
