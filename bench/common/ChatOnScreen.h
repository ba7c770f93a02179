#pragma once

// A chat screen open in a window of the phone's size, as the benchmarks of the chat use it:
// opened on a peer, first frame waited for, and flung back through its history a frame at a
// time, with each frame's time kept.

#include "FirstPaint.h"

#include "DeviceProfile.h"
#include "RVContactItem.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "WQMT_BaseChatController.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <vector>

class ChatOnScreen {
public:
    explicit ChatOnScreen(qint64 peer) {
        RVContactItem contact;
        contact.contactId = peer;
        contact.groupId = peer;
        contact.setNickname(QStringLiteral("客服"));
        window->resize(DeviceProfile::current().screenWidth, DeviceProfile::current().screenHeight);
        screen->configCurrentChatViewController(contact, 1);
        stack = new UINavigationController(screen);
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        FirstPaint([this] { return static_cast<QWidget*>(screen->messageTableView()); }).wait();
    }
    ~ChatOnScreen() {
        window.reset();
        QCoreApplication::processEvents();
    }

    [[nodiscard]] int bubbles() const {
        return int(std::count_if(screen->messageArray().begin(), screen->messageArray().end(),
                                 [](const auto& m) { return m->categoryType() != 1; }));
    }

    // Flings back until `rows` bubbles are loaded and the top is reached, moving `step` points a
    // frame; answers each frame's milliseconds, or nothing when the history stopped coming.
    std::vector<double> flingBack(int rows, double step) {
        UITableView* table = screen->messageTableView();
        // The opening has settled; the finger goes down.
        screen->table()->scrollViewDidEndDecelerating(table);
        screen->table()->scrollViewWillBeginDragging(table);
        std::vector<double> frames;
        // Restarted by every frame that moves or brings rows; runs only while stuck at the top.
        QElapsedTimer stalled;
        stalled.start();
        int loaded = bubbles();
        while (bubbles() < rows || table->contentOffset().y() > 0) {
            QElapsedTimer frame;
            frame.start();
            const double y = table->contentOffset().y();
            table->setContentOffset(QPointF(0, std::max(-60.0, y - step)));
            if (y <= 0) {
                // At the top: the release asks for the next page.
                screen->table()->scrollViewDidEndDecelerating(table);
                screen->table()->scrollViewWillBeginDragging(table);
            }
            QCoreApplication::processEvents();
            frames.push_back(double(frame.nsecsElapsed()) / 1e6);
            if (y > 0 || bubbles() > loaded) {
                stalled.restart();
            }
            loaded = bubbles();
            if (stalled.elapsed() > 10'000) {
                return {};
            }
        }
        return frames;
    }

    std::unique_ptr<UIWindow> window = std::make_unique<UIWindow>();
    WQMT_BaseChatController* screen = new WQMT_BaseChatController();
    UINavigationController* stack = nullptr;
};
