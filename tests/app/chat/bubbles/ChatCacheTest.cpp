/*
 * Checks what the shared chat cache keeps: text sizes, displayed texts, quote headers, senders,
 * pictures and finished text layouts. The cache is one object for the process, so tests compare
 * its count of measures with a value taken just before, and ending the user session empties it. A
 * short text is answered at once. A long one is handed to a worker thread, and the caller gets an
 * interim answer until the result reaches the main thread and is announced, so those tests have to
 * let events run before they ask again.
 */
#include "BubbleTestFixture.h"

#include "KzEmojiLabel.h"
#include "NotificationCenter.h"
#include "RVChatCache.h"
#include "RVDateHelper.h"
#include "WQChatTextMeasure.h"
#include "WQMessageOfTextCell.h"
#include "WQMessageUtility.h"
#include "WQNameUtility.h"
#include "WQTableViewCellUtility.h"

#include <QBuffer>
#include <QThreadPool>

#include <algorithm>

using namespace bubbles_test;

class ChatCacheTest : public BubbleTest {
protected:
    void TearDown() override {
        // The observers capture local variables of the test body, which are gone by now. They are
        // removed before the base class ends the session, so that no late announcement can reach
        // them.
        NotificationCenter::defaultCenter().removeObserver(&m_context);
        BubbleTest::TearDown();
    }
    [[nodiscard]] const QObject* observerContext() const { return &m_context; }

    // This refers to the one shared cache and not to a new one; what a test puts in stays until a
    // session ends.
    RVChatCache& cache = RVChatCache::shared();
    // Stands for the test as observer, so that one removeObserver call drops all it has added.
    QObject m_context;
};

TEST_F(ChatCacheTest, ATextIsLaidOutOncePerWidth) {
    // Earlier tests may have measured texts too, so only the difference from this value means
    // something.
    const quint64 before = cache.measureCount();
    const QSizeF first = cache.sizeCacheWithFont(16, QStringLiteral("明天见"), 222);
    const QSizeF again = cache.sizeCacheWithFont(16, QStringLiteral("明天见"), 222);
    EXPECT_EQ(first, again);
    EXPECT_EQ(cache.measureCount(), before + 1);
    cache.sizeCacheWithFont(16, QStringLiteral("明天见"), 180);
    EXPECT_EQ(cache.measureCount(), before + 2) << "another width is measured again";
    // The font size asked for is ignored: 20 gives the size for 16 and does not count as a new
    // measure.
    EXPECT_EQ(cache.sizeCacheWithFont(20, QStringLiteral("明天见"), 222), first)
        << "every bubble measures at 16";
    EXPECT_EQ(cache.measureCount(), before + 2);
    // An empty text is not laid out at all. QSizeF() is Qt's invalid size of -1 by -1, not 0 by 0.
    EXPECT_EQ(cache.sizeCacheWithFont(16, QString(), 222), QSizeF());
    EXPECT_EQ(cache.measureCount(), before + 2);
}

TEST_F(ChatCacheTest, TextMessagesShowTheirDisplayTextNeverTheirSegments) {
    struct DisplayCase {
        QString content;
        QString shown;
    };
    // A face code stays as typed, a quote is left out because it is displayed apart from the
    // answer, and a mention turns into @ and the name.
    const DisplayCase cases[] = {
        {QStringLiteral("好的[微笑]"), QStringLiteral("好的[微笑]")},
        {quoteSegment("90001", "123", "1700000000", QStringLiteral("在吗")) + QStringLiteral("在的"),
         QStringLiteral("在的")},
        {mentionSegment("20001", QStringLiteral("王小明")) + QStringLiteral("你看下"),
         QStringLiteral("@王小明你看下")},
    };
    for (const DisplayCase& c : cases) {
        auto m = message(0, false, c.content);
        const QString shown = cache.contentCacheWithMessage(*m, 0);
        EXPECT_EQ(shown, c.shown) << qPrintable(c.content);
        EXPECT_FALSE(shown.contains(QStringLiteral(".^|")));
    }
    auto location = message(4, false, QStringLiteral("澜序大厦"));
    EXPECT_EQ(cache.contentCacheWithMessage(*location, 0), QStringLiteral("澜序大厦"));
}

