#pragma once

#include <QWidget>

class QLabel;

// The about page's head: the logo, the app's name and "版本" with its short version.
class RVAboutHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit RVAboutHeaderView(QWidget* parent = nullptr);

    [[nodiscard]] QLabel* versionLabel() const { return m_versionLabel; }
    // 43 + logo 60 + 33 + name + 3 + version + 44.
    [[nodiscard]] static int preferredHeight();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupViews();

    QWidget* m_logoView = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QWidget* m_lineView = nullptr;
};
