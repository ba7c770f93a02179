#pragma once

#include <QWidget>

class QLabel;

// The rights notice at the bottom of the about page, for the year of the device clock.
class RVAboutFooterView : public QWidget {
    Q_OBJECT
public:
    explicit RVAboutFooterView(QWidget* parent = nullptr);

    [[nodiscard]] QLabel* noticeLabel() const { return m_noticeLabel; }
    [[nodiscard]] static QString noticeForYear(int year);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_noticeLabel = nullptr;
};