TEST_F(ChatCacheTest, QuotedRepliesGetAHeaderEach) {
    // The time is formatted by the same helper that the header is expected to use, so the test
    // doesn't depend on the time zone or the current day.
    const QString time = RVDateHelper::cellDisplayTime(QStringLiteral("1700000000"));
    // The second argument of applyContentStringWithContent chooses the lookup: 0 takes the
    // person's own name, a group's id the name in that group.
    const QString partner = WQNameUtility::selectNameShowInPerson(kServiceUid);
    const QString member = WQNameUtility::selectNameShowInDiscuss(20001, kGroupChat);
    const QString one = quoteSegment("90001", "1", "1700000000", QStringLiteral("在吗"));
    const QString two = quoteSegment("20001", "2", "1700000000", QStringLiteral("到了"));

    // Only the quote comes back; the answer typed after it is not part of the header text.
    EXPECT_EQ(cache.applyContentStringWithContent(one + QStringLiteral("好"), 0),
              QStringLiteral("“") + partner + QLatin1Char(' ') + time + QStringLiteral("\n在吗"));
    EXPECT_EQ(cache.applyContentStringWithContent(two, kGroupChat),
              QStringLiteral("“") + member + QLatin1Char(' ') + time + QStringLiteral("\n到了"));
    // A member the store knows no name for still heads the quote.
    EXPECT_EQ(cache.applyContentStringWithContent(
                  quoteSegment("20009", "3", "1700000000", QStringLiteral("嗯")), kGroupChat),
              QStringLiteral("“20009 ") + time + QStringLiteral("\n嗯"));
    EXPECT_EQ(cache.applyContentStringWithContent(one + one, 0).count(QStringLiteral("“")), 2)
        << "two quotes run together";
    // A quote from uid 0 gets no header, and neither does content without a segment.
    EXPECT_EQ(cache.applyContentStringWithContent(quoteSegment("0", "1", "1", "x"), 0), QString());
    EXPECT_EQ(cache.applyContentStringWithContent(QStringLiteral("no segments"), 0), QString());
    EXPECT_EQ(cache.applyContentCacheWithContent(one, 0), cache.applyContentStringWithContent(one, 0));
}

TEST_F(ChatCacheTest, GroupSendersAreContactsOfTheirOwn) {
    auto first = message(0, false, QStringLiteral("a"), kGroupChat, 20001);
    auto second = message(0, false, QStringLiteral("b"), kGroupChat, 20002);
    const auto firstSender = cache.chatUserCacheWithMessage(*first, 2);
    const auto secondSender = cache.chatUserCacheWithMessage(*second, 2);
    // The pointers are checked with ASSERT because the next lines read through them.
    ASSERT_TRUE(firstSender && secondSender);
    EXPECT_EQ(firstSender->nickname(), QStringLiteral("王小明"));
    EXPECT_EQ(secondSender->nickname(), QStringLiteral("李雷"));

    // One-to-one rows all show the conversation's partner.
    auto a = message(0, false, QStringLiteral("a"), kOneToOneChat, kServiceUid);
    auto b = message(0, false, QStringLiteral("b"), kOneToOneChat, 12345);
    // The pointers are compared, so both rows must get the very same contact, although sender
    // 12345 is not in the store: one-to-one rows look up the chat and not the sender.
    EXPECT_EQ(cache.chatUserCacheWithMessage(*a, 1), cache.chatUserCacheWithMessage(*b, 1));
    EXPECT_EQ(cache.chatUserCacheWithMessage(*a, 1)->nickname(), QStringLiteral("客服小澜"));
    // Chat 999 has no contact, and the cache answers with null instead of an empty contact.
    EXPECT_EQ(cache.chatUserCacheWithMessage(*message(0, false, "c", 999, 1), 1), nullptr);
    // A chat with a user or a customer, which the platform names after that party, shows the party.
    addContact(10002, 10002, QStringLiteral("周一鸣"));
    // The message is mine, from 10001, so the name can only have been found through the chat's id
    // 10002.
    const auto party = cache.chatUserCacheWithMessage(*message(0, true, "d", 10002, 10001), 1);
    ASSERT_TRUE(party);
    EXPECT_EQ(party->nickname(), QStringLiteral("周一鸣"));
}

