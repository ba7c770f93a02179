/*
 * Drives the kit's bars, placeholder panel, text view and code field through Qt's accessibility
 * interfaces, as a screen reader would. An audit of the whole widget tree is expected to come back
 * empty, and single elements are then looked up by role and name. The later tests change a
 * widget's state and ask the same element again, so answers have to follow the current state.
 */
#include "KTCodeSplitInputView.h"
#include "PlaceholderTextView.h"
#include "RVBigLogoNavigationView.h"
#include "RVCustomCancelNavigationView.h"
#include "RVCustomNavigationView.h"
#include "RVLogoNavigationView.h"
#include "UIAccessibilityAudit.h"
#include "UIViewPlaceholder.h"
#include "YFPlaceholderContainer.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Qt owns the returned interface, so callers must not delete it. The tests use the result without
// a null check, which relies on the object being alive and having an interface.
QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// Every bar of the shared kit: its icon buttons say what they do.
TEST(SharedKitAccessibility, BarsNameTheirIconButtons) {
    struct Bar {
        const char* what;
        // A factory rather than a finished widget: each bar is built only when its turn in the
        // loop comes and is destroyed at the end of that pass, so two bars are never audited
        // together. The declared return type lets lambdas returning different bar classes share
        // one table.
        std::function<QWidget*()> make;
        const char* buttonName;
    };
    const Bar bars[] = {
        {"custom", [] { return new RVCustomNavigationView(QStringLiteral("扫一扫"), 0); }, "返回"},
        {"custom light", [] { return new RVCustomNavigationView(QStringLiteral("扫一扫"), 1); }, "返回"},
        {"cancel", [] { return new RVCustomCancelNavigationView(QStringLiteral("选择")); }, "关闭"},
        {"logo", [] { return new RVLogoNavigationView(QRect(0, 0, 375, 88), 0); }, "关闭"},
        {"big logo", [] { return new RVBigLogoNavigationView(QRect(0, 0, 375, 120), 1); }, "关闭"},
    };
    for (const Bar& bar : bars) {
        std::unique_ptr<QWidget> view(bar.make());
        view->resize(375, 120);
        view->show();
        // An empty report means no complaints; a failure prints the report text itself along with
        // the bar's label.
        EXPECT_EQ(UIAccessibilityAudit::report(view.get()), QString()) << bar.what;
        EXPECT_NE(
            UIAccessibilityAudit::find(view.get(), QAccessible::Button, QString::fromUtf8(bar.buttonName)),
            nullptr)
            << bar.what;
    }
}

TEST(SharedKitAccessibility, ATappablePlaceholderIsAButtonNamedByItsTextThatPressesLikeATap) {
    QWidget host;
    host.resize(375, 600);
    host.show();
    int taps = 0;
    yf_showCustomPlaceholderView(&host, new QLabel(QStringLiteral("加载失败，点击重试")), [&] { ++taps; });
    YFPlaceholderContainer* container = yf_placeholderContainer(&host);
    ASSERT_NE(container, nullptr);
    QAccessibleInterface* element = accessible(container);
    EXPECT_EQ(element->role(), QAccessible::Button);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("加载失败，点击重试"));
    EXPECT_EQ(UIAccessibilityAudit::report(&host), QString());
    // Presses through the accessibility action, with no mouse event involved. The count is read
    // straight afterwards without running the event loop, so the handler has to run synchronously
    // and exactly once.
    element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, 1);

    // The interface fetched earlier is kept on purpose: its role and action list must be worked
    // out from the present handler, not fixed when the element was first queried.
    container->setYf_containerTapHandle(nullptr);
    EXPECT_EQ(element->role(), QAccessible::Grouping) << "without a handler the panel takes no taps";
    EXPECT_TRUE(element->actionInterface()->actionNames().isEmpty());
}

TEST(SharedKitAccessibility, TextViewsAndCodeInputsAreNamedByTheirPlaceholders) {
    PlaceholderTextView text;
    text.setPlaceholder(QStringLiteral("请描述您的问题"));
    EXPECT_EQ(accessible(&text)->text(QAccessible::Name), QStringLiteral("请描述您的问题"));
    text.setChangePlaceholder(QStringLiteral("回复 张三"));
    EXPECT_EQ(accessible(&text)->text(QAccessible::Name), QStringLiteral("回复 张三"));
    // Set before the next placeholder change, so the check proves that a later placeholder does
    // not overwrite an explicit name.
    text.setAccessibleName(QStringLiteral("评论"));
    text.setPlaceholder(QStringLiteral("说点什么"));
    EXPECT_EQ(accessible(&text)->text(QAccessible::Name), QStringLiteral("评论")) << "a given name stays";

    KTCodeSplitInputView code;
    code.setPlaceholderText(QStringLiteral("输入短信验证码"));
    code.setSecureTextEntry(true);
    code.resize(300, 50);
    code.show();
    QAccessibleInterface* field =
        UIAccessibilityAudit::find(&code, QAccessible::EditableText, QStringLiteral("输入短信验证码"));
    ASSERT_NE(field, nullptr);
    field->editableTextInterface()->insertText(0, QStringLiteral("1234"));
    EXPECT_EQ(code.text(), QStringLiteral("1234")) << "typed as the keyboard types";
    // One bullet per digit: "1234" reads as four bullets, while text() above still returns the
    // real digits.
    EXPECT_EQ(field->text(QAccessible::Value), QString(4, QChar(0x2022))) << "a secret code is not read out";
    EXPECT_EQ(UIAccessibilityAudit::report(&code), QString());
}

} // namespace
