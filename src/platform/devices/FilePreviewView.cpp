#include "FilePreviewView.h"

#include "ImageAssets.h"
#include "MultimediaBackend.h"
#include "MultimediaModule.h"
#include "PdfModule.h"
#include "PdfReaders.h"
#include "TextFileDecoder.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QSet<QString> kTextExtensions{QStringLiteral("txt"), QStringLiteral("log"),  QStringLiteral("csv"),
                                    QStringLiteral("xml"), QStringLiteral("json"), QStringLiteral("md"),
                                    QStringLiteral("ini")};
const QSet<QString> kAudioExtensions{QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("amr"),
                                     QStringLiteral("aac"), QStringLiteral("m4a")};
const QSet<QString> kVideoExtensions{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("avi"),
                                     QStringLiteral("mkv"), QStringLiteral("3gp"), QStringLiteral("wmv"),
                                     QStringLiteral("flv")};
// A long document is shown by its first pages; the rest is for an app that edits it.
constexpr int kMaxPdfPages = 30;
constexpr int kPageGap = 8;

} // namespace

FilePreviewView::FilePreviewView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

FilePreviewView::~FilePreviewView() = default;

FilePreviewView::Kind FilePreviewView::kindOfFile(const QString& path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    if (kTextExtensions.contains(extension)) {
        return Kind::Text;
    }
    if (extension == QLatin1String("pdf")) {
        return Kind::Pdf;
    }
    if (kAudioExtensions.contains(extension)) {
        return Kind::Audio;
    }
    if (kVideoExtensions.contains(extension)) {
        return Kind::Video;
    }
    QImageReader reader(path);
    if (reader.canRead()) {
        return Kind::Image;
    }
    return Kind::Card;
}

void FilePreviewView::setFilePath(const QString& path) {
    clear();
    m_path = path;
    if (!QFileInfo(path).isFile()) {
        showCard(QStringLiteral("文件不存在"));
        return;
    }
    switch (kindOfFile(path)) {
    case Kind::Image:
        showImage();
        break;
    case Kind::Text:
        showText();
        break;
    case Kind::Pdf:
        showPdf();
        break;
    case Kind::Audio:
        showMedia(false);
        break;
    case Kind::Video:
        showMedia(true);
        break;
    default:
        showCard(QStringLiteral("此文件暂时无法预览，可用其他应用打开"));
        break;
    }
}

void FilePreviewView::clear() {
    m_player.reset();
    delete m_content;
    m_playButton = nullptr;
    m_scroll = nullptr;
    m_kind = Kind::None;
    m_encoding.clear();
    m_pageCount = 0;
    m_pdf.reset();
    m_pdfPageWidth = 0;
}

QString FilePreviewView::text() const {
    if (m_kind != Kind::Text || !m_content) {
        return {};
    }
    const auto* editor = m_content->findChild<QPlainTextEdit*>();
    return editor ? editor->toPlainText() : QString();
}

void FilePreviewView::showImage() {
    QImageReader reader(m_path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        showCard(QStringLiteral("图片已损坏"));
        return;
    }
    m_kind = Kind::Image;
    auto* label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(QPixmap::fromImage(image));
    label->setProperty("sourceImage", image);
    label->setAccessibleName(QFileInfo(m_path).fileName());
    m_content = label;
    m_content->show();
    resizeEvent(nullptr);
}

void FilePreviewView::showText() {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        showCard(QStringLiteral("文件无法读取"));
        return;
    }
    const auto decoded = TextFileDecoder::decode(file.readAll());
    if (!decoded) {
        showCard(QStringLiteral("无法识别此文本的编码"));
        return;
    }
    m_kind = Kind::Text;
    m_encoding = decoded->encoding;
    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* editor = new QPlainTextEdit(holder);
    editor->setReadOnly(true);
    editor->setFrameShape(QFrame::NoFrame);
    editor->setPlainText(decoded->text);
    editor->setAccessibleName(QFileInfo(m_path).fileName());
    layout->addWidget(editor);
    m_content = holder;
    m_content->show();
    resizeEvent(nullptr);
}

void FilePreviewView::showPdf() {
    // Without the PDF module a document shows as one that does not load.
    PdfReaders* readers = PdfModule::readers();
    std::unique_ptr<PdfDocumentReader> document = readers ? readers->open(m_path) : nullptr;
    if (!document || document->pageCount() == 0) {
        showCard(QStringLiteral("PDF 文件已损坏"));
        return;
    }
    m_kind = Kind::Pdf;
    m_pageCount = document->pageCount();
    m_pdf = std::move(document);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* pages = new QWidget();
    auto* layout = new QVBoxLayout(pages);
    layout->setSpacing(kPageGap);
    layout->setContentsMargins(kPageGap, kPageGap, kPageGap, kPageGap);
    for (int i = 0; i < std::min(m_pageCount, kMaxPdfPages); ++i) {
        auto* page = new QLabel(pages);
        page->setAccessibleName(QStringLiteral("第%1页").arg(i + 1));
        layout->addWidget(page, 0, Qt::AlignHCenter);
    }
    layout->addStretch();
    scroll->setWidget(pages);
    m_content = scroll;
    m_scroll = scroll;
    m_content->show();
    resizeEvent(nullptr);
}

