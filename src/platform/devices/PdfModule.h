#pragma once

class PdfReaders;

// The program's door to the PDF module: opened on the first PDF shown, so Qt Pdf is not loaded
// at start. Any thread.
class PdfModule {
public:
    // The module's calls, or nullptr when it cannot be opened (the loader logs why, once).
    [[nodiscard]] static PdfReaders* readers();
};
