/*
 * Leaves screen registration to the playback and recorder controllers themselves, and passes the
 * server address straight to SpeechUtility.
 */
#include "RVVoiceScreens.h"

#include "RVAudioPlayController.h"
#include "RVVoiceRecorderController.h"
#include "SpeechRecognizer.h"

void RVVoiceScreens::registerScreens() {
    RVAudioPlayController::registerScreen();
    RVVoiceRecorderController::registerScreen();
}

void RVVoiceScreens::configureServer(const QUrl& baseUrl) {
    SpeechUtility::setServiceUrl(baseUrl);
}
