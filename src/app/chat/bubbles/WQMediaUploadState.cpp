/*
 * Lets the row draw its progress or its waiting state through one of two callbacks, then updates a
 * status label that is made on first use and kept until removeLabel() deletes it.
 */
#include "WQMediaUploadState.h"

#include "RVMessageItem.h"
#include "WQMediaSendState.h"

#include <QLabel>

WQMediaUploadState::WQMediaUploadState(QWidget* contentView, QWidget* bubble)
    : m_contentView(contentView), m_bubble(bubble) {}

void WQMediaUploadState::show(const RVMessageItem& message,
                              const std::function<void(double progress)>& setProgress,
                              const std::function<void()>& waiting) {
    // The file URL is tested first, so it outranks the manager's running upload.
    if (!message.fileurl.isEmpty()) {
        setProgress(WQMediaSendState::kUploadedProgress);
    } else if (WQMediaSendState::isUploadingMessage(message)) {
        setProgress(WQMediaSendState::uploadPercent());
    } else {
        waiting();
    }
    if (!m_label) {
        m_label = WQMediaSendState::makeSendStatusLabel(m_contentView, m_bubble);
    }
    m_label->setText(WQMediaSendState::sendStatusText(message.status));
    m_label->show();
}

void WQMediaUploadState::removeLabel() {
    delete m_label;
    // Reset so that the next show() makes a new label.
    m_label = nullptr;
}
