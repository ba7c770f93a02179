#pragma once

class YFScanner;

// What a scanner tells its owner about its set-up, its state and the scene. Every operation is
// optional. Most arrive on the main thread; scannerWillStartSetup and a refusal found at
// creation come on the creating thread, scannerDidAddMetadataOutputSucceed on the session queue.
class YFScannerDelegate {
public:
    virtual ~YFScannerDelegate() = default;
    virtual void scannerWillStartSetup(YFScanner* scanner) { (void)scanner; }
    virtual void scannerDidAddDeviceInputSucceed(YFScanner* scanner) { (void)scanner; }
    virtual void scannerDidAddMetadataOutputSucceed(YFScanner* scanner) { (void)scanner; }
    virtual void scannerDidSessionStatusChanged(YFScanner* scanner) { (void)scanner; }
    virtual void scannerDidCaptureBrightnessSensitive(YFScanner* scanner, double brightness) {
        (void)scanner;
        (void)brightness;
    }
};
