/*
 * Loads the codecs and multimedia modules on a background queue, once however often start() is
 * called; the atomic flag is set after both loads return, so other threads can poll it.
 */
#include "VoiceRecordingWarmUp.h"

#include "Dispatch.h"
#include "MediaCodecsModule.h"
#include "MultimediaModule.h"

#include <atomic>
#include <utility>

namespace {

std::atomic_bool g_done = false;

} // namespace

void VoiceRecordingWarmUp::start() {
    static bool started = false;
    if (std::exchange(started, true)) {
        return;
    }
    dispatch::globalAsync([] {
        loadAway();
        g_done = true;
    });
}

void VoiceRecordingWarmUp::loadAway() {
    (void)MediaCodecsModule::codecs();
    (void)MultimediaModule::backend();
}

bool VoiceRecordingWarmUp::isDone() {
    return g_done;
}
