#pragma once

#include <QWidget>

#include <functional>

class ImageSequenceView;
class QLabel;
class RVButton;

enum RVPlaceholderType : qint64 {
    RVPlaceholderTypeLoading = 0,
    RVPlaceholderTypeNoData = 1,
    RVPlaceholderTypeNoSearchResult = 2,
    RVPlaceholderTypeNoRecommend = 3,
    RVPlaceholderTypeNoInviter = 4,
    RVPlaceholderTypeNoMessage = 5,
    RVPlaceholderTypeNetworkError = 6,
    RVPlaceholderTypeNoCoupon = 7,
    RVPlaceholderTypeNoFavorite = 8,
};

// The centred picture, text and retry button of a loading, empty or failed state. Its size
// follows from its content: picture, 25, text, 25, then the 40-point button (or the loading
// animation for type 0).
class RVPlaceholderView : public QWidget {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    explicit RVPlaceholderView(QWidget* parent = nullptr);

    static RVPlaceholderView* placeholderWithType(qint64 type, const QString& title);
    static RVPlaceholderView* placeholderWithType(qint64 type, Handler expandHandle);
    static RVPlaceholderView* placeholderWithType(qint64 type, const QString& title, Handler expandHandle);

    void setType(qint64 type);
    [[nodiscard]] qint64 type() const { return m_type; }
    void setExpandTapHandler(Handler handler) { m_expandTapHandler = std::move(handler); }
    void expandBtnClicked();

    [[nodiscard]] ImageSequenceView* indicatorView() const { return m_indicatorView; }
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] RVButton* expandBtn() const { return m_expandBtn; }
    [[nodiscard]] ImageSequenceView* animationView() const { return m_animationView; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Runs the loading animation only while the view is placed somewhere (didMoveToSuperview).
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The views without a look yet, for a placeholder whose type gives it one at once.
    struct ViewsOnly {};
    RVPlaceholderView(ViewsOnly, QWidget* parent);
    // The look of a placeholder made without a type: no network.
    void applyDefaultLook();
    [[nodiscard]] static bool typeHasALook(qint64 type);
    void setPicture(const QString& name);
    void setTitle(const QString& text);
    void relayout();
    void updateAnimation();
    [[nodiscard]] QSizeF textSize() const;
    [[nodiscard]] double maxTextWidth() const;

    ImageSequenceView* m_indicatorView = nullptr;
    QLabel* m_titleLabel = nullptr;
    RVButton* m_expandBtn = nullptr;
    ImageSequenceView* m_animationView = nullptr;
    qint64 m_type = -1;
    Handler m_expandTapHandler;
    bool m_showsAnimation = false;
};
