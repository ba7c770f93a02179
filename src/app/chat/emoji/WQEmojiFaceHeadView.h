/*
 * Keeps the title both as a string and in a child label; setTitleS updates the two together, so
 * titleS() answers without asking the label.
 */
#pragma once

#include "UICollectionReusableView.h"

class QLabel;

// The face page's section title, 26 high.
class WQEmojiFaceHeadView : public UICollectionReusableView {
    Q_OBJECT
public:
    explicit WQEmojiFaceHeadView(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    void setTitleS(const QString& title);
    [[nodiscard]] const QString& titleS() const { return m_titleS; }
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_titleS;
    QLabel* m_titleLabel;
};
