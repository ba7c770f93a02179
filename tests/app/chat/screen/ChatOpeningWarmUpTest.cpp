// The warm-up that runs while the first screen is looked at: once it has, the first chat opened
// finds its pictures drawn.
#include "ChatScreenTestFixture.h"

#include "ChatOpeningWarmUp.h"

#include "ImageAssets.h"

using namespace chat_screen_test;

namespace {

TEST_F(ChatScreenTest, AfterTheWarmUpAChatOfTextsEitherWayOpensWithoutDrawingAPicture) {
    storeSent(6);                              // every third one the user's own
    ImageAssets::setRoot(ImageAssets::root()); // nothing drawn yet
    ImageAssets::resetMissingNames();
    ChatOpeningWarmUp::loadAway();
    ChatOpeningWarmUp::loadHere();
    EXPECT_TRUE(ImageAssets::missingNames().isEmpty()) << "the warm-up names pictures there are not: "
                                                       << ImageAssets::missingNames().join(' ').toStdString();

    const quint64 drawnBefore = ImageAssets::drawnCount();
    window = new UIWindow();
    window->resize(DeviceProfile::current().screenWidth, DeviceProfile::current().screenHeight);
    screen = new WQMT_BaseChatController();
    screen->configCurrentChatViewController(peer, 1);
    navigation = new UINavigationController(screen);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    ASSERT_TRUE(testing_support::waitFor([this] { return bubbles().size() == 6; }));
    EXPECT_EQ(ImageAssets::drawnCount() - drawnBefore, 0U) << "pictures drawn as the chat opened";
}

} // namespace
