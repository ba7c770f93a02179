#include "DocumentPickerViewController.h"

#include "DeviceProfile.h"
#include "DocumentProviders.h"
#include "FileSizeText.h"
#include "ImageAssets.h"
#include "UIAccessibility.h"
#include "UIImageView.h"
#include "UITableView.h"
#include "UITableViewCell.h"
#include "UIView.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace {

const QString kCellIdentifier = QStringLiteral("DocumentPickerCell");

QPushButton* barButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, QColor(0x07, 0xC1, 0x60));
    button->setPalette(palette);
    QFont font = button->font();
    font.setPointSizeF(17);
    button->setFont(font);
    return button;
}

} // namespace

DocumentPickerViewController::DocumentPickerViewController(const QStringList& documentTypes,
                                                           DocumentPickerMode mode, QObject* parent)
    : UIViewController(parent), m_documentTypes(documentTypes), m_mode(mode) {}

void DocumentPickerViewController::viewDidLoad() {
    UIView::setBackgroundColor(view(), QColor(0xF2, 0xF2, 0xF7));
    m_bar = new QWidget(view());
    UIView::setBackgroundColor(m_bar, QColor(0xF9, 0xF9, 0xF9));
    m_titleLabel = new QLabel(m_bar);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_titleLabel->font();
    titleFont.setPointSizeF(17);
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    m_cancelButton = barButton(QStringLiteral("取消"), m_bar);
    connect(m_cancelButton, &QPushButton::clicked, this, &DocumentPickerViewController::cancel);
    m_backButton = barButton(QStringLiteral("‹ 返回"), m_bar);
    m_backButton->setAccessibleName(QStringLiteral("返回"));
    connect(m_backButton, &QPushButton::clicked, this, &DocumentPickerViewController::goUp);

    m_tableView = new UITableView(UITableViewStyle::Plain, view());
    m_tableView->setRowHeight(60);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setTableFooterView(new QWidget());
    m_tableView->registerClass(kCellIdentifier, [](const QString& identifier) {
        return new UITableViewCell(UITableViewCellStyle::Subtitle, identifier);
    });
    openFolder(DocumentProviders::root());
    if (onViewDidLoad) {
        onViewDidLoad();
    }
}

void DocumentPickerViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (onViewWillDisappear) {
        onViewWillDisappear();
    }
}

void DocumentPickerViewController::viewDidLayoutSubviews() {
    const int w = view()->width();
    // The bar's colour runs up under the status bar; its title and buttons sit below it.
    const int top = DeviceProfile::current().statusBarHeight;
    m_bar->setGeometry(0, 0, w, top + kBarHeight);
    m_titleLabel->setGeometry(80, top, std::max(1, w - 160), kBarHeight);
    m_backButton->setGeometry(8, top + 8, 80, kBarHeight - 16);
    m_cancelButton->setGeometry(w - 72, top + 8, 64, kBarHeight - 16);
    m_tableView->setGeometry(0, top + kBarHeight, w, std::max(0, view()->height() - top - kBarHeight));
}

void DocumentPickerViewController::openFolder(const QString& folder) {
    m_folder = QDir::cleanPath(folder);
    reload();
}

void DocumentPickerViewController::goUp() {
    const QString root = QDir::cleanPath(DocumentProviders::root());
    if (m_folder == root) {
        return;
    }
    openFolder(QFileInfo(m_folder).path());
}

void DocumentPickerViewController::reload() {
    QDir dir(m_folder);
    m_entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase) +
                dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    const bool atRoot = m_folder == QDir::cleanPath(DocumentProviders::root());
    if (m_titleLabel) {
        m_titleLabel->setText(atRoot ? QStringLiteral("浏览") : QFileInfo(m_folder).fileName());
        m_backButton->setVisible(!atRoot);
    }
    if (m_tableView) {
        m_tableView->reloadData();
    }
}

int DocumentPickerViewController::numberOfRowsInSection(UITableView*, int) {
    return int(m_entries.size());
}

UITableViewCell* DocumentPickerViewController::cellForRowAtIndexPath(UITableView* tableView,
                                                                     const IndexPath& indexPath) {
    UITableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath);
    const QFileInfo info(m_folder + QLatin1Char('/') + m_entries.at(indexPath.row));
    cell->textLabel()->setText(info.fileName());
    if (info.isDir()) {
        cell->detailTextLabel()->setText(QStringLiteral("文件夹"));
        cell->imageView()->setImage(ImageAssets::image(QStringLiteral("icon_file_picker_menu_type_iCloud")));
        cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    } else {
        cell->detailTextLabel()->setText(QStringLiteral("%1 · %2").arg(
            fileSizeText(info.size()), info.lastModified().toString(QStringLiteral("yyyy/MM/dd"))));
        cell->imageView()->setImage(ImageAssets::image(QStringLiteral("file_type_unknow")));
        cell->setAccessoryType(UITableViewCellAccessoryType::None);
    }
    cell->setAccessibleName(info.fileName());
    return cell;
}

void DocumentPickerViewController::didSelectRowAtIndexPath(UITableView* tableView,
                                                           const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= m_entries.size()) {
        return;
    }
    const QFileInfo info(m_folder + QLatin1Char('/') + m_entries.at(indexPath.row));
    if (info.isDir()) {
        openFolder(info.filePath());
    } else {
        pickDocuments({QUrl::fromLocalFile(info.filePath())});
    }
}

void DocumentPickerViewController::pickDocuments(const QList<QUrl>& urls) {
    if (urls.isEmpty()) {
        return;
    }
    const QList<QUrl> picked = m_allowsMultipleSelection ? urls : QList<QUrl>{urls.first()};
    finish([this, picked] {
        if (m_delegate) {
            m_delegate->documentPickerDidPickDocumentsAtURLs(this, picked);
        }
    });
}

void DocumentPickerViewController::cancel() {
    finish([this] {
        if (m_delegate) {
            m_delegate->documentPickerWasCancelled(this);
        }
    });
}

void DocumentPickerViewController::finish(const std::function<void()>& tellDelegate) {
    if (m_finished) {
        return;
    }
    m_finished = true;
    QPointer<DocumentPickerViewController> guard(this);
    if (presentingViewController()) {
        dismissViewController(true, [guard, tellDelegate] {
            if (guard) {
                tellDelegate();
            }
        });
    } else {
        tellDelegate();
    }
}
