#pragma once

#include "WQBaseMessageCell.h"

class QLabel;
class UIImageView;

// The row of a location: a 227-point card with the place name and the address at the top and,
// at the bottom, a static map picture of the spot with a pin in its centre. The picture is
// cached by the image loader; a cached one shows during the configure itself.
class WQMessageOfMapCell : public WQBaseMessageCell {
    Q_OBJECT
public:
    explicit WQMessageOfMapCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                const QString& reuseIdentifier = QStringLiteral("WQMessageOfMapCell"),
                                QWidget* parent = nullptr);

    void configChateMessageCell(const Message& message, const IndexPath& msgIndexPath, qint64 chatType,
                                bool isEditing) override;

    [[nodiscard]] QLabel* locationLabel() const { return m_locationLabel; }
    [[nodiscard]] QLabel* locationDetailLabel() const { return m_locationDetailLabel; }
    [[nodiscard]] UIImageView* contentImageView() const { return m_contentImageView; }
    [[nodiscard]] UIImageView* contentCenterView() const { return m_contentCenterView; }

    static constexpr int kBubbleWidth = 227;
    static constexpr int kMapHeight = 80;
    inline static const QString kPlaceholderImage = QStringLiteral("icon_message_cell_map");

private:
    void layoutForSide();
    void loadMapPicture();

    QLabel* m_locationLabel = nullptr;
    QLabel* m_locationDetailLabel = nullptr;
    UIImageView* m_contentImageView = nullptr;
    UIImageView* m_contentCenterView = nullptr;
};
