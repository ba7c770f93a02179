/*
 * Looks up an app type's codes in a built-in table, each value open to an override from the
 * settings.
 */
#include "RVAppTypeCodes.h"

#include "AppConfig.h"

#include <array>

namespace {

struct Row {
    const char* projectCode;
    const char* productCode;
    const char* projectId;
};

// The position is the key: app type n uses row n - 1, so type 4 gets project id 19. Inserting or
// reordering rows renumbers the types.
constexpr std::array<Row, 9> kRows{{
    {"RV_SELLER", "", ""},
    {"RV_CUSTOM", "", ""},
    {"RV_PNL", "pnl", "18"},
    {"RV_PNL", "wex", "19"},
    {"RV_BRQ", "brq", "30"},
    {"RV_MUPA", "mupa", "28"},
    {"RV_BRQ", "brq", "23"},
    {"RV_QO", "qovani", "32"},
    {"RV_TAMRINO", "tamrino", "34"},
}};

QString configured(const char* key, unsigned int appType, const char* builtIn) {
    return AppConfig::string(QStringLiteral("%1.%2").arg(QLatin1String(key)).arg(appType),
                             QString::fromLatin1(builtIn));
}

} // namespace

RVAppTypeCodes RVAppTypeCodes::forAppType(unsigned int appType) {
    // Zero must be caught before the subtraction below, which would wrap. Settings are not
    // consulted for types outside the table.
    if (appType < 1 || appType > kRows.size()) {
        return {};
    }
    const Row& row = kRows[appType - 1];
    return RVAppTypeCodes{configured("projectCode", appType, row.projectCode),
                          configured("productCode", appType, row.productCode),
                          configured("projectId", appType, row.projectId)};
}
