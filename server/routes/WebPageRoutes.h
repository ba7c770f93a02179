#pragma once

class HttpServer;
struct ServerContext;

// The H5 pages of the web container (agreements, rules, help and the like) and what they saw.
// Page loads are logged as "h5.request" and the pages' own reports as "h5.seen" in the request
// log, with the signed-in user the cookie and the user agent prove instead of the secrets; a
// report also names the user of the session its page's script could read ("script_cookie_uid").
void installWebPageRoutes(HttpServer& http, ServerContext& context);
