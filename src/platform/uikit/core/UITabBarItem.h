#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// A tab's title, images and badge. While its tab bar shows it, view() is the tab's button
// and imageView() the icon inside it, so badge views can be attached to either.
class UITabBarItem : public QObject {
    Q_OBJECT
public:
    explicit UITabBarItem(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    [[nodiscard]] const QIcon& image() const { return m_image; }
    void setImage(const QIcon& image);
    // Null: the normal image is shown when selected too.
    [[nodiscard]] const QIcon& selectedImage() const { return m_selectedImage; }
    void setSelectedImage(const QIcon& image);
    // The platform's own badge; empty shows none.
    [[nodiscard]] const QString& badgeValue() const { return m_badgeValue; }
    void setBadgeValue(const QString& value);
    [[nodiscard]] QColor badgeColor() const { return m_badgeColor; }
    void setBadgeColor(const QColor& color);

    [[nodiscard]] QWidget* view() const { return m_view; }
    [[nodiscard]] QWidget* imageView() const { return m_imageView; }
    void setViews(QWidget* view, QWidget* imageView);

signals:
    void changed();

private:
    QString m_title;
    QIcon m_image;
    QIcon m_selectedImage;
    QString m_badgeValue;
    QColor m_badgeColor{255, 59, 48};
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_imageView;
};
