#pragma once

#include "UIEdgeInsets.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>

#include <array>

// A button with the shape of the phone platform's: per-state image, title, title colour and
// background image, title and image edge insets, corner radius and border. Image and title sit
// side by side, centred; each edge-inset pair moves its part by half the difference of its
// opposite insets, so (0, s, 0, 0) on the title and (0, 0, 0, s) on the image leave a gap of s.
class RVButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class State { Normal = 0, Highlighted = 1, Disabled = 2 };

    explicit RVButton(QWidget* parent = nullptr);

    void setImage(const QImage& image, State state = State::Normal);
    void setImageNamed(const QString& name, State state = State::Normal);
    [[nodiscard]] QImage image(State state = State::Normal) const { return m_images[index(state)]; }
    void setTitle(const QString& title, State state = State::Normal);
    [[nodiscard]] QString title(State state = State::Normal) const { return m_titles[index(state)]; }
    void setTitleColor(const QColor& color, State state = State::Normal);
    [[nodiscard]] QColor titleColor(State state = State::Normal) const { return m_titleColors[index(state)]; }
    void setBackgroundImage(const QImage& image, State state = State::Normal);
    [[nodiscard]] QImage backgroundImage(State state = State::Normal) const {
        return m_backgrounds[index(state)];
    }
    void setBackgroundColor(const QColor& color);
    void setTitleFont(const QFont& font);
    [[nodiscard]] const QFont& titleFont() const { return m_titleFont; }

    void setTitleEdgeInsets(const UIEdgeInsets& insets);
    [[nodiscard]] const UIEdgeInsets& titleEdgeInsets() const { return m_titleInsets; }
    void setImageEdgeInsets(const UIEdgeInsets& insets);
    [[nodiscard]] const UIEdgeInsets& imageEdgeInsets() const { return m_imageInsets; }

    void setCornerRadius(double radius);
    [[nodiscard]] double cornerRadius() const { return m_cornerRadius; }
    void setBorder(double width, const QColor& color);
    [[nodiscard]] double borderWidth() const { return m_borderWidth; }
    [[nodiscard]] QColor borderColor() const { return m_borderColor; }

    // What a form still lacks before its main button can act ("请输入姓名"), empty once it is
    // complete. While something is missing the button is drawn in its Disabled state yet still
    // takes the focus and presses, and its description says what is missing: its press shows
    // that (rv_showMissing) where a disabled button would be skipped by the keyboard and say
    // nothing.
    void setMissing(const QString& missing);
    [[nodiscard]] const QString& missing() const { return m_missing; }
    [[nodiscard]] bool showsUnavailable() const { return !m_missing.isEmpty(); }
    // Whether a press acts: enabled, and its form lacks nothing.
    [[nodiscard]] bool isAvailable() const { return isEnabled() && m_missing.isEmpty(); }

    // The state drawn now, and what it shows (a state without its own value uses Normal's).
    [[nodiscard]] State currentState() const;
    [[nodiscard]] QString currentTitle() const;
    [[nodiscard]] QImage currentImage() const;
    [[nodiscard]] QColor currentTitleColor() const;
    [[nodiscard]] QImage currentBackgroundImage() const;
    // Where the image and the title are drawn, in the button's coordinates.
    [[nodiscard]] QRectF imageRect() const;
    [[nodiscard]] QRectF titleRect() const;
    // The title's natural size in the title font.
    [[nodiscard]] QSizeF titleSize() const;

    [[nodiscard]] QSize sizeHint() const override;

    // A solid image of one colour, for state backgrounds.
    [[nodiscard]] static QImage imageWithColor(const QColor& color, QSize size = QSize(1, 1));

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws a new normal title without telling a screen reader: for a title that changes every
    // second, whose name is read when it is asked for (the button's accessible interface must
    // read currentTitle() then).
    void setTitleUnannounced(const QString& title);

private:
    static int index(State state) { return int(state); }
    template <typename T> static T pick(const std::array<T, 3>& values, State state, bool (*isSet)(const T&));
    void layoutParts(QRectF* imageRect, QRectF* titleRect) const;

    std::array<QImage, 3> m_images;
    std::array<QString, 3> m_titles;
    std::array<QColor, 3> m_titleColors;
    std::array<QImage, 3> m_backgrounds;
    QColor m_backgroundColor = Qt::transparent;
    QFont m_titleFont;
    UIEdgeInsets m_titleInsets;
    UIEdgeInsets m_imageInsets;
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    QColor m_borderColor = Qt::transparent;
    QString m_missing;
};
