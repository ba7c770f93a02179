#pragma once

class HttpServer;
struct ServerContext;

// GET /staticimage/v2?ak&mcode&center=LNG,LAT&width&height&zoom: the map vendor's static map
// picture, as a demo map drawn for the centre (streets, blocks, a park and a river that move
// with the place). A wrong access key or security code gets the vendor's refusal; every call is
// logged under "staticimage" with its query.
void installStaticMapRoutes(HttpServer& http, ServerContext& context);
