/*
 * Keeps the session's state behind one mutex and plays the part of the system for tests. A
 * scripted error makes the next matching call fail once and leaves the state as it was. Signals
 * are handed to the main thread, whichever thread made the change.
 */
#include "AudioSession.h"

#include "Dispatch.h"
#include "Permissions.h"

AudioSession& AudioSession::shared() {
    // Never deleted, so code that still runs while the process exits can use it.
    static AudioSession* instance = new AudioSession;
    return *instance;
}

QString AudioSession::setCategory(Category category, int options) {
    {
        // The inner block releases the mutex before the signal is dispatched, so no listener runs
        // under this lock.
        std::lock_guard lock(m_mutex);
        if (!m_categoryError.isEmpty()) {
            return std::exchange(m_categoryError, QString());
        }
        m_category = category;
        m_options = options;
    }
    // Sent after each successful call, even when the category is the same as before; a scripted
    // failure returns earlier and sends nothing.
    dispatch::onMain([this, category] { emit categoryChanged(category); });
    return {};
}

AudioSession::Category AudioSession::category() const {
    std::lock_guard lock(m_mutex);
    return m_category;
}

int AudioSession::categoryOptions() const {
    std::lock_guard lock(m_mutex);
    return m_options;
}

QString AudioSession::setActive(bool active, bool notifyOthersOnDeactivation) {
    Q_UNUSED(notifyOthersOnDeactivation)
    std::lock_guard lock(m_mutex);
    // Applies to deactivation too: the error is used up by whichever setActive call comes next.
    if (!m_activationError.isEmpty()) {
        return std::exchange(m_activationError, QString());
    }
    m_active = active;
    return {};
}

bool AudioSession::isActive() const {
    std::lock_guard lock(m_mutex);
    return m_active;
}

bool AudioSession::isOtherAudioPlaying() const {
    std::lock_guard lock(m_mutex);
    return m_otherAudioPlaying;
}

// Callers must be ready for the response to run before this returns, which happens whenever the
// permission is already decided.
void AudioSession::requestRecordPermission(const std::function<void(bool granted)>& response) {
    switch (Permissions::shared().status(PermissionKind::Microphone)) {
    case AuthorizationStatus::Authorized:
        response(true);
        return;
    case AuthorizationStatus::Denied:
    case AuthorizationStatus::Restricted:
        response(false);
        return;
    case AuthorizationStatus::NotDetermined:
        Permissions::shared().request(PermissionKind::Microphone, response);
        return;
    }
}

void AudioSession::setOtherAudioPlaying(bool playing) {
    std::lock_guard lock(m_mutex);
    m_otherAudioPlaying = playing;
}

void AudioSession::failNextCategory(const QString& error) {
    std::lock_guard lock(m_mutex);
    m_categoryError = error;
}

void AudioSession::failNextActivation(const QString& error) {
    std::lock_guard lock(m_mutex);
    m_activationError = error;
}

// Only the signal is sent; m_active keeps its value, so listeners must act on the interruption
// themselves.
void AudioSession::interrupt(bool began) {
    dispatch::onMain([this, began] { emit interruption(began); });
}

void AudioSession::reset() {
    // Scripted errors not yet used are dropped as well, so they cannot leak into the next test. No
    // categoryChanged is sent.
    std::lock_guard lock(m_mutex);
    m_category = Category::SoloAmbient;
    m_options = NoOptions;
    m_active = false;
    m_otherAudioPlaying = false;
    m_categoryError.clear();
    m_activationError.clear();
}
