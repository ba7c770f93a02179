#pragma once

#include <QList>

#include <functional>
#include <memory>

struct RVMessageItem;

// The picker of files sent or received in any chat, behind the composer's file item: it
// implements this and registers as "RVFilePickerController". The presenter wraps it in a
// navigation controller, presents it and sets both blocks first.
class RVFilePickerScreen {
public:
    using SendFileClickBlock = std::function<void(const QList<std::shared_ptr<RVMessageItem>>& files)>;
    using SelectICloudFileBlock = std::function<void()>;

    virtual ~RVFilePickerScreen() = default;
    // The ticked file messages, in the order they were ticked; called before the picker closes.
    virtual void setSendFileClickBlock(SendFileClickBlock block) = 0;
    // Called once the picker has closed itself for the document picker ("iCloud"); the
    // presenter then asks RVDocumentManager (app_documents) for a document.
    virtual void setSelectICloudFileBlock(SelectICloudFileBlock block) = 0;
};
