/*
 * Shows one file in a preview view, asking the item callback for its path on each reload.
 */
#include "QuickLookPreviewController.h"

#include "FilePreviewView.h"

QuickLookPreviewController::QuickLookPreviewController(QObject* parent) : UIViewController(parent) {}

void QuickLookPreviewController::viewDidLoad() {
    m_previewView = new FilePreviewView(view());
    reloadData();
}

void QuickLookPreviewController::viewDidLayoutSubviews() {
    if (m_previewView) {
        m_previewView->setGeometry(view()->rect());
    }
}

void QuickLookPreviewController::reloadData() {
    // Before the view loads this does nothing; viewDidLoad reloads after creating it.
    if (m_previewView) {
        m_previewView->setFilePath(m_previewItem ? m_previewItem() : QString());
    }
}
