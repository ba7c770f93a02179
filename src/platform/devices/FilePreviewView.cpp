#include "FilePreviewView.h"

#include "FileSizeText.h"
#include "ImageAssets.h"
#include "MultimediaBackend.h"
#include "MultimediaModule.h"
#include "OfficeDocumentConverter.h"
#include "PdfModule.h"
#include "PdfPagesView.h"
#include "PdfReaders.h"
#include "SoftKeyboard.h"
#include "TextFileDecoder.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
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
} // namespace

FilePreviewView::FilePreviewView(QWidget* parent)
    : QWidget(parent), m_converter(new OfficeDocumentConverter(this)) {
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
    if (OfficeDocumentConverter::handles(path)) {
        return Kind::Converting;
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
        showPdf(path);
        break;
    case Kind::Converting:
        showDocument();
        break;
    case Kind::Audio:
        showMedia(false);
        break;
    case Kind::Video:
        showMedia(true);
        break;
    default:
        showCard(kNoPreviewText);
        break;
    }
}

void FilePreviewView::clear() {
    m_converter->cancel();
    m_conversionPreempted = false;
    m_player.reset();
    delete m_content;
    m_playButton = nullptr;
    m_pdfPages = nullptr;
    m_kind = Kind::None;
    m_encoding.clear();
    m_pageCount = 0;
}

QString FilePreviewView::cardText() const {
    if (m_kind != Kind::Card || !m_content) {
        return {};
    }
    QStringList lines;
    for (const char* name : {"reason", "hint"}) {
        if (const auto* label = m_content->findChild<QLabel*>(QLatin1String(name))) {
            lines.append(label->text());
        }
    }
    return lines.join(QLatin1Char('\n'));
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

void FilePreviewView::showPdf(const QString& pdfPath) {
    // Without the PDF module a document shows as one that does not load.
    PdfReaders* readers = PdfModule::readers();
    std::unique_ptr<PdfDocumentReader> document = readers ? readers->open(pdfPath) : nullptr;
    if (!document || document->pageCount() == 0) {
        showCard(QStringLiteral("PDF 文件已损坏"));
        return;
    }
    m_kind = Kind::Pdf;
    m_pageCount = document->pageCount();
    m_pdfPages = new PdfPagesView(std::move(document), this);
    m_pdfPages->setAccessibleName(QFileInfo(m_path).fileName());
    m_pagesFocused = false;
    m_content = m_pdfPages;
    m_content->show();
    resizeEvent(nullptr);
    focusPagesOnce();
}

void FilePreviewView::focusPagesOnce() {
    // Focus set before the view is in its window would not follow it there.
    if (!m_pdfPages || m_pagesFocused || !isVisible() ||
        SoftKeyboard::isTextInput(QApplication::focusWidget())) {
        return;
    }
    m_pagesFocused = true;
    m_pdfPages->setFocus(Qt::OtherFocusReason);
}

void FilePreviewView::showDocument() {
    // The file is read on the converter's worker; a document converted before shows as soon as
    // its hash is known, with or without the suite.
    showConverting();
    startConversion();
}

void FilePreviewView::startConversion() {
    m_conversionPreempted = false;
    m_converter->convert(
        m_path, [this](const OfficeDocumentConverter::Result& result) { documentConverted(result); });
}

void FilePreviewView::documentConverted(const OfficeDocumentConverter::Result& result) {
    if (m_kind != Kind::Converting) {
        return;
    }
    using Outcome = OfficeDocumentConverter::Outcome;
    if (result.outcome == Outcome::Cancelled) {
        // Another preview has the converter now; this one starts again when it shows.
        m_conversionPreempted = true;
        return;
    }
    clear();
    switch (result.outcome) {
    case Outcome::Converted:
        showPdf(result.pdfPath);
        break;
    case Outcome::NotInstalled:
        showCard(kNoPreviewText, kNoOfficeSuiteText);
        break;
    case Outcome::TimedOut:
        showCard(kTimedOutText);
        break;
    case Outcome::OutOfMemory:
        showCard(kOutOfMemoryText);
        break;
    case Outcome::TooLarge:
        showCard(kTooLargeText.arg(fileSizeText(m_converter->maxDocumentSize())));
        break;
    case Outcome::NotItsKind:
        showCard(kNotItsKindText.arg(QFileInfo(m_path).suffix().toUpper()));
        break;
    default:
        showCard(kDocumentFailedText);
        break;
    }
}

void FilePreviewView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_conversionPreempted && m_kind == Kind::Converting) {
        startConversion();
    }
    focusPagesOnce();
}

void FilePreviewView::showConverting() {
    m_kind = Kind::Converting;
    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    layout->addStretch();
    auto* icon = new QLabel(holder);
    icon->setPixmap(ImageAssets::pixmap(QStringLiteral("file_type_unknow")));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* name = new QLabel(QFileInfo(m_path).fileName(), holder);
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    layout->addWidget(name);
    auto* busy = new QProgressBar(holder);
    busy->setRange(0, 0); // moving, with no end known
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    busy->setAccessibleName(kConvertingText);
    layout->addWidget(busy, 0, Qt::AlignHCenter);
    auto* note = new QLabel(kConvertingText, holder);
    note->setObjectName(QStringLiteral("reason"));
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);
    layout->addStretch();
    m_content = holder;
    m_content->show();
    resizeEvent(nullptr);
}

void FilePreviewView::showMedia(bool video) {
    MultimediaBackend* backend = MultimediaModule::backend();
    if (!backend) {
        showCard(kNoPreviewText);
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

void FilePreviewView::showCard(const QString& reason, const QString& hint) {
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
        auto* size = new QLabel(fileSizeText(info.size()), card);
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
    if (!hint.isEmpty()) {
        auto* line = new QLabel(hint, card);
        line->setObjectName(QStringLiteral("hint"));
        line->setAlignment(Qt::AlignCenter);
        line->setWordWrap(true);
        line->setPalette(grey);
        layout->addWidget(line);
    }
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
