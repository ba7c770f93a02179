#include "FileChooserFormats.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>

QVariant FileChooserFormats::data(const QModelIndex& index, int role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files || role != Qt::DisplayRole ||
        (index.column() != kSizeColumn && index.column() != kDateColumn)) {
        return QIdentityProxyModel::data(index, role);
    }
    const QModelIndex source = mapToSource(index);
    if (index.column() == kDateColumn) {
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    }
    // A folder has no size of its own, as the model has it.
    return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
}

void FileChooserFormats::install(QFileDialog* chooser) {
    // The widgets exist only where Qt draws the chooser itself.
    if (chooser && chooser->findChild<QAbstractItemView*>()) {
        chooser->setProxyModel(new FileChooserFormats(chooser));
    }
}
