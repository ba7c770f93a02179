#pragma once

#include <QWebEngineView>

#include <functional>

// A web view whose page hands the focus on (Tab past its last link, Shift+Tab before its first)
// to whoever was set to take it, rather than to the next widget of Qt's focus chain.
class WebEngineView : public QWebEngineView {
public:
    explicit WebEngineView(QWidget* parent = nullptr) : QWebEngineView(parent) {}
    void setFocusPassedOn(std::function<void(bool forward)> passOn) { m_passOn = std::move(passOn); }

protected:
    bool focusNextPrevChild(bool next) override;

private:
    std::function<void(bool forward)> m_passOn;
};
