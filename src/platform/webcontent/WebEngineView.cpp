#include "WebEngineView.h"

bool WebEngineView::focusNextPrevChild(bool next) {
    // Qt also asks a view that is being hidden with the focus inside it; that is no Tab of the
    // page's.
    if (!m_passOn || !isVisible()) {
        return QWebEngineView::focusNextPrevChild(next);
    }
    m_passOn(next);
    return true;
}
