#pragma once

#include <QUrl>

// The voice screens that are made by their class names, and where the speech service answers.
class RVVoiceScreens {
public:
    // Idempotent; main thread, at start-up.
    static void registerScreens();
    static void configureServer(const QUrl& baseUrl);
};
