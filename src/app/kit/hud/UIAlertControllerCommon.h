#pragma once

#include <QString>

class UIAlertController;

// A new alert whose header is the client's common text header; the caller adds its actions and
// presents it. A tap on the dimmed background does not dismiss it.
UIAlertController* factoryCommonAlertCtl(const QString& text);
