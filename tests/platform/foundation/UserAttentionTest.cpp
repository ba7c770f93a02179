// Whether the user can see the window, as the offscreen platform and the app state tell it; the
// window manager's minimising and covering are tested end to end (e2e_shell_window_tests).
#include "UserAttention.h"
#include "AppState.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QWindow>

#include <gtest/gtest.h>

using namespace testing_support;

TEST(UserAttention, AFocusedWindowIsSeenUntilItIsMinimisedHiddenOrTheAppGoesToTheBackground) {
    auto& attention = UserAttention::shared();
    QSignalSpy changes(&attention, &UserAttention::windowSeenChanged);
    QWindow window;
    window.resize(100, 100);
    window.show();
    window.requestActivate();
    ASSERT_TRUE(waitFor([&] { return attention.windowSeen(); }));

    window.setWindowStates(Qt::WindowMinimized);
    ASSERT_TRUE(waitFor([&] { return !attention.windowSeen(); }));
    window.setWindowStates(Qt::WindowNoState);
    window.requestActivate();
    ASSERT_TRUE(waitFor([&] { return attention.windowSeen(); }));

    AppState::shared().enterBackground();
    EXPECT_FALSE(attention.windowSeen());
    AppState::shared().enterForeground();
    AppState::shared().becomeActive();
    EXPECT_TRUE(attention.windowSeen());

    window.hide();
    ASSERT_TRUE(waitFor([&] { return !attention.windowSeen(); }));
    // Each change was told once, in order.
    QList<bool> told;
    for (const QList<QVariant>& change : changes) {
        told << change.first().toBool();
    }
    EXPECT_EQ(told, (QList<bool>{true, false, true, false, true, false}));
}
