#pragma once

#include "RichAttributedString.h"

#include <QTextDocument>

#include <memory>

// An attributed text as a shaped Qt document: one block per paragraph, one character format per
// run, and inline boxes of exact width, ascent and descent for attachments (U+FFFC). Frames lay
// out the document's blocks with layouts of their own, so one document serves any number of frames.
class RichTextDocument {
public:
    explicit RichTextDocument(RichAttributedString text);
    ~RichTextDocument();
    RichTextDocument(const RichTextDocument&) = delete;
    RichTextDocument& operator=(const RichTextDocument&) = delete;

    [[nodiscard]] const RichAttributedString& text() const { return m_text; }
    [[nodiscard]] const QTextDocument& document() const { return *m_document; }
    // The paragraph rules at a position (the defaults where none are set).
    [[nodiscard]] ParagraphStyle paragraphStyleAt(qsizetype index) const;
    // The font a run of text is shaped with.
    [[nodiscard]] QFont fontAt(qsizetype index) const;
    // Gives the Qt document to the thread that lays it out from now on.
    void moveToThread(QThread* thread);

private:
    RichAttributedString m_text;
    std::unique_ptr<QTextDocument> m_document;
};
