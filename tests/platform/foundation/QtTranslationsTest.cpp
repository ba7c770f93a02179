// Qt's own dialogs speak the client's language once the translations are installed.
#include "QtTranslations.h"

#include "TestSupport.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace testing_support;

TEST(QtTranslations, QtsDialogsSayTheirButtonsAndLabelsInChinese) {
    // Installed before any dialog is built, because the dialogs look up their texts as they are
    // constructed.
    ASSERT_TRUE(QtTranslations::install()) << "scripts/install-deps installs qt6-translations-l10n";
    EXPECT_TRUE(QtTranslations::install()) << "installed once, a second call says so too";

    // The button texts are searched for the word and not compared whole, since a translated button
    // may also carry a shortcut letter.
    QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
    EXPECT_TRUE(buttons.button(QDialogButtonBox::Open)->text().contains(QStringLiteral("打开")))
        << buttons.button(QDialogButtonBox::Open)->text().toStdString();
    EXPECT_TRUE(buttons.button(QDialogButtonBox::Cancel)->text().contains(QStringLiteral("取消")))
        << buttons.button(QDialogButtonBox::Cancel)->text().toStdString();

    // The chooser Qt draws itself, where the desktop has none of its own.
    QFileDialog chooser;
    // A native chooser would leave Qt's own labels uncreated, and the lookups below would find
    // nothing.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    // The label is found by the object name Qt gives it internally. The null check makes a renamed
    // label fail the test and not crash it.
    const auto* lookIn = chooser.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    // Only the English wording is ruled out here, so the translation may phrase this label as it
    // likes.
    EXPECT_FALSE(lookIn->text().contains(QStringLiteral("Look in"))) << lookIn->text().toStdString();
    const auto* fileName = chooser.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(fileName, nullptr);
    EXPECT_TRUE(fileName->text().contains(QStringLiteral("文件名"))) << fileName->text().toStdString();
}
