#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class MediaPlayback;
class PdfDocumentReader;
class QLabel;
class QPushButton;
class QScrollArea;

// The system's document preview for one local file: pictures, texts in the usual Chinese
// encodings (read, never rewritten), PDF pages, audio and video with a play button, and a card
// with the file's name and size for anything no library here can show (audio and video too
// when the multimedia module is missing).
class FilePreviewView : public QWidget {
    Q_OBJECT
public:
    enum class Kind { None, Image, Text, Pdf, Audio, Video, Card };

    explicit FilePreviewView(QWidget* parent = nullptr);
    ~FilePreviewView() override;

    void setFilePath(const QString& path);
    [[nodiscard]] const QString& filePath() const { return m_path; }
    [[nodiscard]] Kind kind() const { return m_kind; }
    // What the text preview shows, and the encoding it was read in.
    [[nodiscard]] QString text() const;
    [[nodiscard]] const QString& textEncoding() const { return m_encoding; }
    [[nodiscard]] int pageCount() const { return m_pageCount; }
    [[nodiscard]] QPushButton* playButton() const { return m_playButton; }
    [[nodiscard]] MediaPlayback* player() const { return m_player.get(); }
    // Which kind a file gets, from its extension (and, for pictures, its content).
    [[nodiscard]] static Kind kindOfFile(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void clear();
    void showImage();
    void showText();
    void showPdf();
    void renderPdfPages();
    void showMedia(bool video);
    void showCard(const QString& reason);
    void togglePlay();

    QString m_path;
    Kind m_kind = Kind::None;
    QString m_encoding;
    int m_pageCount = 0;
    QPointer<QWidget> m_content;
    std::unique_ptr<PdfDocumentReader> m_pdf; // open while its pages show
    int m_pdfPageWidth = 0;                   // the width they were drawn at
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_playButton = nullptr;
    std::unique_ptr<MediaPlayback> m_player;
};
