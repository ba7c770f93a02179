#include "Domains.h"

#include "CommandRegistry.h"
#include "GoodsCatalog.h"
#include "ServerContext.h"
#include "ServerText.h"

#include <QJsonArray>

namespace {

constexpr int kHomeJobCount = 5;

QString param(const CommandRequest& request, const char* key) {
    return request.params.value(str(key)).toString();
}

int number(const CommandRequest& request, const char* key, int fallback) {
    bool ok = false;
    const int value = param(request, key).toInt(&ok);
    return ok ? value : fallback;
}

bool asked(const CommandRequest& request, const char* key) {
    return param(request, key) == QLatin1String("1");
}

// The jobs of the home head: the first open jobs of the job board, when it has any.
QJsonArray homeJobs(const CommandRequest& request) {
    QJsonArray jobs;
    for (const QJsonValue& job : request.context.store.table(str("jobs"))) {
        if (jobs.size() >= kHomeJobCount) {
            break;
        }
        jobs.append(job);
    }
    return jobs;
}

// Both forms: a category page ("category_id", "sort", "page", "limit"), and the home request
// that also asks for categories, adverts, jobs and the last awards.
Envelope goodsList(const CommandRequest& request) {
    const QUrl& base = request.context.baseUrl;
    const GoodsCatalog& catalog = GoodsCatalog::shared();
    const QJsonArray rows = catalog.listPage(param(request, "category_id"), number(request, "sort", 0),
                                             number(request, "page", 1), number(request, "limit", 20), base);
    QJsonObject data{{str("goods"), QJsonObject{{str("list"), rows}, {str("count"), rows.size()}}}};
    if (asked(request, "get_adv")) {
        data.insert(str("adv"), catalog.adverts(base));
        data.insert(str("award"), catalog.awards(base));
    }
    if (asked(request, "get_last_award")) {
        data.insert(str("award"), catalog.awards(base));
    }
    if (asked(request, "get_cate")) {
        data.insert(str("cate"), catalog.categories());
    }
    if (asked(request, "get_job")) {
        data.insert(str("job"), QJsonObject{{str("list"), homeJobs(request)}});
    }
    return Envelope::ok(data);
}

Envelope goodsCategories(const CommandRequest&) {
    return Envelope::ok(GoodsCatalog::shared().categories());
}

Envelope goodsDetail(const CommandRequest& request) {
    const auto detail = GoodsCatalog::shared().detail(param(request, "sku_id"), request.context.baseUrl);
    return detail ? Envelope::ok(*detail) : Envelope::error(1, str("商品不存在或已下架"));
}

Envelope goodsShare(const CommandRequest& request) {
    const auto share = GoodsCatalog::shared().share(param(request, "sku_id"), request.context.baseUrl);
    return share ? Envelope::ok(*share) : Envelope::error(1, str("商品不存在或已下架"));
}

} // namespace

// The catalogue is the same for everyone, so the shop answers before the link has signed in
// (the home tab asks at once, possibly ahead of the link's hello).
void registerGoodsCommands(CommandRegistry& commands) {
    commands.add(str("tamrino.goods.list"), goodsList, false);
    commands.add(str("tamrino.goods.cate"), goodsCategories, false);
    commands.add(str("tamrino.goods.detail"), goodsDetail, false);
    commands.add(str("tamrino.goods.share"), goodsShare, false);
}
