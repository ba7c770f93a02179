/*
 * Passes both paths as UTF-8 bytes that live until the call returns.
 */
#include "RVAudioConvertHelper.h"

#include "AacToWav.h"

int RVAudioConvertHelper::convertAccToWavWithInputPath(const QString& inputPath, const QString& outputPath) {
    return aac_to_wav(inputPath.toUtf8().constData(), outputPath.toUtf8().constData(), 16000, 1);
}