// The pages at the view's width, drawn again when it changes: a screen often gives the view its
// width after the file, and pages drawn before then stayed at the narrowest size.
void FilePreviewView::renderPdfPages() {
    // Beside the scroll bar a document of several pages shows, so that none scrolls sideways.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int pageWidth = std::max(100, width() > 0 ? width() - 2 * kPageGap - scrollBar : 359);
    if (!m_pdf || !m_scroll || !m_scroll->widget() || pageWidth == m_pdfPageWidth) {
        return;
    }
    m_pdfPageWidth = pageWidth;
    const QList<QLabel*> pages = m_scroll->widget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < pages.size(); ++i) {
        const QSizeF points = m_pdf->pagePointSize(i);
        const int pageHeight =
            points.width() > 0 ? int(pageWidth * points.height() / points.width()) : pageWidth;
        const QImage image = m_pdf->render(i, QSize(pageWidth * 2, pageHeight * 2));
        pages.at(i)->setPixmap(QPixmap::fromImage(image).scaled(pageWidth, pageHeight, Qt::IgnoreAspectRatio,
                                                                Qt::SmoothTransformation));
    }
}

void FilePreviewView::showMedia(bool video) {
    MultimediaBackend* backend = MultimediaModule::backend();
    if (!backend) {
        showCard(QStringLiteral("此文件暂时无法预览，可用其他应用打开"));
        return;
    }
    m_kind = video ? Kind::Video : Kind::Audio;
    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    m_player = backend->makePlayback(true);
    if (video) {
        layout->addWidget(m_player->createVideoWidget(holder), 1);
    } else {
        auto* icon = new QLabel(holder);
        icon->setPixmap(ImageAssets::pixmap(QStringLiteral("file_type_music")));
        icon->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon, 1);
    }
    auto* name = new QLabel(QFileInfo(m_path).fileName(), holder);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    m_playButton = new QPushButton(QStringLiteral("播放"), holder);
    m_playButton->setAccessibleName(QStringLiteral("播放"));
    connect(m_playButton, &QPushButton::clicked, this, &FilePreviewView::togglePlay);
    m_player->setPlayingHandler([this](bool playing) {
        const QString title = playing ? QStringLiteral("暂停") : QStringLiteral("播放");
        m_playButton->setText(title);
        m_playButton->setAccessibleName(title);
    });
    layout->addWidget(m_playButton, 0, Qt::AlignHCenter);
    m_player->setSource(QUrl::fromLocalFile(m_path));
    m_content = holder;
    m_content->show();
    resizeEvent(nullptr);
}

void FilePreviewView::togglePlay() {
    if (!m_player) {
        return;
    }
    if (m_player->isPlaying()) {
        m_player->pause();
    } else {
        m_player->play();
    }
}

void FilePreviewView::showCard(const QString& reason) {
    m_kind = Kind::Card;
    auto* card = new QWidget(this);
    auto* layout = new QVBoxLayout(card);
    layout->addStretch();
    auto* icon = new QLabel(card);
    icon->setPixmap(ImageAssets::pixmap(QStringLiteral("file_type_unknow")));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    const QFileInfo info(m_path);
    auto* name = new QLabel(info.fileName(), card);
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    layout->addWidget(name);
    if (info.isFile()) {
        auto* size = new QLabel(QLocale::system().formattedDataSize(info.size()), card);
        size->setAlignment(Qt::AlignCenter);
        layout->addWidget(size);
    }
    auto* note = new QLabel(reason, card);
    note->setObjectName(QStringLiteral("reason"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    QPalette grey = note->palette();
    grey.setColor(QPalette::WindowText, QColor(0x8C, 0x8C, 0x8C));
    note->setPalette(grey);
    layout->addWidget(note);
    layout->addStretch();
    m_content = card;
    m_content->show();
    resizeEvent(nullptr);
}

void FilePreviewView::resizeEvent(QResizeEvent*) {
    if (!m_content) {
        return;
    }
    m_content->setGeometry(rect());
    if (m_kind == Kind::Pdf) {
        renderPdfPages();
    }
    if (m_kind == Kind::Image) {
        auto* label = static_cast<QLabel*>(m_content.data());
        const QImage image = label->property("sourceImage").value<QImage>();
        if (!image.isNull() && width() > 0 && height() > 0) {
            const QSize fitted = image.size().boundedTo(size()) == image.size()
                                     ? image.size()
                                     : image.size().scaled(size(), Qt::KeepAspectRatio);
            label->setPixmap(
                QPixmap::fromImage(image).scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    }
}
