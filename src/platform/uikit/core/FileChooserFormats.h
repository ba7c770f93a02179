#pragma once

#include <QIdentityProxyModel>

class QFileDialog;

// Qt's own file chooser states a file's size and date by the system's locale (the environment's,
// often "C": "17 Dec 2026 21:25:57", "691 bytes"), not by the client's language that its other
// texts speak. Laid between the chooser and its file system model, this states them by the
// default locale ("2026/12/17 21:25", "691 字节"), so its list is read and drawn in one language.
class FileChooserFormats : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

    // Lays the formats into a chooser Qt draws; a desktop's own chooser (its platform theme's or
    // portal's) formats by itself and is left as it is.
    static void install(QFileDialog* chooser);

    // The columns of Qt's file system model that the system's locale formats.
    static constexpr int kSizeColumn = 1;
    static constexpr int kDateColumn = 3;
};
