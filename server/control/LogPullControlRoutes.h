#pragma once

class HttpServer;
struct ServerContext;

// POST /control/logpull {"uid","stime","etime"}: asks the user's client, over the link, for its
// log files of that range; answers {"pull_id","delivered"} (a client that is not connected
// misses the request). GET /control/logpull?pull_id=ID: the request with the files the client
// reported for it ({"pull_id","uid","stime","etime","reports":[{"file_name","file_url"}]}), 404
// for an unknown id.
void installLogPullControlRoutes(HttpServer& http, ServerContext& context);
