#pragma once

#include "DeviceSources.h"
#include "PrivateDesktop.h"
#include "PrivateNotificationBus.h"

#include <QString>

#include <gtest/gtest.h>

// The person's desktop services on private stand-ins for one test program: a recording
// notification service on a private session bus and, for a window among others, a private X
// display with a window manager. Made once by a global of the program, before anything opens the
// display or the bus.
class DesktopStandIns {
public:
    enum class Parts { NotificationBus, DisplayAndNotificationBus };

    explicit DesktopStandIns(Parts parts) {
        if (parts == Parts::DisplayAndNotificationBus) {
            s_error = prefixed(QStringLiteral("no private desktop: "), PrivateDesktop::start());
        }
        if (s_error.isEmpty()) {
            s_error = prefixed(QStringLiteral("no private session bus: "),
                               PrivateNotificationBus::startSessionBus());
        }
    }
    // Why they could not start; empty when they did.
    static const QString& error() { return s_error; }

private:
    static QString prefixed(const QString& what, const QString& error) {
        return error.isEmpty() ? error : what + error;
    }
    static inline QString s_error;
};

// The client's shell (Shell: a shell fixture) on those stand-ins: each case uses the real device
// services and finds only its own notifications recorded; it is skipped where they could not
// start.
template <typename Shell> class OnDesktopStandIns : public Shell {
protected:
    void SetUp() override {
        if (!DesktopStandIns::error().isEmpty()) {
            GTEST_SKIP() << DesktopStandIns::error().toStdString();
        }
        ASSERT_TRUE(bus().isUp()) << bus().error().toStdString();
        bus().clear();
        Shell::SetUp();
        DeviceSources::setKind(DeviceSourceKind::Real);
    }
    void TearDown() override {
        DeviceSources::setKind(DeviceSourceKind::Synthetic);
        if (DesktopStandIns::error().isEmpty()) {
            Shell::TearDown();
        }
    }
    static PrivateNotificationBus& bus() { return PrivateNotificationBus::shared(); }
};
