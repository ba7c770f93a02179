#pragma once

class HttpServer;
struct ServerContext;

// POST /control/version {"is_renewal","version","content","url"}: the update that
// "public.getNewVersion" offers from now on. POST /control/user {"uid", field: value, ...}:
// changes fields of a user's row (user_type, invitee_guid, nickname, ...). Both answer {"ok"}.
void installShellControlRoutes(HttpServer& http, ServerContext& context);
