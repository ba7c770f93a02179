// The positioning module's entry: the one object through which the program reaches Qt
// Positioning. Its classes carry a "Qt" prefix so that they are not taken for LocationReplay.
#include "PositionSources.h"
#include "ProgramModule.h"

#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QIODevice>
#include <QNmeaPositionInfoSource>

namespace {

class QtPositionFeed final : public PositionFeed {
public:
    // Takes the source.
    QtPositionFeed(QGeoPositionInfoSource* source, FixHandler onFix, ErrorHandler onError)
        : m_source(source) {
        m_source->setParent(this);
        connect(m_source, &QGeoPositionInfoSource::positionUpdated, this,
                [onFix = std::move(onFix)](const QGeoPositionInfo& info) {
                    if (!info.isValid()) {
                        return;
                    }
                    CLLocation fix;
                    fix.coordinate = {info.coordinate().latitude(), info.coordinate().longitude()};
                    fix.timestamp = info.timestamp();
                    if (info.hasAttribute(QGeoPositionInfo::Direction)) {
                        fix.course = info.attribute(QGeoPositionInfo::Direction);
                    }
                    onFix(fix);
                });
        if (onError) {
            connect(m_source, &QGeoPositionInfoSource::errorOccurred, this,
                    [onError = std::move(onError)](QGeoPositionInfoSource::Error error) {
                        onError(Error(int(error)));
                    });
        }
    }

    void startUpdates() override { m_source->startUpdates(); }
    void stopUpdates() override {
        m_source->disconnect(this);
        m_source->stopUpdates();
    }
    [[nodiscard]] Error error() const override { return Error(int(m_source->error())); }

private:
    QGeoPositionInfoSource* m_source; // a child
};

// Stateless: every feed is its own object.
class QtPositionSources final : public PositionSources {
public:
    std::unique_ptr<PositionFeed> systemFeed(PositionFeed::FixHandler onFix,
                                             PositionFeed::ErrorHandler onError) override {
        QGeoPositionInfoSource* source = QGeoPositionInfoSource::createDefaultSource(nullptr);
        if (!source) {
            return nullptr;
        }
        return std::make_unique<QtPositionFeed>(source, std::move(onFix), std::move(onError));
    }

    std::unique_ptr<PositionFeed> replayFeed(std::unique_ptr<QIODevice> track,
                                             PositionFeed::FixHandler onFix) override {
        auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
        QIODevice* device = track.release();
        device->setParent(source);
        source->setDevice(device);
        return std::make_unique<QtPositionFeed>(source, std::move(onFix), nullptr);
    }
};

} // namespace

LANXU_MODULE_ENTRY {
    static QtPositionSources sources;
    return static_cast<PositionSources*>(&sources);
}
