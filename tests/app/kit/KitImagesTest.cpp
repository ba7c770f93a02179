#include "ImageAssets.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

// Every picture the shared screens kit names in its code has a drawing or a table entry, frame
// sequences included ("icon_refresh_gif_%d" with the frames the code asks for).
TEST(KitImages, EveryPictureTheKitNamesExists) {
    static const QRegularExpression literal(QStringLiteral(R"re("((?:icon|btn|pic)_[A-Za-z0-9_]+(%d)?)")re"));
    QStringList missing;
    QDirIterator it(QStringLiteral(LANXU_APP_UI_DIR), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    int names = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = literal.globalMatch(text); m.hasNext();) {
            const QString name = m.next().captured(1);
            if (name.contains(QLatin1String("%d"))) {
                continue; // checked with its range below
            }
            ++names;
            if (!ImageAssets::contains(name)) {
                missing << name;
            }
        }
    }
    // The sequences and how many frames the kit plays of each.
    const std::pair<QString, int> sequences[] = {{"icon_refresh_gif_%d", 20},
                                                 {"icon_loading_progress_%d", 17}};
    for (const auto& [format, frames] : sequences) {
        for (int i = 1; i <= frames; ++i) {
            const QString name = QString(format).replace(QLatin1String("%d"), QString::number(i));
            if (!ImageAssets::contains(name)) {
                missing << name;
            }
        }
    }
    EXPECT_GT(names, 0) << "the scan found the kit's sources";
    EXPECT_TRUE(missing.isEmpty()) << qPrintable(missing.join(", "));
}
