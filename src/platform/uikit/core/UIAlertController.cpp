/*
 * Collects actions, text fields and an optional header, builds them into panels in loadView, and
 * places the panels in layoutPanels on each layout pass. Whatever buildPanel reads has to be set
 * before the view loads, since later additions get no widgets. A button tap, Escape and a
 * background tap lead to triggerAction or, for want of a cancel action, to a plain dismissal.
 * These paths share m_dismissing, so the first one wins, and a handler runs in the completion of
 * the dismissal. m_buttons records buttons in the order they are made, which the later restyling
 * depends on.
 */
#include "UIAlertController.h"

#include "DeviceProfile.h"
#include "Log.h"
#include "UIAccessibility.h"
#include "UIKeyboardNavigation.h"
#include "UIScrollView.h"
#include "UIView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kAlertWidth = 270;
constexpr int kSheetMargin = 8;
constexpr int kButtonHeight = 44;
constexpr int kSheetButtonHeight = 57;

// Cancel shares the blue of a default action; makeButton sets it apart with bold type instead.
QString colorFor(UIAlertActionStyle style) {
    return style == UIAlertActionStyle::Destructive ? QStringLiteral("#FF3B30") : QStringLiteral("#007AFF");
}

// A word-wrapped label's size hint is for a width of its own choosing: the height that counts is
// the one at the width it is given.
int heightAtWidth(QWidget* widget, int width) {
    // A panel that holds nothing but fixed-height buttons has no height-for-width and falls back
    // on its size hint.
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

// Matches the exact border text that makeButton writes. If the wording there changes, this finds
// nothing and the line stays without any error.
void removeTopLine(QAbstractButton* button) {
    button->setStyleSheet(button->styleSheet().remove(QStringLiteral("border-top: 1px solid #DBDBDF;")));
}

QLabel* makeLabel(const QString& text, int pixelSize, bool bold, const QString& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Wrapping is what gives the label a height that depends on its width, which fitPanel measures
    // through heightAtWidth.
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
    return label;
}

} // namespace

UIAlertController::UIAlertController(const QString& title, const QString& message,
                                     UIAlertControllerStyle style, QObject* parent)
    : UIViewController(parent), m_message(message), m_style(style) {
    setTitle(title);
    setModalPresentationStyle(UIModalPresentationStyle::OverFullScreen);
    setModalTransitionStyle(UIModalTransitionStyle::CrossDissolve);
    setPresentationDimming(0.4);
    // Replaces the member's default of true for an alert, which then ignores background taps until
    // setDismissOnBackgroundTap turns them on.
    m_backgroundTapDismisses = style == UIAlertControllerStyle::ActionSheet;
}

UIAlertController* UIAlertController::alertControllerWithTitle(const QString& title, const QString& message,
                                                               UIAlertControllerStyle style) {
    return new UIAlertController(title, message, style);
}

void UIAlertController::addAction(const std::shared_ptr<UIAlertAction>& action) {
    if (!action) {
        return;
    }
    // The first cancel action stays and a later one is dropped. Escape, the background tap and the
    // button order all look for a single cancel action.
    if (action->style() == UIAlertActionStyle::Cancel) {
        for (const auto& existing : m_actions) {
            if (existing->style() == UIAlertActionStyle::Cancel) {
                logWarning(QStringLiteral("An alert can have only one cancel action; \"%1\" is ignored")
                               .arg(action->title()));
                return;
            }
        }
    }
    m_actions.append(action);
}

void UIAlertController::addTextField(const std::function<void(QLineEdit*)>& configure) {
    if (m_style != UIAlertControllerStyle::Alert) {
        logWarning(QStringLiteral("Text fields can only be added to an alert"));
        return;
    }
    m_textFieldSetups.append(configure);
    // Fields exist from the moment they are added, so callers can read and configure them.
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("alertTextField"));
    // Runs once, at once, while the field has no parent yet. The height and style sheet that
    // buildPanel sets later replace any set here.
    if (configure) {
        configure(field);
    }
    m_textFields.append(field);
}

// Fields destroyed elsewhere are skipped, so an index matches the order of addition only while all
// of them still exist.
QList<QLineEdit*> UIAlertController::textFields() const {
    QList<QLineEdit*> fields;
    for (const auto& field : m_textFields) {
        if (field) {
            fields.append(field);
        }
    }
    return fields;
}

void UIAlertController::setHeaderView(QWidget* header) {
    // Only remembered here: buildPanel puts it into the layout, which gives it a new parent. The
    // QPointer turns null if the header is destroyed first.
    m_header = header;
}

