#pragma once

#include <QColor>
#include <QWidget>

// A view a collection view hands out and takes back for reuse: cells, headers and footers.
class UICollectionReusableView : public QWidget {
    Q_OBJECT
public:
    explicit UICollectionReusableView(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    [[nodiscard]] const QString& reuseIdentifier() const { return m_reuseIdentifier; }
    void setBackgroundColor(const QColor& color);
    [[nodiscard]] QColor backgroundColor() const { return m_backgroundColor; }
    // Called before the view is handed out again; subclasses call the base first.
    virtual void prepareForReuse() {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_reuseIdentifier;
    QColor m_backgroundColor = Qt::transparent;
};
