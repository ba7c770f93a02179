#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <mutex>

// The process's shared audio session: the category that says how this app's sound mixes with
// others and where it goes, its activation, the microphone permission answer, interruptions and
// whether another app is playing. A desktop has no such arbiter, so this one keeps the state and
// lets tests script what the system would do (errors, interruptions, other audio).
class AudioSession : public QObject {
    Q_OBJECT
public:
    enum class Category { SoloAmbient, Ambient, Playback, PlayAndRecord };
    Q_ENUM(Category)
    enum CategoryOption { NoOptions = 0, DuckOthers = 1 };

    static AudioSession& shared();

    // Sets the category; returns the scripted error text (empty on success). Any thread.
    QString setCategory(Category category, int options = NoOptions);
    [[nodiscard]] Category category() const;
    [[nodiscard]] int categoryOptions() const;

    // Activates or deactivates; returns the scripted error text (empty on success). Any thread.
    QString setActive(bool active, bool notifyOthersOnDeactivation = false);
    [[nodiscard]] bool isActive() const;

    [[nodiscard]] bool isOtherAudioPlaying() const;

    // Asks for the microphone. Like the system, an answer already known is given inside this
    // call; an unanswered prompt answers later, on the main thread. A machine without an audio
    // input is no refusal: opening the recorder says that there is none.
    void requestRecordPermission(const std::function<void(bool granted)>& response);

    // Test and demo controls.
    void setOtherAudioPlaying(bool playing);
    void failNextCategory(const QString& error);
    void failNextActivation(const QString& error);
    // Posts an interruption (an incoming call begins or ends), on the main thread.
    void interrupt(bool began);
    void reset();

signals:
    void interruption(bool began);
    void categoryChanged(AudioSession::Category category);

private:
    AudioSession() = default;

    mutable std::recursive_mutex m_mutex; // guards every member below
    Category m_category = Category::SoloAmbient;
    int m_options = NoOptions;
    bool m_active = false;
    bool m_otherAudioPlaying = false;
    QString m_categoryError;
    QString m_activationError;
};
