/*
 * Builds the doodle editor and connects its buttons to the canvas. The constructor's order
 * matters: the image and value lists come first, the menus read them and choose the current colour
 * and size, and the first brush is made from those choices. A disabled button generally means
 * "currently chosen", which also stops it from being pressed again; for undo it means there is
 * nothing to undo. Tool presses give the canvas a new brush, while colour and size presses alter
 * the brush in use. Cancel and send leave through callbacks.
 */
#include "WQPaintControllerView.h"

#include "DeviceProfile.h"
#include "RVButton.h"
#include "UIView.h"
#include "WQBaseBrust.h"
#include "WQPaintBtn.h"
#include "WQPaintScrollView.h"
#include "WQPaintView.h"

namespace {

constexpr int kBarHeight = 50;
constexpr int kMenuHeight = 100;
constexpr int kToolCount = 3;
constexpr int kChoiceCount = 6;
constexpr int kColorTagBase = 100;
// A tool's tag is this base plus its index: 1000 is undo, 1001 the eraser and 1002 the pencil.
constexpr int kToolTagBase = 1000;

QColor grey(int level) {
    return QColor(level, level, level);
}

QWidget* panel(QWidget* parent, const QRect& frame, int level) {
    // The parent owns the panel, so nothing here has to delete it.
    auto* view = new QWidget(parent);
    view->setGeometry(frame);
    UIView::setBackgroundColor(view, grey(level));
    return view;
}

} // namespace

WQPaintControllerView::WQPaintControllerView(const QRect& frame, const QImage& editImage, QWidget* parent)
    : QWidget(parent) {
    setGeometry(frame);
    UIView::setBackgroundColor(this, Qt::black);
    initData();
    initPaintViewWithEditImage(editImage);
    initBottomMenu();
    setupPaintBrush();
}

WQPaintControllerView::~WQPaintControllerView() {
    // The canvas belongs to a child widget, which QWidget's destructor deletes after this class's
    // members are gone. Its handlers capture this, so they are emptied first.
    m_paintingScrollView->paintingView()->setCanUndoChangedHandler({});
    m_paintingScrollView->paintingView()->setCanRedoChangedHandler({});
}

void WQPaintControllerView::initData() {
    // The three lists run in the order undo, eraser, pencil, and initBottomMenu() indexes them by
    // tool. The third list supplies the disabled look.
    m_brustNormalImages = {QStringLiteral("涂鸦_返回上一步"), QStringLiteral("涂鸦_橡皮"),
                           QStringLiteral("涂鸦_涂鸦默认")};
    m_brustHighImages = {QStringLiteral("涂鸦_返回点击"), QStringLiteral("涂鸦_橡皮点击"),
                         QStringLiteral("涂鸦_涂鸦点击")};
    m_brustSelectImages = {QStringLiteral("涂鸦_不可返回"), QStringLiteral("涂鸦_橡皮开启"),
                           QStringLiteral("涂鸦_涂鸦开启")};
    // This order has to match m_colorValues below and the accessible names in initBottomMenu(),
    // because one index picks from all of them.
    const QStringList colours = {QStringLiteral("红"), QStringLiteral("绿"), QStringLiteral("黄"),
                                 QStringLiteral("蓝"), QStringLiteral("黑"), QStringLiteral("白")};
    for (const QString& colour : colours) {
        m_colorNormalImages << QStringLiteral("涂鸦_") + colour;
        m_colorSelectImages << QStringLiteral("涂鸦_%1选中").arg(colour);
        m_colorSwitchImages << QStringLiteral("涂鸦_颜色显示") + colour;
    }
    for (int i = 1; i <= kChoiceCount; ++i) {
        m_sizeNormalImages << QStringLiteral("涂鸦_笔尖%1默认").arg(i);
        m_sizeHighImages << QStringLiteral("涂鸦_笔尖%1点击").arg(i);
        m_sizeSelectImages << QStringLiteral("涂鸦_笔尖%1选中").arg(i);
    }
    m_colorValues = {QColor(227, 0, 0),    QColor(0, 153, 68), QColor(255, 241, 0),
                     QColor(24, 180, 237), QColor(0, 0, 0),    QColor(255, 255, 255)};
    // There must be kChoiceCount entries here, as the menu loop reads one width for each size
    // button.
    m_sizeValues = {6, 9, 12, 15, 18, 21};
}

