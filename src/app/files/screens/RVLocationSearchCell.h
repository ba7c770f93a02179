#pragma once

#include "MapTypes.h"
#include "UITableViewCell.h"

#include <QLabel>

// One place of the location picker: its name, its address and the tick of the chosen place.
class RVLocationSearchCell : public UITableViewCell {
    Q_OBJECT
public:
    explicit RVLocationSearchCell(const QString& reuseIdentifier, QWidget* parent = nullptr);

    void configList(const MapPoiInfo& place, bool isSelected);
    // A search result: the first occurrence of the search text in the name and in the address
    // is coloured.
    void configList(const MapPoiInfo& place, const QString& searchKey, bool isSelected);
    [[nodiscard]] double fittingHeight(double width) override;

    [[nodiscard]] QLabel* nameLabel() const { return m_nameLabel; }
    [[nodiscard]] QLabel* subNameLabel() const { return m_subNameLabel; }
    [[nodiscard]] UIImageView* statusView() const { return m_statusView; }
    // The label text with the first occurrence of key coloured (rich text, escaped).
    [[nodiscard]] static QString highlighted(const QString& text, const QString& key);

    inline static const QString kReuseIdentifier = QStringLiteral("RVLocationSearchCell");

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The tick, and the name and selected state a reader hears of it.
    void showTicked(const MapPoiInfo& place, bool ticked);
    QLabel* m_nameLabel = nullptr;
    QLabel* m_subNameLabel = nullptr;
    UIImageView* m_statusView = nullptr;
    int m_rightInset = 60;
};
