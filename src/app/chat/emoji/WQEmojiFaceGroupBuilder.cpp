/*
 * Makes the rows of the face group out of plain lists, keeping no state of its own. Faces keep the
 * order of their list, system emoji are sorted by the number their key starts with, and the recent
 * row takes stored records first and is filled up with faces. faceGroup then joins the three rows
 * into one group.
 */
#include "WQEmojiFaceGroupBuilder.h"

#include "WQEmojiBundle.h"

#include <QSet>

#include <algorithm>

namespace {
const QString kFaceItemGroup = QStringLiteral("1");
const QString kFaceBarIcon = QStringLiteral("icon_chat_input_emoji_bar_face");
} // namespace

WQEmojiRow WQEmojiFaceGroupBuilder::faces(const QStringList& faceList) {
    WQEmojiRow row;
    row.reserve(faceList.size());
    for (const QString& code : faceList) {
        auto face = std::make_shared<WQEmoji>();
        face->type = 0;
        face->groupID = kFaceItemGroup;
        face->emojiName = WQEmojiBundle::faceNameOfCode(code);
        row.append(std::move(face));
    }
    return row;
}

qint64 WQEmojiFaceGroupBuilder::leadingNumber(const QString& key) {
    qsizetype end = 0;
    // isDigit() also accepts digits of other scripts, so the 128 limit keeps to ASCII. "12_a"
    // gives 12; a key with no leading digit, or with a number too big for qint64, gives 0.
    while (end < key.size() && key.at(end).isDigit() && key.at(end).unicode() < 128) {
        ++end;
    }
    bool ok = false;
    const qint64 value = key.left(end).toLongLong(&ok);
    return ok ? value : 0;
}

WQEmojiRow WQEmojiFaceGroupBuilder::systemEmoji(const QList<std::pair<QString, QString>>& emojisList) {
    auto entries = emojisList;
    // Compared as numbers, so "9" comes before "10", which a text comparison would reverse. The
    // sort is stable: keys with equal numbers, such as those that give 0, keep the list's order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& left, const auto& right) {
        return leadingNumber(left.first) < leadingNumber(right.first);
    });
    WQEmojiRow row;
    row.reserve(entries.size());
    for (const auto& [key, character] : entries) {
        auto emoji = std::make_shared<WQEmoji>();
        emoji->type = 1;
        emoji->groupID = kFaceItemGroup;
        emoji->emojiName = key;
        emoji->setEmojiPath(character);
        row.append(std::move(emoji));
    }
    return row;
}

WQEmojiRow WQEmojiFaceGroupBuilder::recentRow(const RVEmojiList& stored, const WQEmojiRow& faces,
                                              const QHash<QString, QString>& emojiCache) {
    WQEmojiRow row;
    QSet<QString> storedNames;
    for (const auto& record : stored) {
        if (!record || row.size() >= kRecentCount) {
            continue;
        }
        // A copy, so that setting the path leaves the stored record alone. A system emoji whose
        // key is not in the cache gets an empty path.
        auto emoji = std::make_shared<WQEmoji>(*record);
        if (emoji->type == 1) {
            emoji->setEmojiPath(emojiCache.value(emoji->emojiName));
        }
        storedNames.insert(emoji->emojiName);
        row.append(std::move(emoji));
    }
    // Fills the places left, passing over names already in the row: with a limit of 7 and 3 stored
    // records, the first 4 faces not among them follow. These are the shared face items, not
    // copies.
    for (const auto& face : faces) {
        if (row.size() >= kRecentCount) {
            break;
        }
        if (!storedNames.contains(face->emojiName)) {
            row.append(face);
        }
    }
    return row;
}

std::shared_ptr<const WQEmojiGroup>
WQEmojiFaceGroupBuilder::faceGroup(WQEmojiRow faces, WQEmojiRow systemEmoji, WQEmojiRow recent) {
    auto group = std::make_shared<WQEmojiGroup>();
    group->type = 0;
    group->groupID = QStringLiteral("0");
    group->groupIcon = kFaceBarIcon;
    group->groupIconHigh = kFaceBarIcon;
    group->data = std::move(faces);
    group->emojiData = std::move(systemEmoji);
    group->recentData = std::move(recent);
    return group;
}
