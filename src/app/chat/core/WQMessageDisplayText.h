#pragma once

#include <QString>

// The text a bubble shows for a text message's segment content: text runs as they stand, a
// custom emoji as its "[name]" face code (the emoji label draws the codes it knows), an
// @-mention as "@name"; the quoted reply is left out (the bubble shows it apart) and so are
// size dimensions. A content without segments is shown as it is.
class WQMessageDisplayText {
public:
    [[nodiscard]] static QString displayText(const QString& content);
};