// Compares addresses and does not dereference the action. The answer is also null for an action
// that addAction refused or whose button is gone.
QAbstractButton* UIAlertController::buttonForAction(const UIAlertAction* action) const {
    for (const auto& [owner, button] : m_buttons) {
        if (owner == action) {
            return button;
        }
    }
    return nullptr;
}

// A disabled action returns before m_dismissing is set, so the alert stays open for another
// choice. Nothing here clears the flag afterwards, so one controller delivers at most one choice.
// The completion holds its own shared pointer, which keeps the action alive until its handler has
// run.
void UIAlertController::triggerAction(const std::shared_ptr<UIAlertAction>& action) {
    if (m_dismissing || !action || !action->isEnabled()) {
        return;
    }
    m_dismissing = true;
    // The handler runs once the sheet is gone, so it may present the next screen.
    dismissViewController(true, [action] { action->runHandler(); });
}

QAbstractButton* UIAlertController::makeButton(const std::shared_ptr<UIAlertAction>& action,
                                               QWidget* parent) {
    auto* button = new QPushButton(action->title(), parent);
    button->setObjectName(QStringLiteral("alertAction"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    const bool sheet = m_style == UIAlertControllerStyle::ActionSheet;
    button->setFixedHeight(sheet ? kSheetButtonHeight : kButtonHeight);
    QFont font = button->font();
    font.setPixelSize(sheet ? 20 : 17);
    font.setBold(action->style() == UIAlertActionStyle::Cancel);
    button->setFont(font);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; border-top: 1px solid #DBDBDF; "
                       "background: transparent; } QPushButton:pressed { background: #E5E5EA; } "
                       "QPushButton:disabled { color: #B0B0B5; }")
            .arg(colorFor(action->style())));
    // The observer hears only of later changes, so the present state is copied first.
    button->setEnabled(action->isEnabled());
    // The action is shared and may outlive the button; the guard makes a late setEnabled do
    // nothing. An action has room for one observer, so building another button for it takes the
    // notifications away from this one.
    QPointer<QPushButton> guard(button);
    action->setEnabledObserver([guard](bool enabled) {
        if (guard) {
            guard->setEnabled(enabled);
        }
    });
    // The connection does not keep the action alive. If it is gone, lock() gives null, which
    // triggerAction ignores.
    std::weak_ptr<UIAlertAction> weak = action;
    connect(button, &QPushButton::clicked, this, [this, weak] { triggerAction(weak.lock()); });
    // The order of appending matters: buildPanel picks its first and last button from this list.
    m_buttons.append({action.get(), button});
    return button;
}

