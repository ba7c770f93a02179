#include "HttpTestServer.h"

#include "RVBatchRequest.h"
#include "RVBatchRequestAgent.h"
#include "RVBatchRequestDelegate.h"
#include "RVChainRequest.h"
#include "RVChainRequestAgent.h"
#include "RVChainRequestDelegate.h"
#include "RVNetworkAgent.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using testing_support::waitFor;

namespace {

class BatchChainRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.on(QStringLiteral("/ok"), [](const auto&) { return HttpTestServer::Reply{200, {}, "{}"}; });
        server.on(QStringLiteral("/bad"), [](const auto&) {
            return HttpTestServer::Reply{200, {}, "{not json"};
        });
        // Answers the headers and then holds the body: a member that never finishes by itself.
        server.on(QStringLiteral("/held"), [](const auto&) {
            return HttpTestServer::Reply{200, {}, "0123456789", 2};
        });
    }
    void TearDown() override { server.releaseHeld(); }

    RVBaseRequest::Ptr member(const QString& path) {
        auto request = RVBaseRequest::create();
        request->setMethodName(server.url(path).toString());
        request->setResponseSerializerType(RVResponseSerializerType::Json);
        return request;
    }

    testing_support::TempHome home;
    HttpTestServer server;
};

class BatchRecorder : public RVBatchRequestDelegate {
public:
    void batchRequestFinished(const RVBatchRequest::Ptr&) override { ++finished; }
    void batchRequestFailed(const RVBatchRequest::Ptr&) override { ++failed; }
    int finished = 0;
    int failed = 0;
};

class ChainRecorder : public RVChainRequestDelegate {
public:
    void chainRequestFinished(const RVChainRequest::Ptr&) override { ++finished; }
    void chainRequestFailed(const RVChainRequest::Ptr&, const RVBaseRequest::Ptr& request) override {
        ++failed;
        failedRequest = request;
    }
    int finished = 0;
    int failed = 0;
    RVBaseRequest::Ptr failedRequest;
};

} // namespace

TEST_F(BatchChainRequestTest, ABatchSucceedsOnceEveryMemberHasFinished) {
    auto batch = RVBatchRequest::create(
        {member(QStringLiteral("/ok")), member(QStringLiteral("/ok")), member(QStringLiteral("/ok"))});
    ASSERT_TRUE(batch);
    BatchRecorder delegate;
    batch->setDelegate(&delegate);
    int successes = 0;
    int finishedAtSuccess = 0;
    batch->startWithCompletionBlockWithSuccess(
        [&](const RVBatchRequest::Ptr& done) {
            ++successes;
            finishedAtSuccess = done->finishedCount();
        },
        nullptr);
    EXPECT_TRUE(RVBatchRequestAgent::sharedAgent().contains(batch));
    ASSERT_TRUE(waitFor([&] { return successes > 0; }));
    testing_support::processEvents(5);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(finishedAtSuccess, 3);
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_FALSE(RVBatchRequestAgent::sharedAgent().contains(batch));

    batch->start(); // refused: a member has finished
    testing_support::processEvents(5);
    EXPECT_EQ(successes, 1);
    EXPECT_FALSE(RVBatchRequest::create({member(QStringLiteral("/ok")), nullptr}));
}

TEST_F(BatchChainRequestTest, TheFirstFailureStopsTheOtherMembers) {
    const auto first = member(QStringLiteral("/held"));
    const auto second = member(QStringLiteral("/bad"));
    const auto third = member(QStringLiteral("/held"));
    auto batch = RVBatchRequest::create({first, second, third});
    BatchRecorder delegate;
    batch->setDelegate(&delegate);
    int failures = 0;
    RVBaseRequest::Ptr failed;
    batch->startWithCompletionBlockWithSuccess(nullptr, [&](const RVBatchRequest::Ptr& done) {
        ++failures;
        failed = done->failedRequest();
    });
    ASSERT_TRUE(waitFor([&] { return failures > 0; }));
    server.releaseHeld();
    testing_support::processEvents(10);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(delegate.failed, 1);
    EXPECT_EQ(failed, second);
    EXPECT_EQ(first->delegate(), nullptr);
    EXPECT_EQ(third->delegate(), nullptr);
    EXPECT_FALSE(RVBatchRequestAgent::sharedAgent().contains(batch));
    EXPECT_EQ(RVNetworkAgent::sharedAgent().recordedRequestCount(), 0);
}

TEST_F(BatchChainRequestTest, AChainRunsInOrderAndItsCallbacksMayAddRequests) {
    auto chain = RVChainRequest::create();
    ChainRecorder delegate;
    chain->setDelegate(&delegate);
    QStringList order;
    const auto added = member(QStringLiteral("/ok"));
    chain->addRequest(
        member(QStringLiteral("/ok")), [&](const RVChainRequest::Ptr& running, const RVBaseRequest::Ptr&) {
            order << QStringLiteral("first");
            running->addRequest(added, [&](const RVChainRequest::Ptr&, const RVBaseRequest::Ptr& finished) {
                order << (finished == added ? QStringLiteral("added") : QStringLiteral("wrong"));
            });
        });
    chain->addRequest(member(QStringLiteral("/ok"))); // no callback: the empty one
    chain->start();
    EXPECT_TRUE(RVChainRequestAgent::sharedAgent().contains(chain));
    ASSERT_TRUE(waitFor([&] { return delegate.finished > 0; }));
    EXPECT_EQ(order, (QStringList{QStringLiteral("first"), QStringLiteral("added")}));
    EXPECT_EQ(chain->nextRequestIndex(), 3u);
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_FALSE(RVChainRequestAgent::sharedAgent().contains(chain));
    const auto seen = server.requestsFor(QStringLiteral("/ok"));
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(BatchChainRequestTest, AFailedLinkEndsTheChain) {
    auto chain = RVChainRequest::create();
    ChainRecorder delegate;
    chain->setDelegate(&delegate);
    const auto bad = member(QStringLiteral("/bad"));
    chain->addRequest(bad);
    chain->addRequest(member(QStringLiteral("/ok")));
    chain->start();
    ASSERT_TRUE(waitFor([&] { return delegate.failed > 0; }));
    testing_support::processEvents(5);
    EXPECT_EQ(delegate.failedRequest, bad);
    EXPECT_EQ(delegate.finished, 0);
    EXPECT_TRUE(server.requestsFor(QStringLiteral("/ok")).empty());
    EXPECT_FALSE(RVChainRequestAgent::sharedAgent().contains(chain));
}

TEST_F(BatchChainRequestTest, StoppingChainsEmptiesThem) {
    auto idle = RVChainRequest::create();
    const auto waiting = member(QStringLiteral("/ok"));
    idle->addRequest(waiting);
    idle->stop();
    EXPECT_TRUE(idle->requestArray().empty());
    EXPECT_EQ(waiting->taskIdentifier(), 0u);
    idle->start(); // empty: refused
    EXPECT_FALSE(RVChainRequestAgent::sharedAgent().contains(idle));

    auto running = RVChainRequest::create();
    ChainRecorder delegate;
    running->setDelegate(&delegate);
    const auto held = member(QStringLiteral("/held"));
    running->addRequest(held);
    running->start();
    running->stop();
    server.releaseHeld();
    testing_support::processEvents(10);
    EXPECT_EQ(delegate.finished + delegate.failed, 0);
    EXPECT_FALSE(RVChainRequestAgent::sharedAgent().contains(running));
    EXPECT_EQ(RVNetworkAgent::sharedAgent().recordedRequestCount(), 0);
}
