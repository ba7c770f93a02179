/*
 * Puts the whole doodle editor in one widget and reports to its owner through two stored blocks,
 * one for cancel and one for send. Public click and menu methods take the user's actions, while
 * the private init methods and useBrush are left for internal set-up. Accessors hand out the
 * canvas, the buttons and the current colour and size choices as plain pointers.
 * WQPaintMainController creates the view and decides what leaving or sending means.
 */
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class RVButton;
class WQPaintBtn;
class WQPaintScrollView;

// The doodle editor's content: the canvas, the bottom bar (cancel, tools, colours, send), the
// tool row (undo, eraser, pencil) and the colour and width panel. A chosen button is shown by
// disabling it, so its disabled image marks the choice.
class WQPaintControllerView : public QWidget {
    Q_OBJECT
public:
    // The page passes its view's rectangle, or the screen size when that is empty, and afterwards
    // only moves this widget, so the size given here matters.
    WQPaintControllerView(const QRect& frame, const QImage& editImage, QWidget* parent = nullptr);
    ~WQPaintControllerView() override;

    // The flag says whether there is anything to undo.
    void setDidClickCancelBlock(std::function<void(bool canUndo)> block) {
        // One block is kept, so a second call replaces the first. WQPaintMainController leaves at
        // once on false and asks the user on true.
        m_didClickCancelBlock = std::move(block);
    }
    void setDidClickSendBlock(std::function<void(const QImage& image)> block) {
        // The picture arrives by const reference; a receiver that keeps it should store its own
        // QImage, which is a cheap shared copy.
        m_didClickSendBlock = std::move(block);
    }

    // These are ordinary methods, not declared slots, so string-based SLOT() connections cannot
    // reach them.
    void leftBtnClick();
    void rightBtnClick();
    void brustMenuShow();
    void colorMenuShow();
    void brustMenuAct(RVButton* button);
    void colorMenuAct(WQPaintBtn* button);
    void sizeMenuAct(WQPaintBtn* button);

    [[nodiscard]] WQPaintScrollView* paintingScrollView() const { return m_paintingScrollView; }
    [[nodiscard]] RVButton* cancelBtn() const { return m_cancelBtn; }
    [[nodiscard]] RVButton* sendBtn() const { return m_sendBtn; }
    [[nodiscard]] RVButton* brustBtn() const { return m_brustBtn; }
    [[nodiscard]] RVButton* colorBtn() const { return m_colorBtn; }
    [[nodiscard]] RVButton* undoBtn() const { return m_undoBtn; }
    [[nodiscard]] RVButton* eraserBtn() const { return m_eraserBtn; }
    [[nodiscard]] RVButton* paintBtn() const { return m_paintBtn; }
    [[nodiscard]] QWidget* brustScrollView() const { return m_brustScrollView; }
    [[nodiscard]] QWidget* colorBgView() const { return m_colorBgView; }
    // The lists are returned by reference and live only as long as this view.
    [[nodiscard]] const QList<WQPaintBtn*>& colorButtons() const { return m_colorButtons; }
    [[nodiscard]] const QList<WQPaintBtn*>& sizeButtons() const { return m_sizeButtons; }
    [[nodiscard]] WQPaintBtn* currentColorBtn() const { return m_currentColorBtn; }
    [[nodiscard]] WQPaintBtn* currentSizeBtn() const { return m_currentSizeBtn; }

    static constexpr double kEraserWidth = 15;

private:
    void initData();
    void initPaintViewWithEditImage(const QImage& editImage);
    void initBottomMenu();
    void setupPaintBrush();
    void useBrush(unsigned type, double width);

    std::function<void(bool)> m_didClickCancelBlock;
    std::function<void(const QImage&)> m_didClickSendBlock;
    QStringList m_brustNormalImages, m_brustHighImages, m_brustSelectImages;
    QStringList m_colorNormalImages, m_colorSelectImages, m_colorSwitchImages;
    QStringList m_sizeNormalImages, m_sizeHighImages, m_sizeSelectImages;
    QList<QColor> m_colorValues;
    QList<double> m_sizeValues;
    QWidget* m_brustScrollView = nullptr;
    QWidget* m_colorBgView = nullptr;
    RVButton* m_cancelBtn = nullptr;
    RVButton* m_sendBtn = nullptr;
    RVButton* m_brustBtn = nullptr;
    RVButton* m_colorBtn = nullptr;
    RVButton* m_undoBtn = nullptr;
    RVButton* m_eraserBtn = nullptr;
    RVButton* m_paintBtn = nullptr;
    WQPaintScrollView* m_paintingScrollView = nullptr;
    QList<WQPaintBtn*> m_colorButtons;
    QList<WQPaintBtn*> m_sizeButtons;
    // Null until a choice is recorded, so check the accessor's result before using it.
    WQPaintBtn* m_currentColorBtn = nullptr;
    WQPaintBtn* m_currentSizeBtn = nullptr;
};
