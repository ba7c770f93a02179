/*
 * Reads the composer's text for two purposes: to find how many units a delete or a length cut
 * takes away, and to turn it into the content string that is sent. Sending goes one way: inputRuns
 * breaks the text into typed, emoji and mention runs, and messageContent has WQMessageUtility
 * split those into items, puts the quote in front and gets the string made from the list. Nothing
 * is kept between calls except the two compiled patterns, each built on first use.
 */
#include "WQComposerTextRules.h"

#include "TextLimit.h"
#include "WQEmojiBundle.h"
#include "WQMessageUtility.h"
#include "WQTextAttachment.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

qsizetype WQComposerTextRules::faceTokenLengthAtEnd(const QString& text, const QStringList& faceList) {
    if (!text.endsWith(QLatin1Char(']'))) {
        return 0;
    }
    static const QRegularExpression pattern(kFacePattern, QRegularExpression::CaseInsensitiveOption);
    // The pattern is not tied to the end, so the walk keeps the last match. In "[a]x[b]" that is
    // "[b]", which ends at 7, the size of the text, so the result is 3 if the list holds "[b]".
    QRegularExpressionMatch last;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        last = it.next();
    }
    if (!last.hasMatch() || last.capturedEnd() != text.size() || !faceList.contains(last.captured())) {
        return 0;
    }
    return last.capturedLength();
}

qsizetype WQComposerTextRules::lastComposedCharacterLength(const QString& text) {
    if (text.isEmpty()) {
        return 0;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype start = finder.toPreviousBoundary();
    // A missing boundary counts as one unit. For "a" followed by an emoji of two units the size is
    // 3 and the boundary 1, which gives 2.
    return start < 0 ? 1 : text.size() - start;
}

qsizetype WQComposerTextRules::cutIndex(const QString& text, qsizetype cap) {
    return cutIndexForUnits(text, cap);
}

QList<WQInputTextRun> WQComposerTextRules::inputRuns(const RichAttributedString& text,
                                                     const QStringList& faceList) {
    static const QRegularExpression pattern(kFacePattern, QRegularExpression::CaseInsensitiveOption);
    QList<WQInputTextRun> runs;
    const auto appendTyped = [&](const QString& typed) {
        qsizetype from = 0;
        auto it = pattern.globalMatch(typed);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            // An unknown token stays typed text: from does not move, so its brackets go out with
            // the next plain run.
            if (!faceList.contains(match.captured())) {
                continue;
            }
            if (match.capturedStart() > from) {
                runs.append(WQInputTextRun::plain(typed.mid(from, match.capturedStart() - from)));
            }
            runs.append(
                WQInputTextRun::emoji(kFaceFilePrefix + WQEmojiBundle::faceNameOfCode(match.captured())));
            from = match.capturedEnd();
        }
        if (from < typed.size()) {
            runs.append(WQInputTextRun::plain(typed.mid(from)));
        }
    };
    const QString& string = text.string();
    for (qsizetype i = 0; i < string.size();) {
        TextRange range;
        const QVariant value = text.attribute(WQTextAttachment::kAttributeKey, i, &range);
        // The lower bound moves the loop on by at least one unit, even for an empty range.
        const qsizetype end = std::clamp<qsizetype>(range.end(), i + 1, string.size());
        if (!value.isValid()) {
            appendTyped(string.mid(i, end - i));
        } else {
            const auto item = value.value<WQTextAttachment>();
            // One run per unit, not per range: an item that covers two units was entered twice.
            for (qsizetype k = i; k < end; ++k) {
                runs.append(
                    item.type() == WQTextAttachment::Mention
                        ? WQInputTextRun::mention(item.atParamer.value(QStringLiteral("UID")).toString(),
                                                  item.atParamer.value(QStringLiteral("NAME")).toString())
                        : WQInputTextRun::emoji(item.emojiFileName));
            }
        }
        i = end;
    }
    return runs;
}

QString WQComposerTextRules::messageContent(const RichAttributedString& text, const QStringList& faceList,
                                            const std::optional<WQMessageSplitItem>& quote) {
    QList<WQMessageSplitItem> items =
        WQMessageUtility::splitMessageContentWithInputText(inputRuns(text, faceList));
    if (quote) {
        // The quote joins after the split, so it comes first even when the text is empty.
        items.prepend(*quote);
    }
    return WQMessageUtility::factoryMessageContentWithSplitItems(items);
}

WQMessageSplitItem WQComposerTextRules::quoteItem(qint64 fromId, qint64 msgid, qint64 msgTime,
                                                  const QString& text) {
    WQMessageSplitItem item;
    item.messageSplitType = WQMessageSplitItem::Quote;
    item.atUid = QString::number(fromId);
    item.applyMsgid = QString::number(msgid);
    item.applyTime = QString::number(msgTime);
    item.content = text;
    return item;
}