void WQPaintControllerView::initPaintViewWithEditImage(const QImage& editImage) {
    // Created before the menus so that they stack above it; the colour panel opens over the
    // canvas's lower part.
    m_paintingScrollView = new WQPaintScrollView(this);
    m_paintingScrollView->setGeometry(0, 0, width(), height() - kMenuHeight);
    m_paintingScrollView->setContentImage(editImage);
}

void WQPaintControllerView::initBottomMenu() {
    const int w = width();
    const int h = height();
    // On devices with a bottom inset the bar grows by 34 and the rows move up by as much. With a
    // height of 812, the bar starts at 728 and is 84 high, the tool row starts at 678 and the
    // colour panel at 628.
    const int s = DeviceProfile::current().hasBottomInset() ? 34 : 0;

    QWidget* bar = panel(this, QRect(0, h - kBarHeight - s, w, kBarHeight + s), 43);
    m_cancelBtn = new RVButton(bar);
    m_cancelBtn->setImageNamed(QStringLiteral("涂鸦_取消"));
    m_cancelBtn->setImageNamed(QStringLiteral("涂鸦_取消点击"), RVButton::State::Highlighted);
    m_cancelBtn->setGeometry(15, 9, 69, 31);
    m_cancelBtn->setAccessibleName(QStringLiteral("取消"));
    connect(m_cancelBtn, &QAbstractButton::clicked, this, [this] { leftBtnClick(); });
    m_sendBtn = new RVButton(bar);
    m_sendBtn->setImageNamed(QStringLiteral("涂鸦_发送"));
    m_sendBtn->setImageNamed(QStringLiteral("涂鸦_发送点击"), RVButton::State::Highlighted);
    m_sendBtn->setGeometry(w - 84, 9, 69, 31);
    m_sendBtn->setAccessibleName(QStringLiteral("发送"));
    connect(m_sendBtn, &QAbstractButton::clicked, this, [this] { rightBtnClick(); });
    m_brustBtn = new RVButton(bar);
    m_brustBtn->setImageNamed(QStringLiteral("涂鸦_画笔默认"));
    m_brustBtn->setImageNamed(QStringLiteral("涂鸦_画笔点击"), RVButton::State::Highlighted);
    m_brustBtn->setImageNamed(QStringLiteral("涂鸦_画笔选中"), RVButton::State::Disabled);
    m_brustBtn->setGeometry(w / 2 - 62, 5, 40, 40);
    m_brustBtn->setAccessibleName(QStringLiteral("画笔工具"));
    // Disabled from the start because its tool row is the one showing. colorMenuShow() relies on
    // this state to know which menu is open.
    m_brustBtn->setEnabled(false);
    connect(m_brustBtn, &QAbstractButton::clicked, this, [this] { brustMenuShow(); });
    m_colorBtn = new RVButton(bar);
    m_colorBtn->setImageNamed(m_colorSwitchImages.first());
    m_colorBtn->setImageNamed(m_colorSwitchImages.first(), RVButton::State::Disabled);
    m_colorBtn->setGeometry(w / 2 + 22, 5, 40, 40);
    m_colorBtn->setAccessibleName(QStringLiteral("颜色和粗细"));
    connect(m_colorBtn, &QAbstractButton::clicked, this, [this] { colorMenuShow(); });

    m_brustScrollView = panel(this, QRect(0, h - kMenuHeight - s, w, kBarHeight), 35);
    const QStringList toolNames = {QStringLiteral("撤销"), QStringLiteral("橡皮"), QStringLiteral("画笔")};
    // The spacing leaves 30 points at both ends. On a screen 375 wide the step is 137.5, so the
    // buttons start at 30, 167 and 305, and the last one ends at 345.
    const double screenWidth = DeviceProfile::current().screenWidth;
    for (int i = 0; i < kToolCount; ++i) {
        auto* tool = new RVButton(m_brustScrollView);
        tool->setImageNamed(m_brustNormalImages[i]);
        tool->setImageNamed(m_brustHighImages[i], RVButton::State::Highlighted);
        tool->setImageNamed(m_brustSelectImages[i], RVButton::State::Disabled);
        tool->setGeometry(int(((screenWidth - 180) / 2 + 40) * i + 30), 5, 40, 40);
        tool->setProperty("tag", kToolTagBase + i);
        tool->setAccessibleName(toolNames[i]);
        // The button pointer is captured by value, since the loop variable is gone by the time of
        // a click.
        connect(tool, &QAbstractButton::clicked, this, [this, tool] { brustMenuAct(tool); });
        (i == 0 ? m_undoBtn : i == 1 ? m_eraserBtn : m_paintBtn) = tool;
    }
    // Nothing has been drawn yet; the handler installed in setupPaintBrush() takes over from here.
    m_undoBtn->setEnabled(false);
    // Marks the pencil as chosen, in step with the first brush that setupPaintBrush() creates.
    m_paintBtn->setEnabled(false);

    m_colorBgView = new QWidget(this);
    // The panel ends where the bar begins, and its size row takes the place of the tool row, so
    // the two menus must not be shown together.
    m_colorBgView->setGeometry(0, h - 150 - s, w, kMenuHeight);
    m_colorBgView->hide();
    QWidget* colourRow = panel(m_colorBgView, QRect(0, 0, w, kBarHeight), 35);
    QWidget* sizeRow = panel(m_colorBgView, QRect(0, kBarHeight, w, kBarHeight), 30);
    const QStringList colourNames = {QStringLiteral("红色"), QStringLiteral("绿色"), QStringLiteral("黄色"),
                                     QStringLiteral("蓝色"), QStringLiteral("黑色"), QStringLiteral("白色")};
    for (int i = 0; i < kChoiceCount; ++i) {
        auto* colour = new WQPaintBtn(colourRow);
        colour->setImageNamed(m_colorNormalImages[i]);
        colour->setImageNamed(m_colorSelectImages[i], RVButton::State::Disabled);
        // The step is fixed and doesn't follow the view's width: the sixth button starts at 328
        // and ends at 358.
        colour->setGeometry(62 * i + 18, 10, 30, 30);
        colour->setBrustColor(m_colorValues[i]);
        colour->setTag(kColorTagBase + i);
        colour->setAccessibleName(colourNames[i]);
        connect(colour, &QAbstractButton::clicked, this, [this, colour] { colorMenuAct(colour); });
        m_colorButtons << colour;

        auto* size = new WQPaintBtn(sizeRow);
        size->setImageNamed(m_sizeNormalImages[i]);
        size->setImageNamed(m_sizeHighImages[i], RVButton::State::Highlighted);
        size->setImageNamed(m_sizeSelectImages[i], RVButton::State::Disabled);
        size->setGeometry(62 * i + 18, 10, 30, 30);
        size->setBrustWidth(m_sizeValues[i]);
        size->setAccessibleName(QStringLiteral("粗细 %1").arg(m_sizeValues[i]));
        connect(size, &QAbstractButton::clicked, this, [this, size] { sizeMenuAct(size); });
        m_sizeButtons << size;
    }
    // Red and width 6 are the starting choices. Both pointers must be set before
    // setupPaintBrush(), which reads them unchecked.
    m_currentColorBtn = m_colorButtons.first();
    m_currentColorBtn->setEnabled(false);
    m_currentSizeBtn = m_sizeButtons.first();
    m_currentSizeBtn->setEnabled(false);
}

