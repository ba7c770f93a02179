#pragma once

#include "WQOtherBaseMessageCell.h"

#include <QDateTime>

class QLabel;
class UIImageView;

// The time separator between messages far apart: the time in a small centred pill.
class WQOtherMessageOfTimeCell : public WQOtherBaseMessageCell {
    Q_OBJECT
public:
    explicit WQOtherMessageOfTimeCell(
        UITableViewCellStyle style = UITableViewCellStyle::Default,
        const QString& reuseIdentifier = QStringLiteral("WQOtherMessageOfTimeCell"),
        QWidget* parent = nullptr);

    void configOtherMessage(const Message& message, qint64 chatType, bool isEditing,
                            bool isChatSkinEnable) override;

    // "今天 09:05" for a time of now's day, else "12-31 18:30" (never the year). Weeks start on
    // Monday; only the day matters.
    [[nodiscard]] static QString timeText(const QDateTime& date, const QDateTime& now);

    [[nodiscard]] UIImageView* timeBackgroundView() const { return m_timeBackgroundView; }
    [[nodiscard]] QLabel* timeLabel() const { return m_timeLabel; }

    static constexpr int kMaxPillWidth = 150;

private:
    UIImageView* m_timeBackgroundView = nullptr;
    QLabel* m_timeLabel = nullptr;
};
