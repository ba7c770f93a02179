#pragma once

#include "UIViewController.h"

#include <functional>

class FilePreviewView;

// The system's preview screen of one file. The item is asked for each time the view loads
// (previewItem), so a data source sees the file as it is then.
class QuickLookPreviewController : public UIViewController {
    Q_OBJECT
public:
    explicit QuickLookPreviewController(QObject* parent = nullptr);

    void setPreviewItem(std::function<QString()> previewItem) { m_previewItem = std::move(previewItem); }
    void reloadData();
    [[nodiscard]] FilePreviewView* previewView() const { return m_previewView; }

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    std::function<QString()> m_previewItem;
    FilePreviewView* m_previewView = nullptr;
};
