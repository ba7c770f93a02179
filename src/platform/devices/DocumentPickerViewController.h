#pragma once

#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UIViewController.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>

class DocumentPickerViewController;
class QLabel;
class QPushButton;
class UITableView;

class DocumentPickerDelegate {
public:
    virtual ~DocumentPickerDelegate() = default;
    // After the picker has dismissed itself.
    virtual void documentPickerDidPickDocumentsAtURLs(DocumentPickerViewController* picker,
                                                      const QList<QUrl>& urls) = 0;
    virtual void documentPickerWasCancelled(DocumentPickerViewController* picker) { (void)picker; }
};

enum class DocumentPickerMode { Import, Open };

// The system's document picker: it browses the providers' folders (DocumentProviders) and
// hands back the file URL of the document the user taps. It dismisses itself, then tells its
// delegate. Main thread only.
class DocumentPickerViewController : public UIViewController,
                                     private UITableViewDataSource,
                                     private UITableViewDelegate {
    Q_OBJECT
public:
    DocumentPickerViewController(const QStringList& documentTypes, DocumentPickerMode mode,
                                 QObject* parent = nullptr);

    void setDelegate(DocumentPickerDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] DocumentPickerDelegate* delegate() const { return m_delegate; }
    [[nodiscard]] const QStringList& documentTypes() const { return m_documentTypes; }
    [[nodiscard]] DocumentPickerMode mode() const { return m_mode; }
    void setAllowsMultipleSelection(bool allows) { m_allowsMultipleSelection = allows; }
    [[nodiscard]] bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }

    // What the rows and buttons do.
    void openFolder(const QString& folder);
    void goUp();
    void pickDocuments(const QList<QUrl>& urls);
    void cancel();

    [[nodiscard]] const QString& currentFolder() const { return m_folder; }
    // Names in the current folder as the list shows them: folders first, then files, by name.
    [[nodiscard]] const QStringList& entries() const { return m_entries; }
    [[nodiscard]] UITableView* tableView() const { return m_tableView; }
    [[nodiscard]] QPushButton* cancelButton() const { return m_cancelButton; }

    // Hooks that a screen built on the picker may take (the app's tab-bar look).
    std::function<void()> onViewDidLoad;
    std::function<void()> onViewWillDisappear;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void reload();
    void finish(const std::function<void()>& tellDelegate);

    QStringList m_documentTypes;
    DocumentPickerMode m_mode;
    DocumentPickerDelegate* m_delegate = nullptr;
    bool m_allowsMultipleSelection = false;
    bool m_finished = false;
    QString m_folder;
    QStringList m_entries;
    QWidget* m_bar = nullptr;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_backButton = nullptr;
    UITableView* m_tableView = nullptr;

    static constexpr int kBarHeight = 56;
};