// Builds the main panel, or with cancelGroup the separate one under a sheet. A sheet with Copy,
// Share and Cancel gets Copy and Share in the first and Cancel alone in the second.
QWidget* UIAlertController::buildPanel(bool cancelGroup) {
    auto* panel = new QFrame(view());
    panel->setObjectName(cancelGroup ? QStringLiteral("alertCancelPanel") : QStringLiteral("alertPanel"));
    // The selector names the panel, because a plain QFrame rule would also reach the labels
    // inside, QLabel being a QFrame.
    panel->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: #F9F9F9; border-radius: 13px; }").arg(panel->objectName()));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (cancelGroup) {
        for (const auto& action : m_actions) {
            if (action->style() == UIAlertActionStyle::Cancel) {
                QAbstractButton* button = makeButton(action, panel);
                removeTopLine(button);
                column->addWidget(button);
            }
        }
        return panel;
    }
    const bool sheet = m_style == UIAlertControllerStyle::ActionSheet;
    // Title and message scroll when they need more room than the screen has beside the buttons.
    auto* headerScroll = new UIScrollView(panel);
    headerScroll->setObjectName(QStringLiteral("alertHeader"));
    // Gets its geometry from fitPanel, which also tells the scroll view how large the content is.
    auto* header = new QWidget(headerScroll->contentView());
    header->setObjectName(QStringLiteral("alertHeaderContent"));
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, sheet ? 14 : 20, 16, sheet ? 14 : 18);
    headerColumn->setSpacing(4);
    // Takes the place of title and message only; text fields still follow below it.
    if (m_header) {
        // A custom header brings its own insets.
        headerColumn->setContentsMargins(0, 0, 0, 0);
        headerColumn->addWidget(m_header);
    } else {
        const QString grey = QStringLiteral("#8F8F8F");
        if (!title().isEmpty()) {
            headerColumn->addWidget(
                makeLabel(title(), sheet ? 13 : 17, true, sheet ? grey : QStringLiteral("#000000"), header));
        }
        if (!m_message.isEmpty()) {
            headerColumn->addWidget(
                makeLabel(m_message, 13, false, sheet ? grey : QStringLiteral("#000000"), header));
        }
    }
    for (const auto& field : m_textFields) {
        if (field) {
            // From here the header owns the field, which had no parent since addTextField.
            field->setParent(header);
            field->setFixedHeight(28);
            field->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #C8C8CC; "
                                                "border-radius: 4px; padding: 0 4px; }"));
            headerColumn->addWidget(field);
        }
    }
    const bool hasHeader = m_header || !title().isEmpty() || !m_message.isEmpty() || !m_textFields.isEmpty();
    // Hiding the scroll view also tells fitPanel to skip measuring the header.
    headerScroll->setVisible(hasHeader);
    column->addWidget(headerScroll);
    m_headerContent = header;
    m_headerScroll = headerScroll;

    // A sheet leaves its cancel action out here because it goes into the second panel; an alert
    // keeps them all.
    QList<std::shared_ptr<UIAlertAction>> ordered;
    for (const auto& action : m_actions) {
        if (!sheet || action->style() != UIAlertActionStyle::Cancel) {
            ordered.append(action);
        }
    }
    // An alert's cancel action goes first of a pair and last of a list, as on the phone.
    if (!sheet) {
        auto cancel = std::find_if(ordered.begin(), ordered.end(),
                                   [](const auto& a) { return a->style() == UIAlertActionStyle::Cancel; });
        if (cancel != ordered.end()) {
            // Copied before erase, which invalidates the iterator.
            auto action = *cancel;
            ordered.erase(cancel);
            // The size is taken after the removal, so 1 means a pair. OK, Cancel becomes Cancel,
            // OK; Delete, Cancel, Save becomes Delete, Save, Cancel; a lone Cancel is simply put
            // back.
            if (ordered.size() == 1) {
                ordered.prepend(action);
            } else {
                ordered.append(action);
            }
        }
    }
    // Two actions share a row; one, or three and more, are stacked, as are the actions of a sheet.
    if (!sheet && ordered.size() == 2) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        for (const auto& action : ordered) {
            row->addWidget(makeButton(action, panel));
        }
        // makeButton has just appended the row's right-hand button, so it is the last entry. The
        // added left border draws the line between the two, and depends on the same border text as
        // removeTopLine.
        QAbstractButton* second = m_buttons.last().second;
        second->setStyleSheet(second->styleSheet().replace(
            QStringLiteral("border-top: 1px solid #DBDBDF;"),
            QStringLiteral("border-top: 1px solid #DBDBDF; border-left: 1px solid #DBDBDF;")));
        column->addLayout(row);
    } else {
        for (const auto& action : ordered) {
            column->addWidget(makeButton(action, panel));
        }
    }
    // The first entry belongs to this panel because loadView builds the main panel before the
    // cancel panel.
    if (!hasHeader && !ordered.isEmpty()) {
        // No line above the first button when nothing is above it.
        removeTopLine(m_buttons.first().second);
    }
    return panel;
}

void UIAlertController::loadView() {
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("alertView"));
    root->setAttribute(Qt::WA_TranslucentBackground);
    // The screen reader meets the whole alert, its panels inside, as one modal element.
    UIAccessibility::setRole(root, m_style == UIAlertControllerStyle::Alert ? QAccessible::AlertMessage
                                                                            : QAccessible::Dialog);
    QString name = title().isEmpty() ? m_message : title();
    // A title of blanks alone counts as no name and gets the stock one, with the message still
    // given as description.
    if (name.trimmed().isEmpty()) {
        name = m_style == UIAlertControllerStyle::Alert ? kUntitledAlertName : kUntitledSheetName;
    }
    root->setAccessibleName(name);
    // Without a title the message is already the name, and repeating it would have it read twice.
    // An empty title with the message "Saved" gives the name "Saved" and no description.
    root->setAccessibleDescription(title().isEmpty() ? QString() : m_message);
    // Escape is the cancel action; an alert without one waits for a choice.
    UIKeyboardNavigation::setEscape(root, [this] {
        for (const auto& action : m_actions) {
            if (action->style() == UIAlertActionStyle::Cancel) {
                triggerAction(action);
                // Returns even when the cancel action is disabled and triggerAction refused it, so
                // Escape then leaves the sheet open.
                return;
            }
        }
        if (m_style == UIAlertControllerStyle::ActionSheet && !m_dismissing) {
            m_dismissing = true;
            dismissViewController(true);
        }
    });
    // Must come before buildPanel, which makes its panels children of view().
    setView(root);
    root->installEventFilter(this);
    m_panel = buildPanel(false);
    const bool hasCancel = std::any_of(m_actions.begin(), m_actions.end(), [](const auto& a) {
        return a->style() == UIAlertActionStyle::Cancel;
    });
    if (m_style == UIAlertControllerStyle::ActionSheet && hasCancel) {
        m_cancelPanel = buildPanel(true);
    }
    layoutPanels();
}

