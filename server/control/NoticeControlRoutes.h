#pragma once

class HttpServer;
struct ServerContext;

// POST /control/notice/template {"uid","template","link"?,"msg_type"?}: pushes the demo notice
// of a card template ("1" to "5", "8") to the user, with its link data unless "link" is false,
// under another notice type when "msg_type" is given. Answers {"msgid","delivered"}.
void installNoticeControlRoutes(HttpServer& http, ServerContext& context);
