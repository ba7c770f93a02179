// The video page's engine on a machine where the multimedia module cannot be opened: this
// program does not link Qt Multimedia, and loads a Qt Multimedia without its calls first.
#include "MultimediaModule.h"
#include "WQVideoPlayerEngine.h"

#include "TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

namespace {

TEST(MissingMultimediaVideo, TheItemFailsAfterTheCallAndNothingPlays) {
    ASSERT_NE(dlopen(UNFIT_QT_MULTIMEDIA, RTLD_NOW | RTLD_LOCAL), nullptr) << dlerror();
    ASSERT_EQ(MultimediaModule::backend(), nullptr) << "the multimedia module opened after all";

    std::unique_ptr<WQVideoPlayerEngine> engine(WQVideoPlayerEngine::make());
    QSignalSpy status(engine.get(), &WQVideoPlayerEngine::statusChanged);
    engine->setSource(QUrl::fromLocalFile(QStringLiteral("/tmp/clip.mp4")));
    // As a real player's: the caller connects and shows "preparing" before the answer.
    EXPECT_EQ(engine->status(), WQVideoPlayerEngine::ItemStatus::Unknown);
    EXPECT_EQ(status.count(), 0);
    ASSERT_TRUE(testing_support::waitFor([&] { return status.count() > 0; }));
    EXPECT_EQ(engine->status(), WQVideoPlayerEngine::ItemStatus::Failed);

    engine->play();
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_EQ(engine->duration(), 0.0);
    std::optional<bool> sought;
    engine->seek(2.0, [&sought](bool finished) { sought = finished; });
    ASSERT_TRUE(testing_support::waitFor([&] { return sought.has_value(); }));
    EXPECT_FALSE(*sought);
}

} // namespace