void UIAlertController::viewDidLayoutSubviews() {
    layoutPanels();
}

void UIAlertController::layoutPanels() {
    // Nothing can be placed until loadView has built the main panel.
    if (!m_panel) {
        return;
    }
    const QRect bounds = view()->rect();
    if (m_style == UIAlertControllerStyle::Alert) {
        // A custom header may ask for more room than the standard width, up to the edge distance.
        const int wanted = m_header ? std::max(kAlertWidth, m_header->sizeHint().width()) : kAlertWidth;
        // With bounds 390 wide, an edge distance of 40 and a header asking for 320, the width is
        // min(320, 390 - 80) = 310.
        const int width = std::min(wanted, bounds.width() - 2 * m_edgeDistance);
        // Clear of the status bar, and as far from the bottom.
        const int inset = std::max(m_edgeDistance, DeviceProfile::current().statusBarHeight);
        // A height of 844 and a status bar of 47 leave 844 - 94 = 750 as room.
        const int height = fitPanel(width, bounds.height() - 2 * inset);
        m_panel->setGeometry((bounds.width() - width) / 2, (bounds.height() - height) / 2, width, height);
        return;
    }
    const int margin = std::max(kSheetMargin, m_edgeDistance);
    const int width = bounds.width() - 2 * margin;
    // The sheet is stacked upwards from here. With a height of 844 and a home indicator of 34,
    // bottom is 844 - 34 - 8 = 802. A cancel panel 57 high then spans 745 to 802 and moves bottom
    // to 737, which leaves the gap of 8 above it.
    int bottom = bounds.height() - DeviceProfile::current().homeIndicatorHeight - kSheetMargin;
    if (m_cancelPanel) {
        m_cancelPanel->setFixedWidth(width);
        const int height = heightAtWidth(m_cancelPanel, width);
        m_cancelPanel->setGeometry(margin, bottom - height, width, height);
        bottom -= height + kSheetMargin;
    }
    const int top = DeviceProfile::current().statusBarHeight + kSheetMargin;
    // The room is what remains between the status bar and the cancel panel. Measuring comes first,
    // as the panel hangs from its bottom edge and its top follows from the height.
    const int height = fitPanel(width, bottom - top);
    m_panel->setGeometry(margin, bottom - height, width, height);
}

// Measures in two passes: the full header height, then the panel with the header collapsed, which
// gives the height of the buttons. The header gets what is left. With room 750, buttons of 88 and
// a header wanting 700, it is cut to 662 and scrolls; one wanting 100 keeps it, and the panel is
// 188 high.
int UIAlertController::fitPanel(int width, int room) {
    m_panel->setFixedWidth(width);
    // isHidden() reads the view's own flag. isVisible() would be false as well while the alert is
    // not yet on screen, and the header would go unmeasured.
    if (!m_headerScroll->isHidden()) {
        const int wanted = heightAtWidth(m_headerContent, width);
        m_headerContent->setGeometry(0, 0, width, wanted);
        m_headerScroll->setContentSize(QSizeF(width, wanted));
        m_headerScroll->setFixedHeight(0);
        // Layouts cache their size hints, so the cache is dropped before the new height is
        // measured.
        m_panel->layout()->invalidate();
        const int buttons = heightAtWidth(m_panel, width);
        // When the buttons alone exceed the room, max() keeps the header at 0 rather than
        // negative, and the result below is capped at room.
        m_headerScroll->setFixedHeight(std::min(wanted, std::max(0, room - buttons)));
    }
    m_panel->layout()->invalidate();
    return std::min(heightAtWidth(m_panel, width), room);
}

bool UIAlertController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::MouseButtonRelease && m_backgroundTapDismisses) {
        // The position is relative to the root view, as are the geometries of the panels, its
        // children, so they compare directly.
        const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
        const bool onPanel = m_panel->geometry().contains(point) ||
                             (m_cancelPanel && m_cancelPanel->geometry().contains(point));
        if (!onPanel) {
            std::shared_ptr<UIAlertAction> cancel;
            for (const auto& action : m_actions) {
                if (action->style() == UIAlertActionStyle::Cancel) {
                    cancel = action;
                }
            }
            if (cancel) {
                // A disabled cancel action is refused there, and the tap then leaves the sheet
                // open.
                triggerAction(cancel);
            } else if (!m_dismissing) {
                m_dismissing = true;
                dismissViewController(true);
            }
        }
    }
    return UIViewController::eventFilter(watched, event);
}