void WQPaintControllerView::setupPaintBrush() {
    useBrush(WQBaseBrust::Pencil, m_currentSizeBtn->brustWidth());
    WQPaintView* canvas = m_paintingScrollView->paintingView();
    canvas->setCanUndoChangedHandler([this](bool can) { m_undoBtn->setEnabled(can); });
    canvas->setCanRedoChangedHandler([](bool) {}); // no redo control
}

void WQPaintControllerView::useBrush(unsigned type, double width) {
    // The type has to be one of the three the factory knows, as its null result for others is not
    // tested here. A fresh brush is made on each call, so colour and width are set again.
    auto brush = WQBaseBrust::brushWithType(type);
    brush->setLineWidth(width);
    brush->setLineColor(m_currentColorBtn->brustColor());
    m_paintingScrollView->paintingView()->setPaintBrush(brush);
}

void WQPaintControllerView::brustMenuShow() {
    m_brustBtn->setEnabled(false);
    m_brustScrollView->show();
    m_colorBgView->hide();
}

void WQPaintControllerView::colorMenuShow() {
    // An enabled brush button means the colour panel is already open, so a second press on the
    // colour button closes it and brings the tools back.
    if (m_brustBtn->isEnabled()) {
        brustMenuShow();
        return;
    }
    m_brustBtn->setEnabled(true);
    m_brustScrollView->hide();
    m_colorBgView->show();
}

