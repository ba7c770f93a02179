/*
 * Checks the location row of a chat and the address of its map picture. A coordinate is turned
 * into an address, the image loader fetches or finds the picture under that address, and the row
 * shows a placeholder until it has one. The server address, the settings and the image cache are
 * shared by the whole process, so tests that change them put them back. A server has to be
 * configured before a row is bound, because the row asks for its map while it is being configured.
 */
#include "MediaBubbleFixture.h"

#include "AppConfig.h"
#include "ImageAssets.h"
#include "ImageLoader.h"
#include "ServerHarness.h"
#include "UIImageView.h"
#include "WQMessageOfMapCell.h"
#include "WQStaticMapURL.h"
#include "WQStretchableImageView.h"

#include <QBuffer>
#include <QJsonArray>
#include <QLabel>

using namespace bubbles_test;
using testing_support::processEvents;
using testing_support::waitFor;

namespace {

// A location message keeps the place's name in its text and the street address in filename.
// Longitude comes before latitude, as in the map address.
Message place(bool mine, double longitude, double latitude) {
    auto m = message(4, mine, QStringLiteral("澜序大厦"));
    m->filename = QStringLiteral("北京市东城区东长安街1号");
    m->longitude = longitude;
    m->latitude = latitude;
    return m;
}

} // namespace

class MapBubbleTest : public BubbleTest {
protected:
    void TearDown() override {
        // The server address is static and would outlive the test; an empty one brings back the
        // default host that the first test expects.
        WQStaticMapURL::configureServer(QUrl());
        BubbleTest::TearDown();
    }
};

TEST_F(MapBubbleTest, TheMapAddressCarriesKeyCentreSizeAndZoomInOrder) {
    struct UrlCase {
        double longitude;
        double latitude;
        QString center;
    };
    // Coordinates are written with six decimals and rounded, not cut: 39.9159876543 becomes
    // 39.915988. Signs are kept, and 0, 0 is treated as a place like any other.
    const UrlCase cases[] = {
        {116.404, 39.915, "116.404000,39.915000"},
        {116.4041234567, 39.9159876543, "116.404123,39.915988"},
        {-73.9857, -33.8688, "-73.985700,-33.868800"},
        {0, 0, "0.000000,0.000000"},
    };
    for (const UrlCase& c : cases) {
        const QUrl url = WQStaticMapURL::urlForCoordinate(c.longitude, c.latitude);
        EXPECT_EQ(url.toString(),
                  "http://api.map.lanxutong.com/staticimage/v2?ak=Pq3nXs8DuMw5Lk2RbY7cVt4HzG9jEa6F"
                  "&mcode=61730548&center=" +
                      c.center + "&width=669&height=240&zoom=18");
    }
    // The key and the security code come from the settings; the pictures from the platform server.
    AppConfig::setOverride(WQStaticMapURL::kAccessKeyKey, QStringLiteral("K3y"));
    AppConfig::setOverride(WQStaticMapURL::kSecurityCodeKey, QStringLiteral("12345678"));
    // The base ends in a slash, and the expected address below still has just one before the path.
    WQStaticMapURL::configureServer(QUrl(QStringLiteral("http://127.0.0.1:4567/")));
    const QUrl url = WQStaticMapURL::urlForCoordinate(116.404, 39.915);
    EXPECT_EQ(url.toString(), "http://127.0.0.1:4567/staticimage/v2?ak=K3y&mcode=12345678"
                              "&center=116.404000,39.915000&width=669&height=240&zoom=18");
    // The check above is an EXPECT, so these lines run even when it fails and the overrides do not
    // reach later tests.
    AppConfig::setOverride(WQStaticMapURL::kAccessKeyKey, QVariant());
    AppConfig::setOverride(WQStaticMapURL::kSecurityCodeKey, QVariant());
}

