#pragma once

#include "MessageQuota.h"

class CommandRegistry;

// One function per domain of interfaces, each in its own source file of this folder. Add a
// domain here and call it from registerAllDomains (Domains.cpp).
void registerLinkCommands(CommandRegistry& commands);
// The message centre's interfaces. Every list a request carries is read up to a bound, and what
// is past it is not looked at, so no request holds the server for long whatever it names: an
// arriveBatch up to its first kArriveBatchLimit reports, a read receipt up to its first
// kReadListLimit msgids, a sync up to its first kSyncCodeLimit codes. The answers to arriveBatch
// and read list what was read: a client sends the rest again.
inline constexpr int kArriveBatchLimit = 200;
inline constexpr int kReadListLimit = 200;
inline constexpr int kSyncCodeLimit = 8;
void registerMessageCommands(CommandRegistry& commands);
// The chat message send; each user's sent messages may keep quotaBytes on the server.
void registerSendCommands(CommandRegistry& commands, qint64 quotaBytes = MessageQuota::kDefaultBytes);

// The seller's customer groups and customers (contact sync over the HTTP API).
void registerContactCommands(CommandRegistry& commands);

// The signed-in user's account: user info and invite code.
void registerAccountCommands(CommandRegistry& commands);
// Earnings, promotion, income and expenditure, withdrawal and the collection account.
void registerEarningsCommands(CommandRegistry& commands);
// Version check and launch advertisement.
void registerPublicCommands(CommandRegistry& commands);

// Sign-in by phone code and by one-tap token.
void registerLoginCommands(CommandRegistry& commands);

// Part-time jobs: the list, one job with the caller's sign-up, the sign-up and its SMS code.
void registerJobCommands(CommandRegistry& commands);
// The shop: goods lists (home and category pages), categories, goods detail and share card.
void registerGoodsCommands(CommandRegistry& commands);

// The signed-in user's profile changes (nickname, avatar) and feedback.
void registerProfileCommands(CommandRegistry& commands);
// The report of log files uploaded for the server's log pull.
void registerLogPullCommands(CommandRegistry& commands);

void registerAllDomains(CommandRegistry& commands);
