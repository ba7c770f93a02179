// The desktop module's entry: the desktop's applications and URL handlers through GIO.
#include "DesktopHandlersBackend.h"
#include "ProgramModule.h"

#include <memory>

// GIO's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GRef = std::unique_ptr<T, GObjectDeleter>;

DesktopApp describe(GAppInfo* info) {
    const char* id = g_app_info_get_id(info);
    const char* name = g_app_info_get_display_name(info);
    return DesktopApp{QString::fromUtf8(id ? id : ""), QString::fromUtf8(name ? name : "")};
}

// Stateless: GIO keeps the desktop's application lists itself.
class GioDesktopHandlers final : public DesktopHandlersBackend {
public:
    std::optional<DesktopApp> defaultForScheme(const QString& scheme) override;
    QList<DesktopApp> appsForMimeType(const QString& mimeType) override;
    std::optional<DesktopApp> appWithId(const QString& id) override;
    bool launch(const QString& appId, const QList<QUrl>& urls, QString* error) override;
};

std::optional<DesktopApp> GioDesktopHandlers::defaultForScheme(const QString& scheme) {
    const GRef<GAppInfo> info(g_app_info_get_default_for_uri_scheme(scheme.toLower().toUtf8().constData()));
    if (!info) {
        return std::nullopt;
    }
    return describe(info.get());
}

// The default comes first and on its own: a default chosen in mimeapps.list is only there, not in
// the type index (mimeinfo.cache) that the list of all applications reads, and `gio open` starts it.
QList<DesktopApp> GioDesktopHandlers::appsForMimeType(const QString& mimeType) {
    QList<DesktopApp> apps;
    const QByteArray type = mimeType.toUtf8();
    if (const GRef<GAppInfo> chosen(g_app_info_get_default_for_type(type.constData(), FALSE)); chosen) {
        apps.append(describe(chosen.get()));
    }
    GList* all = g_app_info_get_all_for_type(type.constData());
    for (GList* item = all; item; item = item->next) {
        const DesktopApp app = describe(G_APP_INFO(item->data));
        if (apps.isEmpty() || apps.first().id != app.id) {
            apps.append(app);
        }
    }
    g_list_free_full(all, g_object_unref);
    return apps;
}

std::optional<DesktopApp> GioDesktopHandlers::appWithId(const QString& id) {
    const GRef<GDesktopAppInfo> info(g_desktop_app_info_new(id.toUtf8().constData()));
    if (!info) {
        return std::nullopt;
    }
    return describe(G_APP_INFO(info.get()));
}

bool GioDesktopHandlers::launch(const QString& appId, const QList<QUrl>& urls, QString* error) {
    const GRef<GDesktopAppInfo> info(g_desktop_app_info_new(appId.toUtf8().constData()));
    if (!info) {
        if (error) {
            *error = QStringLiteral("not installed");
        }
        return false;
    }
    QList<QByteArray> texts;
    GList* uris = nullptr;
    for (const QUrl& url : urls) {
        texts.append(url.toEncoded());
    }
    for (const QByteArray& text : texts) {
        uris = g_list_append(uris, const_cast<char*>(text.constData()));
    }
    GError* failure = nullptr;
    const bool started = g_app_info_launch_uris(G_APP_INFO(info.get()), uris, nullptr, &failure);
    g_list_free(uris);
    if (!started && error) {
        *error = QString::fromUtf8(failure ? failure->message : "");
    }
    g_clear_error(&failure);
    return started;
}

} // namespace

LANXU_MODULE_ENTRY {
    static GioDesktopHandlers handlers;
    return static_cast<DesktopHandlersBackend*>(&handlers);
}
