#pragma once

#include "IndexPath.h"

#include <QString>

#include <functional>

class UITableView;
class WQBaseMessageCell;
struct RVMessageItem;

// Which row class shows a message, how high its row is, and the byte-count and file-state
// texts of file rows. Heights come from the message alone (through the chat caches), never from
// a laid-out row. Main thread only.
class WQTableViewCellUtility {
public:
    using CellFactory = std::function<WQBaseMessageCell*(const QString& reuseIdentifier)>;

    // A waiting row of the message's class, or a new one. A class whose bubble is not
    // registered gets a bare base row under the same identifier.
    [[nodiscard]] static WQBaseMessageCell*
    dequeueReusableWQMessageCellWithMessage(const RVMessageItem& message, const IndexPath& indexPath,
                                            UITableView* tableView);
    // The row class (and reuse identifier) of a message: by kind, GIF pictures apart.
    [[nodiscard]] static QString cellClassNameForMessage(const RVMessageItem& message);
    // Bubble classes plug in here under their class names; the rows of this folder are built in.
    static void registerCellClass(const QString& className, CellFactory factory);

    // chatType: 1 one-to-one, 2 group, 3 the user's own computer.
    [[nodiscard]] static double heightForRowWithMessage(const RVMessageItem& message, qint64 chatType);
    // The widest a text line may be in a text bubble: screen width - 153.
    [[nodiscard]] static int textMaxWidth();
    // The text height of a text row: the display text, plus the quoted reply and 2 when there is one.
    [[nodiscard]] static double textContentHeight(const RVMessageItem& message, qint64 chatType);

    // "1023B", "1.00KB", "5120.00M" (fileSizeText, as everywhere a size shows).
    [[nodiscard]] static QString translateDisplayFileSize(qint64 size);
    // My file: its send state; someone else's: whether it is downloaded. Null for a send state
    // without text.
    [[nodiscard]] static QString backtrackFileSendState(const RVMessageItem& message);

    static constexpr int kTextFontSize = 16;
    static constexpr double kUnknownKindHeight = 0.01;
};
