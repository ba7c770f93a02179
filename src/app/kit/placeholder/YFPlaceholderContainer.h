#pragma once

#include "UIEdgeInsets.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// The white panel that holds one placeholder view, centred in its content view. It takes its
// host's size when it is added and keeps it.
class YFPlaceholderContainer : public QWidget {
    Q_OBJECT
public:
    explicit YFPlaceholderContainer(QWidget* parent = nullptr);

    [[nodiscard]] QWidget* contentView() const { return m_contentView; }
    [[nodiscard]] QWidget* placeHolderView() const { return m_placeHolderView; }
    // A null view changes nothing; the previous one is taken out and freed.
    void setPlaceHolderView(QWidget* view);
    void setContentEdgeInsets(const UIEdgeInsets& insets) { m_contentEdgeInsets = insets; }
    [[nodiscard]] const UIEdgeInsets& contentEdgeInsets() const { return m_contentEdgeInsets; }
    // Runs on a tap anywhere on the panel; taps do nothing while it is unset.
    // With a handler the panel is a button for the screen reader, named by its labels.
    void setYf_containerTapHandle(std::function<void()> handler);

    void prepareForReuse();
    void setupConstraints();
    // Places the panel over its new host (at the host's bounds, on top).
    void didMoveToSuperview();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_contentView = nullptr;
    QPointer<QWidget> m_placeHolderView;
    UIEdgeInsets m_contentEdgeInsets;
    std::function<void()> m_tapHandle;
    bool m_pressed = false;
};
