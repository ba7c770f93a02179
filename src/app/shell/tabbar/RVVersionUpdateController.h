#pragma once

#include "UIViewController.h"

#include <QPointer>

class QLabel;
class QTextEdit;
class RVButton;
class RVGradientButton;

// The new-version dialog over a dimmed screen: the version in the title, the release notes,
// "升级" that opens the download address, and a close button unless the update is forced.
class RVVersionUpdateController : public UIViewController {
    Q_OBJECT
public:
    explicit RVVersionUpdateController(QObject* parent = nullptr);

    void setForceUpdate(bool force) { m_forceUpdate = force; }
    [[nodiscard]] bool forceUpdate() const { return m_forceUpdate; }
    void setTargetVersion(const QString& version) { m_targetVersion = version; }
    void setTargetUrl(const QString& url) { m_targetUrl = url; }
    void setUpdateContent(const QString& content) { m_updateContent = content; }

    void updateClicked();
    void colseClicked();

    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] QTextEdit* contentView() const { return m_contentView; }
    [[nodiscard]] RVGradientButton* updateButton() const { return m_updateButton; }
    // Null for a forced update.
    [[nodiscard]] RVButton* closeButton() const { return m_closeButton; }

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void setupViews();

    bool m_forceUpdate = false;
    QString m_targetVersion;
    QString m_targetUrl;
    QString m_updateContent;
    QWidget* m_card = nullptr;
    QLabel* m_imageView = nullptr;
    QLabel* m_titleLabel = nullptr;
    QTextEdit* m_contentView = nullptr;
    RVGradientButton* m_updateButton = nullptr;
    RVButton* m_closeButton = nullptr;
};