void WQPaintControllerView::brustMenuAct(RVButton* button) {
    // The tool buttons are plain RVButtons, so their tag is a dynamic Qt property and not the tag
    // field that WQPaintBtn has.
    const int tag = button->property("tag").toInt();
    if (tag == kToolTagBase) {
        m_paintingScrollView->paintingView()->undo();
        // Undo is a single action and not a tool, so it returns before the selection below
        // changes.
        return;
    }
    // Both are enabled before the pressed one is disabled, which leaves exactly one marked without
    // knowing the previous choice.
    m_eraserBtn->setEnabled(true);
    m_paintBtn->setEnabled(true);
    button->setEnabled(false);
    if (tag == kToolTagBase + 1) {
        // The eraser starts at its own fixed width and not at the chosen size.
        useBrush(WQBaseBrust::Eraser, kEraserWidth);
    } else {
        // The width is read from the remembered size button, so the choice survives a spell with
        // the eraser.
        useBrush(WQBaseBrust::Pencil, m_currentSizeBtn->brustWidth());
    }
}

void WQPaintControllerView::colorMenuAct(WQPaintBtn* button) {
    // The old button has to be released before the pointer moves on, or it would stay marked as
    // chosen.
    m_currentColorBtn->setEnabled(true);
    m_currentColorBtn = button;
    button->setEnabled(false);
    // The brush in use is changed in place, so the tool stays the same. The check covers a canvas
    // without a brush.
    if (const auto& brush = m_paintingScrollView->paintingView()->paintBrush()) {
        brush->setLineColor(button->brustColor());
    }
    // The tag gives the list index: 103 becomes 3, the blue image. value() returns an empty string
    // for an index out of range, where operator[] would not check.
    const QString image = m_colorSwitchImages.value(button->tag() - kColorTagBase);
    m_colorBtn->setImageNamed(image);
    m_colorBtn->setImageNamed(image, RVButton::State::Disabled);
}

// Works like the colour choice. With the eraser active, it sets the eraser's width until a tool
// press makes a new brush.
void WQPaintControllerView::sizeMenuAct(WQPaintBtn* button) {
    m_currentSizeBtn->setEnabled(true);
    m_currentSizeBtn = button;
    button->setEnabled(false);
    if (const auto& brush = m_paintingScrollView->paintingView()->paintBrush()) {
        brush->setLineWidth(button->brustWidth());
    }
}

void WQPaintControllerView::leftBtnClick() {
    if (m_didClickCancelBlock) {
        // Passes on whether there is anything to undo, so the receiver can tell an untouched
        // picture from one with strokes to lose.
        m_didClickCancelBlock(m_paintingScrollView->paintingView()->canUndo());
    }
}

void WQPaintControllerView::rightBtnClick() {
    if (m_didClickSendBlock) {
        // The finished image is requested only here, at the press, and only if a receiver is set.
        m_didClickSendBlock(m_paintingScrollView->paintingView()->getPaintedImage());
    }
}
