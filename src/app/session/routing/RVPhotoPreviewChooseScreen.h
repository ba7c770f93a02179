#pragma once

#include <QList>

#include <functional>
#include <memory>

class RVPhotoItem;

// The full-screen preview of pictures a form has already chosen, with a delete button: it
// implements this and registers as "RVPhotoPreviewChooseController". Set the pictures and the
// page to open at, push it, then set the delete block, which gets the index of a deleted picture.
class RVPhotoPreviewChooseScreen {
public:
    virtual ~RVPhotoPreviewChooseScreen() = default;
    virtual void setModelArray(const QList<std::shared_ptr<RVPhotoItem>>& items) = 0;
    virtual void setCurrentModelIndex(int index) = 0;
    virtual void setDidPreviewChooseCtlDeleteBlock(std::function<void(int index)> block) = 0;
};
