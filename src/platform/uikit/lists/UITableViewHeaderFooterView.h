#pragma once

#include <QWidget>

class QLabel;

// A reusable section header or footer with a title label and a content view.
class UITableViewHeaderFooterView : public QWidget {
    Q_OBJECT
public:
    explicit UITableViewHeaderFooterView(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    [[nodiscard]] const QString& reuseIdentifier() const { return m_reuseIdentifier; }
    [[nodiscard]] QWidget* contentView() const { return m_contentView; }
    QLabel* textLabel();
    void setBackgroundColor(const QColor& color);
    virtual void prepareForReuse() {}

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_reuseIdentifier;
    QWidget* m_contentView;
    QLabel* m_textLabel = nullptr;
};
