#pragma once

#include <QImage>

#include <functional>

// The doodle editor: it implements this and registers as "WQPaintMainController". Push it after
// setting the picture; it calls the block with the painted picture and never closes itself.
class RVPaintEditorScreen {
public:
    virtual ~RVPaintEditorScreen() = default;
    virtual void setEditImage(const QImage& image) = 0;
    virtual void setDidClickSendPaintedImageBlock(std::function<void(const QImage& painted)> block) = 0;
};
