#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

class ImageSequenceView;
class QLabel;
class UIGestureRecognizer;
class UIImageView;
class WQBubbleAnimationView;

// The draggable unread badge of a chat-list row: a red dot (circle, or a capsule for wide counts)
// with the count, "99+" from 100. Dragged, a sticky neck follows the finger; released more than
// 8 dot radii from where the drag began it bursts and the dismiss block runs, released closer it
// returns and the cancel block runs. Hiding a dismissed badge is the owner's work.
class WQBubbleButton : public QWidget {
    Q_OBJECT
public:
    using Block = std::function<void(WQBubbleButton* button)>;

    WQBubbleButton(QPointF locationCenter, double redPointHight, qint32 bagdeNumber,
                   Block willDismissCallBack, QWidget* parent = nullptr);
    ~WQBubbleButton() override;

    void setBagdeNumber(qint32 number);
    [[nodiscard]] qint32 bagdeNumber() const { return m_bagdeNumber; }
    void switchBubbleBlueColor(bool blue);
    [[nodiscard]] bool isBlue() const { return m_isBlue; }

    void setMoveBeginBlock(std::function<void()> block) { m_moveBeginBlock = std::move(block); }
    void setMoveCancelBlock(Block block) { m_moveCancelBlock = std::move(block); }
    void setDismissCallBackBlock(Block block) { m_dismissCallBackBlock = std::move(block); }

    // The drag, by the pan's state; locations are in the window's coordinates.
    void gestureAction(UIGestureRecognizer* recognizer);

    [[nodiscard]] WQBubbleAnimationView* bubbleAnimationView();
    [[nodiscard]] ImageSequenceView* bombImageView() const;
    [[nodiscard]] QWidget* dotView() const;
    [[nodiscard]] QLabel* bagdeNumLabel() const { return m_bagdeNumLabel; }
    [[nodiscard]] double pointHeight() const { return m_pointHeight; }

    static constexpr int kSize = 40;
    static constexpr double kBurstSeconds = 0.25;

private:
    void dragBegan(QPointF location);
    void dragEnded(QPointF location);
    void dragCancelled();
    void removeAnimationView();

    qint32 m_bagdeNumber = 0;
    double m_pointHeight;
    bool m_isBlue = false;
    UIImageView* m_bgView;
    QLabel* m_bagdeNumLabel;
    QPointer<WQBubbleAnimationView> m_bubbleAnimationView;
    QPointer<QWidget> m_bombImageView; // an ImageSequenceView
    QPointF m_touchesStartPotin;
    Block m_dismissCallBackBlock;
    std::function<void()> m_moveBeginBlock;
    Block m_moveCancelBlock;
};
