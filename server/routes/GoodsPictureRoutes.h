#pragma once

class HttpServer;

// GET /goods/pictures/NAME_WxH.png: a demo picture of that size, its colour taken from NAME,
// made on request (the goods, adverts and head pictures of the demo shop).
void installGoodsPictureRoutes(HttpServer& http);
