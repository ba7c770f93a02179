#pragma once

#include <QString>

// The codes one app type goes by: the link's project code, the user-agent product code and
// the login record's project id. Empty where the type has none. Deployments may override
// each value in the settings file ("projectCode.9", "productCode.9", "projectId.9").
struct RVAppTypeCodes {
    QString projectCode;
    QString productCode;
    QString projectId;

    [[nodiscard]] static RVAppTypeCodes forAppType(unsigned int appType);
};
