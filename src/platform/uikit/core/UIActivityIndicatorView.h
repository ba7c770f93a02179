/*
 * Declares a small spinner widget whose look follows from its style and colour, and whose motion
 * is a phase advanced by clock tasks while it is animating.
 */
#pragma once

#include <QColor>
#include <QWidget>

enum class UIActivityIndicatorViewStyle { Gray, White, WhiteLarge };

// The spinning twelve-spoke activity indicator. Spins on the foundation clock while animating.
class UIActivityIndicatorView : public QWidget {
    Q_OBJECT
public:
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyle::Gray,
                                     QWidget* parent = nullptr);
    ~UIActivityIndicatorView() override;

    void startAnimating();
    void stopAnimating();
    [[nodiscard]] bool isAnimating() const { return m_animating; }
    [[nodiscard]] bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    // Takes effect at once when stopped; during animation it only decides what stopAnimating()
    // does.
    void setHidesWhenStopped(bool hides);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // Which spoke is brightest now (0..11).
    [[nodiscard]] int phase() const { return m_phase; }
    [[nodiscard]] QSize sizeHint() const override;

    // Twelve steps of this length make one full turn per second.
    static constexpr double kStepSeconds = 1.0 / 12.0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void step();

    QColor m_color;
    // The pending step's id on the clock, or 0 when none is scheduled.
    quint64 m_task = 0;
    int m_phase = 0;
    int m_diameter = 20;
    bool m_animating = false;
    bool m_hidesWhenStopped = true;
};
