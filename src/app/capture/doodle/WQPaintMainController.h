#pragma once

#include "RVPaintEditorScreen.h"
#include "UIViewController.h"
#include "WQPaintControllerView.h"

#include <QPointer>

// The doodle editor page: draws over one picture, asks before leaving unsaved drawing, and hands
// the flattened picture to the caller's block; it never closes itself after sending.
class WQPaintMainController : public UIViewController, public RVPaintEditorScreen {
    Q_OBJECT
public:
    explicit WQPaintMainController(QObject* parent = nullptr);

    // Registers the page by name and installs it as the photo picker's doodle editor.
    static void registerScreen();

    // Before the page loads.
    void setEditImage(const QImage& image) override { m_editImage = image; }
    void setDidClickSendPaintedImageBlock(std::function<void(const QImage&)> block) override {
        m_didClickSendPaintedImageBlock = std::move(block);
    }
    [[nodiscard]] WQPaintControllerView* paintControllerView() const { return m_paintControllerView; }

    inline static const QString kLeaveAlertTitle = QStringLiteral("编辑尚未保存，确定要退出吗？");

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void cancel(bool canUndo);
    void leave();

    QImage m_editImage;
    std::function<void(const QImage&)> m_didClickSendPaintedImageBlock;
    QPointer<WQPaintControllerView> m_paintControllerView;
};
