#pragma once

#include "OfficeDocumentConverter.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class MediaPlayback;
class PdfPagesView;
class QPushButton;

// The system's document preview for one local file: pictures, texts in the usual Chinese
// encodings (read, never rewritten), PDF pages of any number, office documents as the PDF that
// the office suite makes of them (with a progress state meanwhile), audio and video with a play
// button, and a card with the file's name and size for anything no library here can show (audio
// and video too when the multimedia module is missing, office documents without the suite).
class FilePreviewView : public QWidget {
    Q_OBJECT
public:
    // Converting: an office document on its way to PDF pages (then Pdf, or Card when it fails).
    enum class Kind { None, Image, Text, Pdf, Converting, Audio, Video, Card };

    inline static const QString kNoPreviewText = QStringLiteral("此文件暂时无法预览，可用其他应用打开");
    inline static const QString kNoOfficeSuiteText = QStringLiteral("安装 LibreOffice 后可在此预览此类文档");
    inline static const QString kConvertingText = QStringLiteral("正在打开文档…");
    inline static const QString kDocumentFailedText = QStringLiteral("此文档无法显示，可用其他应用打开");
    inline static const QString kTimedOutText =
        QStringLiteral("此文档打开时间过长，已停止，可用其他应用打开");
    inline static const QString kOutOfMemoryText =
        QStringLiteral("此文档打开时占用内存过多，已停止，可用其他应用打开");
    // %1: the largest size converted ("100.00M").
    inline static const QString kTooLargeText = QStringLiteral("文件大于 %1，不在此预览，可用其他应用打开");
    // %1: the kind the name says ("DOCX").
    inline static const QString kNotItsKindText =
        QStringLiteral("此文件的内容不是 %1 文档，无法预览，可用其他应用打开");

    explicit FilePreviewView(QWidget* parent = nullptr);
    ~FilePreviewView() override;

    void setFilePath(const QString& path);
    [[nodiscard]] const QString& filePath() const { return m_path; }
    [[nodiscard]] Kind kind() const { return m_kind; }
    // What the text preview shows, and the encoding it was read in.
    [[nodiscard]] QString text() const;
    [[nodiscard]] const QString& textEncoding() const { return m_encoding; }
    [[nodiscard]] int pageCount() const { return m_pageCount; }
    // The PDF's pages (an office document's once converted); null for other kinds.
    [[nodiscard]] PdfPagesView* pdfPages() const { return m_pdfPages; }
    // What turns office documents into PDFs; set it up before the file.
    [[nodiscard]] OfficeDocumentConverter& documentConverter() { return *m_converter; }
    // The card's reason and its second line, when the card shows.
    [[nodiscard]] QString cardText() const;
    [[nodiscard]] QPushButton* playButton() const { return m_playButton; }
    [[nodiscard]] MediaPlayback* player() const { return m_player.get(); }
    // Which kind a file gets, from its extension (and, for pictures, its content).
    [[nodiscard]] static Kind kindOfFile(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A conversion that another preview took the converter from starts again here, and the
    // pages shown before the preview was take the focus.
    void showEvent(QShowEvent* event) override;

private:
    void clear();
    void showImage();
    void showText();
    void showPdf(const QString& pdfPath);
    void showDocument();
    void startConversion();
    void documentConverted(const OfficeDocumentConverter::Result& result);
    void showConverting();
    void showMedia(bool video);
    void showCard(const QString& reason, const QString& hint = {});
    void togglePlay();
    // The pages are what the preview is for: once they show they take the keys (Home, End,
    // Space), unless someone is typing. Once per document.
    void focusPagesOnce();

    QString m_path;
    Kind m_kind = Kind::None;
    QString m_encoding;
    int m_pageCount = 0;
    bool m_conversionPreempted = false;
    QPointer<QWidget> m_content;
    PdfPagesView* m_pdfPages = nullptr;
    bool m_pagesFocused = false;
    OfficeDocumentConverter* m_converter = nullptr; // owned as a child
    QPushButton* m_playButton = nullptr;
    std::unique_ptr<MediaPlayback> m_player;
};
