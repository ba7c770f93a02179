/*
 * Slides a two-row list down from above the view's top edge over a dimmed background, and back up
 * again. The view starts hidden; showListView makes it visible and animates it in, hideListView
 * animates it out and hides it when that is done. Taps on a row or on the background are just
 * passed to the handlers the owner has set, so the owner has to close the menu itself.
 */
#include "RVFilePickerMenuView.h"

#include "ImageAssets.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UITableView.h"
#include "UITableViewCell.h"
#include "UITapGestureRecognizer.h"
#include "UIView.h"

#include <QLabel>
#include <QPainterPath>
#include <QRegion>

namespace {

const QString kCellIdentifier = QStringLiteral("RVFilePickerMenuCell");
// Two rows of 46 make up kListHeight, 92; the list does not scroll, so a new row needs a larger
// kListHeight too.
constexpr int kRowHeight = 46;
constexpr double kAnimation = 0.25;

// One source of the menu: icon, name and the tick of the source on show.
class RVFilePickerMenuCell : public UITableViewCell {
public:
    explicit RVFilePickerMenuCell(const QString& identifier)
        : UITableViewCell(UITableViewCellStyle::Default, identifier) {
        setBackgroundColor(UIColorXXKit::chatTopBackgroundColor());
        setSelectionStyle(UITableViewCellSelectionStyle::None);
        m_iconView = new UIImageView(contentView());
        m_nameLabel = new QLabel(contentView());
        m_nameLabel->setFont(UIFontCustomFont::systemFontOfSize(15));
        m_statusView = new UIImageView(ImageAssets::image(QStringLiteral("icon_file_picker_menu_status")),
                                       contentView());
    }
    // Cells are reused, so icon, name and tick are set afresh for either row. Index 0 is the
    // ticked source; another index gets the iCloud look without a tick.
    void configCellWithIndex(int index) {
        const bool chat = index == 0;
        m_iconView->setImage(ImageAssets::image(chat ? QStringLiteral("icon_file_picker_menu_type_file")
                                                     : QStringLiteral("icon_file_picker_menu_type_iCloud")));
        m_nameLabel->setText(chat ? QStringLiteral("聊天中的文件") : QStringLiteral("iCloud"));
        m_statusView->setVisible(chat);
        setAccessibleName(m_nameLabel->text());
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        UITableViewCell::resizeEvent(event);
        const int h = contentView()->height();
        m_iconView->setGeometry(20, (h - 20) / 2, 20, 20);
        // The name starts at 56, in line with the separator inset, and leaves 40 on the right. The
        // tick takes 33 of those: 19 wide and 14 from the edge.
        m_nameLabel->setGeometry(56, 0, std::max(1, contentView()->width() - 56 - 40), h);
        m_statusView->setGeometry(contentView()->width() - 14 - 19, (h - 19) / 2, 19, 19);
    }

private:
    UIImageView* m_iconView = nullptr;
    QLabel* m_nameLabel = nullptr;
    UIImageView* m_statusView = nullptr;
};

} // namespace

RVFilePickerMenuView::RVFilePickerMenuView(const QSize& size, QWidget* parent) : QWidget(parent) {
    resize(size);
    m_backgroundView = new QWidget(this);
    m_backgroundView->setGeometry(rect());
    UIView::setBackgroundColor(m_backgroundView, QColor(0, 0, 0, 128));
    // The colour itself is about half opaque, so alpha 0 to 1 fades the dimming from nothing to
    // half black.
    UIView::setAlpha(m_backgroundView, 0);
    // A screen reader's activation and the tap gesture below both end in tapGes, so they behave
    // alike.
    UIAccessibility::setRole(m_backgroundView, QAccessible::Button, [this] { tapGes(); });
    m_backgroundView->setAccessibleName(QStringLiteral("收起"));
    addGestureRecognizer(m_backgroundView,
                         new UITapGestureRecognizer([this](UIGestureRecognizer*) { tapGes(); }));

    m_listTableView = new UITableView(UITableViewStyle::Plain, this);
    // Parked one full height above the top edge, from where showListView slides it in.
    m_listTableView->setGeometry(0, -kListHeight, size.width(), kListHeight);
    m_listTableView->setRowHeight(kRowHeight);
    m_listTableView->setScrollEnabled(false);
    m_listTableView->setSeparatorColor(UIColorXXKit::tableViewSeparatorColor());
    m_listTableView->setSeparatorInset(UIEdgeInsets{0, 56, 0, 0});
    m_listTableView->setTableFooterView(new QWidget());
    UIView::setBackgroundColor(m_listTableView, UIColorXXKit::chatTopBackgroundColor());
    QPainterPath mask;
    // The rounded rectangle starts 5 above the list, so its upper corners fall outside and just
    // the lower two are cut round.
    mask.addRoundedRect(QRectF(0, -5, size.width(), kListHeight + 5), 5, 5);
    m_listTableView->setMask(QRegion(mask.toFillPolygon().toPolygon()));
    m_listTableView->registerClass(
        kCellIdentifier, [](const QString& identifier) { return new RVFilePickerMenuCell(identifier); });
    m_listTableView->setDataSource(this);
    m_listTableView->setDelegate(this);
    m_listTableView->reloadData();
    hide();
}

int RVFilePickerMenuView::numberOfRowsInSection(UITableView*, int) {
    return 2;
}

UITableViewCell* RVFilePickerMenuView::cellForRowAtIndexPath(UITableView* tableView,
                                                             const IndexPath& indexPath) {
    // The cast holds because this identifier is registered with RVFilePickerMenuCell alone.
    auto* cell = static_cast<RVFilePickerMenuCell*>(
        tableView->dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath));
    cell->configCellWithIndex(indexPath.row);
    return cell;
}

void RVFilePickerMenuView::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (m_clickMenuWithIndex) {
        m_clickMenuWithIndex(indexPath.row);
    }
}

void RVFilePickerMenuView::showListView(bool animated) {
    show();
    // Brings the menu above siblings that were created or raised later.
    raise();
    UIView::animate(animated ? kAnimation : 0, [this] {
        UIView::setFrame(m_listTableView, QRect(0, 0, width(), kListHeight));
        UIView::setAlpha(m_backgroundView, 1);
    });
}

void RVFilePickerMenuView::hideListView(bool animated) {
    // The view may be deleted before the animation ends, so the completion checks a QPointer
    // instead of using this.
    QPointer<RVFilePickerMenuView> guard(this);
    UIView::animate(
        animated ? kAnimation : 0,
        [this] {
            UIView::setFrame(m_listTableView, QRect(0, -kListHeight, width(), kListHeight));
            UIView::setAlpha(m_backgroundView, 0);
        },
        [guard](bool) {
            if (guard) {
                // Hiding waits for the end of the animation; done earlier, the slide and the fade
                // could not be seen.
                guard->hide();
            }
        });
}

// Reports the tap without closing anything; with no handler set, nothing happens.
void RVFilePickerMenuView::tapGes() {
    if (m_clickHideHandler) {
        m_clickHideHandler();
    }
}
