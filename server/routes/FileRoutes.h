#pragma once

class HttpServer;
struct ServerContext;

// POST /upload (multipart: uid, guid, one or more files) stores the files and answers their
// URLs; GET /files/NAME serves them with Range support, throttled when the context says so.
void installFileRoutes(HttpServer& http, ServerContext& context);
