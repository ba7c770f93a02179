#pragma once

#include "HttpServer.h"
#include "ServerDatabase.h"

class DataStore;

// Ends a control request's change of the data. When it was lost, answers the request with why
// (507 for a full disk, else 500) and returns false: nothing of it may then be pushed, nor
// answered as done.
bool keepOrRefuse(ServerDatabase::Change& change, const DataStore& store, const HttpReply& reply);
