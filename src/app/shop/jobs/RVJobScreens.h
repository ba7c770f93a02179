#pragma once

// The jobs screens that the tab bar and routes make by their class names.
class RVJobScreens {
public:
    // Idempotent; main thread, at start-up.
    static void registerScreens();
};
