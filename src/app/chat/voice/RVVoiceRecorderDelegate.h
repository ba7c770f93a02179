#pragma once

#include <QString>

// What a voice recording comes to. Every call is made on the main thread.
class RVVoiceRecorderDelegate {
public:
    virtual ~RVVoiceRecorderDelegate() = default;
    virtual void voiceRecorderStopWithPermissionDenied() = 0;
    virtual void voiceRecorderWillRecord() = 0;
    virtual void voiceRecorderStartFailWithError(const QString& error) = 0;
    virtual void voiceRecorderStartFailWithLastRunning() = 0;
    virtual void voiceRecorderDidVoiceDurationChanged(double seconds) = 0;
    virtual void voiceRecorderPeakPowerForChannel(double level) = 0;
    virtual void voiceRecorderFailWithRecordVoiceShort() = 0;
    virtual void voiceRecorderDidFinishRecordWithPath(const QString& path, int duration) = 0;
    virtual void voiceRecorderDidCancelRecord() = 0;
};
