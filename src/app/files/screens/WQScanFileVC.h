#pragma once

#include "UIViewController.h"

#include <QPushButton>

#include <memory>

class QuickLookPreviewController;
struct RVMessageItem;

// One local file shown in place by the system preview, titled with the file's name; JPEG and
// PNG pictures get a button that saves them to the photo album. A missing or unreadable file
// shows "文件已删除或已损坏". Texts are read in their own encoding; the file is never rewritten.
class WQScanFileVC : public UIViewController {
    Q_OBJECT
public:
    explicit WQScanFileVC(std::shared_ptr<RVMessageItem> messageItem, QObject* parent = nullptr);
    ~WQScanFileVC() override;

    void setFilepath(const QString& path) { m_filepath = path; }
    [[nodiscard]] const QString& filepath() const { return m_filepath; }
    [[nodiscard]] const std::shared_ptr<RVMessageItem>& messageItem() const { return m_messageItem; }

    void saveToLocal();
    // The file the preview shows: the stored file itself, whatever its text encoding.
    [[nodiscard]] QString backS() const { return m_filepath; }

    [[nodiscard]] QuickLookPreviewController* previewVC() const { return m_previewVC; }
    [[nodiscard]] QPushButton* saveBtn() const { return m_saveBtn; }
    [[nodiscard]] QWidget* noMessageBakegroudView() const { return m_noMessageBakegroudView; }

    // The exact-case suffixes that get the save button.
    [[nodiscard]] static bool isSavablePicture(const QString& path);

    inline static const QString kMissingText = QStringLiteral("文件已删除或已损坏");

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void createLoadingView();

    std::shared_ptr<RVMessageItem> m_messageItem;
    QString m_filepath;
    QuickLookPreviewController* m_previewVC = nullptr;
    QPushButton* m_saveBtn = nullptr;
    QWidget* m_noMessageBakegroudView = nullptr;
};