TEST_F(MapBubbleTest, OwnAndReceivedCardsPlaceTextAndMapOnTheirSide) {
    struct SideCase {
        bool mine;
        int textLeft;
        double mapLeft;
    };
    // A received card has its text 3 and its map 4.5 further right than an own one. Widget
    // positions are whole numbers, so the tolerance of 0.6 accepts 4 or 5 for 4.5.
    for (const SideCase& c : {SideCase{true, 12, 0}, SideCase{false, 15, 4.5}}) {
        auto cell = boundRow<WQMessageOfMapCell>(place(c.mine, 116.404, 39.915));
        processEvents();
        EXPECT_EQ(cell->messageBackgroudView()->size(), QSize(227, 136)) << c.mine;
        EXPECT_EQ(cell->locationLabel()->x(), c.textLeft) << c.mine;
        EXPECT_NEAR(cell->contentImageView()->x(), c.mapLeft, 0.6) << c.mine;
        EXPECT_EQ(cell->contentImageView()->height(), 80) << c.mine;
        // The map reaches the lower edge of the bubble: 80 of the 136 are map, which leaves 56
        // above it for the two lines of text.
        EXPECT_EQ(cell->contentImageView()->geometry().bottom() + 1, cell->messageBackgroudView()->height());
        EXPECT_EQ(cell->locationLabel()->text(), "澜序大厦");
        EXPECT_EQ(cell->locationDetailLabel()->text(), "北京市东城区东长安街1号");
        // Both centres are in the map view's own coordinates, so equal points mean that the marker
        // sits in the middle of the map.
        EXPECT_EQ(cell->contentCenterView()->geometry().center(), cell->contentImageView()->rect().center());
    }
}

TEST_F(MapBubbleTest, AReusedRowShowsThePlaceholderNeverThePreviousMap) {
    auto first = place(false, 116.404, 39.915);
    auto cell = boundRow<WQMessageOfMapCell>(first);
    // The first map arrives (stored in the image cache as if downloaded).
    QImage map(669, 240, QImage::Format_RGB32);
    map.fill(Qt::darkGreen);
    // The address is the cache key, so it must be built from the same coordinates that the row
    // uses.
    const QUrl firstUrl = WQStaticMapURL::urlForCoordinate(first->longitude, first->latitude);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    map.save(&buffer, "PNG");
    ImageLoader::shared().storeImageData(png, firstUrl);
    // The row was bound before the map was stored, so it has to be configured again to find it.
    cell->configChateMessageCell(first, IndexPath::forRow(0, 0), 1, false);
    EXPECT_EQ(cell->contentImageView()->image().pixelColor(5, 5), QColor(Qt::darkGreen))
        << "a cached map shows during the configure";

    cell->configChateMessageCell(place(false, 121.47, 31.23), IndexPath::forRow(0, 0), 1, false);
    // No events are processed after the configure, so this sees the row at the very moment when
    // the old green map could still be showing.
    EXPECT_EQ(cell->contentImageView()->image(), ImageAssets::image(WQMessageOfMapCell::kPlaceholderImage));
    ImageLoader::shared().removeImageForURL(firstUrl);
}

TEST_F(MapBubbleTest, TheMapPictureComesFromThePlatformServer) {
    testing_support::ServerHarness server;
    WQStaticMapURL::configureServer(server.baseUrl());
    auto m = place(true, 116.404, 39.915);
    auto cell = boundRow<WQMessageOfMapCell>(m);
    EXPECT_EQ(cell->contentImageView()->image(), ImageAssets::image(WQMessageOfMapCell::kPlaceholderImage))
        << "the placeholder until the picture arrives";
    // The size asked for in the address, 669 x 240, tells the fetched map from the placeholder.
    ASSERT_TRUE(waitFor([&] { return cell->contentImageView()->image().size() == QSize(669, 240); }));

    const QJsonArray asked =
        server.get(QStringLiteral("requests?cmd=staticimage")).value("requests").toArray();
    ASSERT_FALSE(asked.isEmpty());
    // The last entry of the server's request log belongs to the row bound above.
    const QJsonObject params = asked.last().toObject().value("params").toObject();
    EXPECT_EQ(params.value("center").toString(), "116.404000,39.915000");
    EXPECT_EQ(params.value("zoom").toString(), "18");
    EXPECT_EQ(params.value("ak"), QJsonValue(true)) << "the server logs that a key came, never the key";

    // Fetched once: a second row of the same place is served from the cache during its configure.
    auto again = boundRow<WQMessageOfMapCell>(place(false, 116.404, 39.915));
    EXPECT_EQ(again->contentImageView()->image().size(), QSize(669, 240));
    // The address depends on the configured server, so the picture must be removed before TearDown
    // resets it, or another key would be built.
    ImageLoader::shared().removeImageForURL(WQStaticMapURL::urlForCoordinate(116.404, 39.915));
}
