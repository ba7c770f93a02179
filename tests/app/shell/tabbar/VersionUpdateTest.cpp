// The version answer and the update dialog the signed-in root shows for it.
#include "ImageAssets.h"
#include "RVVersionUpdateController.h"
#include "RVVersionUpdateInfo.h"
#include "TestSupport.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace testing_support;

TEST(VersionUpdateInfo, OnlyTextAnswersOneToThreeOfferAnUpdate) {
    struct Case {
        QVariant data;
        std::optional<bool> forced; // nullopt: no dialog
    };
    // Builds a complete answer in which only is_renewal varies, so the outcome of these cases
    // depends on that value alone.
    const auto answer = [](const QVariant& renewal) {
        return QVariant(
            QVariantMap{{"is_renewal", renewal}, {"version", "2.0.1"}, {"content", "说明"}, {"url", "u"}});
    };
    // The text "1" offers an update that can be declined, "2" and "3" force it. The number 1 is
    // refused although it looks the same when printed. A url of the wrong type rejects the whole
    // answer, while a missing one does not, and data that is not a map is never an answer.
    const Case cases[] = {
        {answer("1"), false},
        {answer("2"), true},
        {answer("3"), true},
        {answer("0"), std::nullopt},
        {answer(""), std::nullopt},
        {answer(1), std::nullopt},
        {answer(QVariant()), std::nullopt},
        {QVariantMap{{"is_renewal", "1"}, {"url", 5}}, std::nullopt},
        {QVariantMap{{"is_renewal", "1"}}, false},
        {QStringLiteral("1"), std::nullopt},
        {QVariantList{"1"}, std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto info = RVVersionUpdateInfo::fromReplyData(c.data);
        // Stops the test on a mismatch, so c.forced holds a value whenever info does and can be
        // dereferenced below.
        ASSERT_EQ(info.has_value(), c.forced.has_value()) << qPrintable(c.data.toString());
        if (info) {
            EXPECT_EQ(info->forceUpdate, *c.forced);
        }
    }
    const auto info = RVVersionUpdateInfo::fromReplyData(answer("1"));
    EXPECT_EQ(info->version, "2.0.1");
    EXPECT_EQ(info->content, "说明");
    EXPECT_EQ(info->url, "u");
}

TEST(VersionUpdateDialog, LongNotesScrollInsideAFixedHeight) {
    RVVersionUpdateController dialog;
    dialog.setTargetVersion("3.1.0");
    // Forty lines are far more than the fixed height can show, which makes the notes overflow.
    dialog.setUpdateContent(QStringList(40, QStringLiteral("新增了很多功能")).join('\n'));
    dialog.view()->resize(375, 812);
    dialog.view()->show();
    // The layout settles only once events are handled after show(); the heights and the scroll
    // range below are read after that.
    processEvents();
    EXPECT_EQ(dialog.titleLabel()->text(), "是否升级到3.1.0版本？");
    EXPECT_EQ(dialog.contentView()->height(), 100);
    // The document is taller than the 100 pixels of its view, which proves that the text was not
    // simply cut to fit.
    EXPECT_GT(dialog.contentView()->document()->size().height(), 100);
    // A slim phone-style indicator, not a desktop scroll bar that eats into the text.
    EXPECT_GT(dialog.contentView()->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(dialog.contentView()->verticalScrollBar()->width(), 4);
    EXPECT_TRUE(ImageAssets::missingNames().isEmpty()) << qPrintable(ImageAssets::missingNames().join(", "));
    saveScreenshot(dialog.view(), "version-dialog-long-notes");
}
