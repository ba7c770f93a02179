#include "RVStoppedDownload.h"

#include "RVHttpTypes.h"

QString RVStoppedDownload::textFor(int errorCode, qint64 statedSize) {
    switch (errorCode) {
    case RVNetworkErrorDownloadTooLarge:
        return statedSize > 0 ? kLargerThanStatedText : kTooLargeText;
    case RVNetworkErrorDownloadStalled:
        return kStalledText;
    case RVNetworkErrorDownloadRedirectRefused:
        return kRedirectRefusedText;
    default:
        return {};
    }
}

bool RVStoppedDownload::mayRetry(int errorCode) {
    // A redirect may lead elsewhere tomorrow, and a stall was the way; a size is what it is.
    return errorCode != RVNetworkErrorDownloadTooLarge;
}
