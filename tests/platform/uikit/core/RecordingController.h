#pragma once

#include "UIViewController.h"

#include "KitTestHelpers.h"

#include <QStringList>

// A screen that writes every lifecycle callback into a shared log as "name.callback".
class RecordingController : public UIViewController {
public:
    RecordingController(QString name, QStringList* log) : m_name(std::move(name)), m_log(log) {}
    [[nodiscard]] const QString& name() const { return m_name; }

protected:
    void viewDidLoad() override { m_log->append(m_name + ".load"); }
    void viewWillAppear(bool) override { m_log->append(m_name + ".willAppear"); }
    void viewDidAppear(bool) override { m_log->append(m_name + ".didAppear"); }
    void viewWillDisappear(bool) override {
        m_log->append(m_name +
                      (isMovingFromParentViewController() ? ".willDisappear(moving)" : ".willDisappear"));
    }
    void viewDidDisappear(bool) override { m_log->append(m_name + ".didDisappear"); }

private:
    QString m_name;
    QStringList* m_log;
};