TEST_F(ChatCacheTest, PicturesAreFoundByAddressOrNameAndKept) {
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The picture is saved under its name only, so the lookup by the address set below finds
    // nothing and has to go on to the name.
    WQMessageUtility::saveSmallImageData(png, QStringLiteral("local-only.png"));

    auto m = message(3, true);
    m->fileurl = QStringLiteral("http://127.0.0.1/files/not-here.png");
    m->filename = QStringLiteral("local-only.png");
    EXPECT_EQ(cache.imageCacheWithMessage(*m).size(), QSize(6, 4));
    // Saving again is just a way to get the path, which saveSmallImageData returns. With the file
    // removed, the next answer can only come from the cache.
    QFile::remove(
        QFileInfo(WQMessageUtility::saveSmallImageData(png, QStringLiteral("local-only.png"))).filePath());
    EXPECT_EQ(cache.imageCacheWithMessage(*m).size(), QSize(6, 4)) << "kept under the guid";
    // A new message has a new guid and neither name nor address, so it must not be given the
    // picture kept for the other one.
    EXPECT_TRUE(cache.imageCacheWithMessage(*message(3, true)).isNull());
}

TEST_F(ChatCacheTest, APictureIsKeptNoLargerThanTheLargestBubbleShowsIt) {
    // The notched phone's largest picture bubble is 255 x 271 points, one pixel each offscreen;
    // a kept picture still covers it, so no bubble shape enlarges it.
    struct SizeCase {
        QSize file;
        QSize kept;
    };
    // A picture is scaled until it just covers 255 x 271. For 960 x 720 the height decides, 960 x
    // 271 / 720 = 361; for 720 x 960 the width does, 960 x 255 / 720 = 340. The strip becomes 2710
    // x 271, and 200 x 100 is not enlarged.
    const SizeCase cases[] = {
        {{960, 720}, {361, 271}},
        {{720, 960}, {255, 340}},
        {{3000, 300}, {2710, 271}},
        {{200, 100}, {200, 100}},
    };
    int row = 0;
    for (const SizeCase& c : cases) {
        QImage picture(c.file, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        // Each case has its own file name, so no case can load the picture of the one before.
        const QString name = QStringLiteral("shown-%1.png").arg(row++);
        WQMessageUtility::saveSmallImageData(png, name);
        auto m = message(3, true);
        m->filename = name;
        const QImage kept = cache.imageCacheWithMessage(*m);
        EXPECT_EQ(kept.size(), c.kept) << c.file.width() << "x" << c.file.height();
        // Looks at the middle pixel, so a result of the right size but without the picture's
        // content fails too.
        EXPECT_EQ(kept.pixelColor(kept.width() / 2, kept.height() / 2), QColor(Qt::darkGreen));
    }
}

TEST_F(ChatCacheTest, ALogoutForgetsEverything) {
    auto m = message(0, false, QStringLiteral("a"), kOneToOneChat, kServiceUid);
    EXPECT_EQ(cache.chatUserCacheWithMessage(*m, 1)->nickname(), QStringLiteral("客服小澜"));
    cache.sizeCacheWithFont(16, QStringLiteral("记住我"), 222);
    // This changes the store behind the cache's back; the old name in the next check proves that
    // the contact was not read again.
    addContact(kServiceUid, kOneToOneChat, QStringLiteral("新名字"));
    EXPECT_EQ(cache.chatUserCacheWithMessage(*m, 1)->nickname(), QStringLiteral("客服小澜"))
        << "served from the cache";

    // Ending the session empties the cache but leaves the database open until TearDown, so the new
    // name can be read from it.
    UserSession::end();
    // Taken after the session has ended, so that the text measured before it must count once more.
    const quint64 before = cache.measureCount();
    EXPECT_EQ(cache.chatUserCacheWithMessage(*m, 1)->nickname(), QStringLiteral("新名字"));
    cache.sizeCacheWithFont(16, QStringLiteral("记住我"), 222);
    EXPECT_EQ(cache.measureCount(), before + 1) << "sizes are measured again after a logout";
}

// A long text is measured away from the window's thread and comes to the size the measuring label
// gives: faces, links, line feeds, words longer than a line. Until then its row is one line high;
// then the sizes are announced once, and a measure that ends after a logout is dropped.
TEST_F(ChatCacheTest, ALongTextIsMeasuredAwayFromTheWindowAsTheLabelMeasuresIt) {
    const QString chat =
        QStringLiteral("你好[微笑]，订单 https://lanxu.example/o/1 已发货，电话 13800000000。\n");
    // The four texts are many short lines with links, faces only, one word far wider than a line,
    // and a run of the brace that a segment's JSON starts with.
    const QString texts[] = {
        chat.repeated(60),
        QStringLiteral("[微笑]").repeated(800),
        QString(3000, QLatin1Char('a')) + QStringLiteral(" 好的"),
        QString(2500, QLatin1Char('{')),
    };
    int announced = 0;
    NotificationCenter::defaultCenter().addObserver(RVChatCache::kTextsMeasuredNotification,
                                                    observerContext(),
                                                    [&](const Notification&) { ++announced; });
    const int width = WQTableViewCellUtility::textMaxWidth();
    for (const QString& text : texts) {
        // Guards the test itself: if the limit were raised above one of these lengths, the text
        // would be measured at once and the worker would go untested.
        ASSERT_GT(text.size(), RVChatCache::kLongText);
        const QSizeF interim = cache.sizeCacheWithFont(16, text, width);
        EXPECT_LT(interim.height(), 30) << "one line until it is measured";
        // The interim size is not kept as the text's size, or the row would stay one line high.
        EXPECT_FALSE(cache.hasSizeCacheWithFont(text, width));
    }
    ASSERT_TRUE(testing_support::waitFor([&] {
        return std::all_of(std::begin(texts), std::end(texts),
                           [&](const QString& text) { return cache.hasSizeCacheWithFont(text, width); });
    }));
    for (const QString& text : texts) {
        // The size from the worker must equal the one measured here on the main thread, exactly
        // and not just nearly, since row heights are built on it.
        EXPECT_EQ(cache.sizeCacheWithFont(16, text, width), WQChatTextMeasure::preferredSize(16, text, width))
            << text.left(20).toStdString();
    }
    testing_support::processEvents();
    // Results that arrive close together may share an announcement, so four texts give between one
    // and four of them.
    EXPECT_GE(announced, 1);
    EXPECT_LE(announced, 4);

    // Seventy repeats make a text that was not measured above, so the call really starts a new
    // measure.
    const QString late = chat.repeated(70);
    cache.sizeCacheWithFont(16, late, width);
    // The session ends right after the request, before any events have run that could deliver the
    // answer.
    UserSession::end();
    // The measure's answer reaches the main thread after the pool has run it.
    QThreadPool::globalInstance()->waitForDone();
    testing_support::processEvents();
    EXPECT_FALSE(cache.hasSizeCacheWithFont(late, width)) << "a measure of an ended session is dropped";
}

// A long text is laid out for a bubble's label away from the window's thread, once per style and
// width; the label then shows it as it shows a text it lays out itself, drawing its lines from
// that layout. A laid-out text is forgotten at a logout.
TEST_F(ChatCacheTest, ALongTextIsLaidOutAwayFromTheWindowAndTheLabelShowsItAsItsOwn) {
    const QString text =
        QStringLiteral("你好[微笑]，订单 https://lanxu.example/o/1 已发货，电话 13800000000。\n")
            .repeated(60);
    const int width = 230;
    // The colours belong to the style that a layout is made for, so both labels get them before
    // the style is read and the texts are compared.
    const auto setUp = [](KzEmojiLabel* label, const QColor& color) {
        label->setTextColor(color);
        label->setLinkColor(QColor(0x34, 0x78, 0xF6));
    };
    std::unique_ptr<KzEmojiLabel> own(WQMessageOfTextCell::makeMessageLabel(nullptr, nullptr));
    std::unique_ptr<KzEmojiLabel> adopting(WQMessageOfTextCell::makeMessageLabel(nullptr, nullptr));
    setUp(own.get(), Qt::darkGray);
    setUp(adopting.get(), Qt::darkGray);
    const WQChatTextMeasure::Style style = WQChatTextMeasure::style(*adopting);

    // A layout changes no row's height: it is announced apart from sizes, which reload the table.
    int announced = 0;
    int measured = 0;
    NotificationCenter::defaultCenter().addObserver(RVChatCache::kTextsLaidOutNotification, observerContext(),
                                                    [&](const Notification&) { ++announced; });
    NotificationCenter::defaultCenter().addObserver(
        RVChatCache::kTextsMeasuredNotification, observerContext(), [&](const Notification&) { ++measured; });
    // The first call starts the layout and returns null; the wait below repeats the same call
    // until it returns the finished one.
    EXPECT_EQ(cache.laidOutTextWithStyle(style, text, width), nullptr) << "laid out at once";
    std::shared_ptr<const WQQelAttributedLabel::LaidOutText> laidOut;
    ASSERT_TRUE(testing_support::waitFor([&] {
        laidOut = cache.laidOutTextWithStyle(style, text, width);
        return laidOut != nullptr;
    }));
    testing_support::processEvents();
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(measured, 0);
    // The pointers are compared: it has to be the kept layout and not an equal one made again.
    EXPECT_EQ(cache.laidOutTextWithStyle(style, text, width), laidOut) << "kept";
    WQChatTextMeasure::Style other = style;
    other.textColor = Qt::red;
    // This call starts a layout of its own, which may still be running when the checks go on.
    EXPECT_EQ(cache.laidOutTextWithStyle(other, text, width), nullptr) << "another style is laid out again";

    // Faces are drawn at the frame their animation is at: both labels are drawn at one moment.
    VirtualTimeScope time;
    own->setText(text);
    adopting->setLaidOutText(text, *laidOut);
    // Rounded up to a whole pixel, so the last line is not cut off in the pictures compared below.
    const int height = int(std::ceil(own->preferredSizeWithMaxWidth(width).height()));
    own->resize(width, height);
    adopting->resize(width, height);
    // Read after the layout is adopted and the label resized but before anything is drawn, so a
    // layout made while drawing would raise the count.
    const int builds = adopting->framesetterBuildCount();
    EXPECT_EQ(adopting->text(), own->text());
    EXPECT_EQ(adopting->attributedText(), own->attributedText());
    // The label must still hold the original text with its face codes; std::get throws if it holds
    // another kind of value.
    EXPECT_EQ(std::get<QString>(adopting->emojiText()), text);
    EXPECT_EQ(adopting->linkModels().size(), own->linkModels().size());
    EXPECT_EQ(adopting->renderedAttributedText(), own->renderedAttributedText());
    // The two labels are compared pixel by pixel, which covers what the text comparisons above
    // cannot see, such as line positions and drawn faces.
    EXPECT_EQ(adopting->grab().toImage(), own->grab().toImage());
    ASSERT_NE(adopting->layoutFrame(), nullptr);
    // Lines are shaped only as they are needed, so showing a long text doesn't shape all of it on
    // the window's thread.
    EXPECT_TRUE(adopting->layoutFrame()->shapesLinesOnDemand());
    EXPECT_EQ(adopting->framesetterBuildCount(), builds) << "laid out again on the window's thread";
    testing_support::saveScreenshot(adopting.get(), QStringLiteral("chat_cache_laid_out_long_text"));

    // Until its layout comes the label keeps the text and shows nothing of it.
    adopting->setTextLaidOutLater(text);
    EXPECT_EQ(std::get<QString>(adopting->emojiText()), text);
    EXPECT_FALSE(adopting->attributedText());

    UserSession::end();
    // Waits for the workers, including the layout in the other style, and then runs the events, so
    // a late result would have had its chance to get into the cache before the last check.
    QThreadPool::globalInstance()->waitForDone();
    testing_support::processEvents();
    EXPECT_EQ(cache.laidOutTextWithStyle(style, text, width), nullptr) << "kept past a logout";
}
