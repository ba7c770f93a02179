#pragma once

// The files and location screens that the composer and the bubbles open by their class names.
class RVFilesScreens {
public:
    // Idempotent; main thread, at start-up.
    static void registerScreens();
};
