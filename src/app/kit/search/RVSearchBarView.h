#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class RVSearchBarViewDelegate;

// The search field of the contact selection and location search screens: a rounded box with a
// magnifier and a one-line field. It reports text changes only while no input method is
// composing, so an unfinished pinyin syllable never starts a search.
class RVSearchBarView : public QWidget {
    Q_OBJECT
public:
    using TextBlock = std::function<void(const QString& text)>;

    explicit RVSearchBarView(QWidget* parent = nullptr);

    void setTextDidBeginEditingBlock(TextBlock block) { m_beginBlock = std::move(block); }
    void setTextDidEndEditingBlock(TextBlock block) { m_endBlock = std::move(block); }
    void setTextDidChangedBlock(TextBlock block) { m_changedBlock = std::move(block); }
    void setTextDidClickDoneBlock(TextBlock block) { m_doneBlock = std::move(block); }
    // Not owned; the owner clears it before it goes away.
    void setBarDelegate(RVSearchBarViewDelegate* delegate) { m_delegate = delegate; }

    void setBarBackgroundColor(const QColor& color);
    void setBarTextColor(const QColor& color);
    void setBarFont(const QFont& font);
    void setBorderColor(const QColor& color);
    void setBarCornerRadius(double radius);
    void setPlaceholder(const QString& placeholder);
    [[nodiscard]] QString placeholder() const { return m_placeholder; }
    void setText(const QString& text);
    [[nodiscard]] QString text() const;

    void inputViewBecomeFirstResponder();
    void inputViewResignFirstResponder();
    // The field's left edge, that far from the bar's left edge (room for chips in front of it).
    void updateInputViewLeftMargin(double margin);
    // The box's left edge, that far from the bar's left edge.
    void updateInputContainerViewLeftMargin(double margin);
    void addInputContainerViewBorderWithColor(const QColor& color);

    [[nodiscard]] QWidget* inputContainerView() const { return m_box; }
    [[nodiscard]] QLineEdit* inputView() const { return m_field; }
    [[nodiscard]] bool isComposing() const { return m_composing; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void applyBoxStyle();
    void textDidChange();
    void returnPressed();

    QWidget* m_box = nullptr;
    QLabel* m_searchIconView = nullptr;
    QLineEdit* m_field = nullptr;
    RVSearchBarViewDelegate* m_delegate = nullptr;
    TextBlock m_beginBlock;
    TextBlock m_endBlock;
    TextBlock m_changedBlock;
    TextBlock m_doneBlock;
    QColor m_barBackgroundColor = Qt::white;
    QColor m_barTextColor = Qt::black;
    QFont m_barFont;
    QColor m_borderColor = Qt::transparent;
    double m_borderWidth = 0.5;
    double m_barCornerRadius = 17;
    QString m_placeholder;
    double m_boxLeft = 16;
    // Negative: the field follows the magnifier.
    double m_fieldLeft = -1;
    bool m_composing = false;
};
