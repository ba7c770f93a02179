#pragma once

#include <QJsonObject>
#include <QString>

class DataStore;

// Demo notices of every card template, from the "notice_templates" table: one row per template
// id, holding the content a notice push carries (tpl_id, msg_type, tpl_data, link_data, ...).
namespace notice_templates {

inline const QString kTable = QStringLiteral("notice_templates");

// The content of the template's demo notice stamped with the current time; without link data
// when withLink is false; msgType above 0 replaces its notice type. Empty for an unknown id.
// "{base}" in the demo texts becomes baseUrl, so pictures and pages point at this server.
[[nodiscard]] QJsonObject content(const DataStore& store, const QString& tplId, bool withLink,
                                  const QString& baseUrl, qint64 msgType = 0);
// The stored push of a notice content (code 2, unread).
[[nodiscard]] QJsonObject push(const QJsonObject& content);
// Stores one notice of every template for the user, as a demo account's history.
void seedDemoNotices(DataStore& store, qint64 uid, const QString& baseUrl);
// The banner picture of the template-2 notice, "notice_banner.bmp" in the files folder.
void writeDemoNoticeBanner(const QString& filesDir);

} // namespace notice_templates
