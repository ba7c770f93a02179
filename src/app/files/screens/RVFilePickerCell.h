/*
 * Declares the row view of the file picker. The controller obtains it from the table by its reuse
 * identifier and fills it with configCell() before each display.
 */
#pragma once

#include "UITableViewCell.h"

#include <QLabel>
#include <QPointer>

struct RVMessageItem;

// One file of the file picker: its tick, type icon, name, size and date.
class RVFilePickerCell : public UITableViewCell {
    Q_OBJECT
public:
    explicit RVFilePickerCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    // Copies the item's present values; call it again after the item changes.
    void configCell(const RVMessageItem& item);

    [[nodiscard]] UIImageView* statusView() const { return m_statusView; }
    [[nodiscard]] UIImageView* typeView() const { return m_typeView; }
    // Its text can be the shortened name, so don't read the file name back from here.
    [[nodiscard]] QLabel* nameLabel() const { return m_nameLabel; }
    [[nodiscard]] QLabel* sizeLabel() const { return m_sizeLabel; }
    [[nodiscard]] QLabel* dateLabel() const { return m_dateLabel; }

    // The controller registers and dequeues under this same identifier, which is what makes its
    // cast to RVFilePickerCell valid.
    inline static const QString kReuseIdentifier = QStringLiteral("RVFilePickerCell");

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    UIImageView* m_statusView = nullptr;
    UIImageView* m_typeView = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QLabel* m_dateLabel = nullptr;
};
