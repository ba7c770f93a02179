#pragma once

class HttpServer;
struct ServerContext;

// The speech-recognition service: POST /speech/recognize takes one WAV file's bytes and answers
// its transcript as the recogniser's result parts, or an error code. What it answers is set by
// POST /control/speech: {"parts": [texts], "code"?, "md5"?} for the audio with that MD5, or,
// without "md5", for the next recognition (in order). Otherwise a demo sentence.
void installSpeechRoutes(HttpServer& http, ServerContext& context);
