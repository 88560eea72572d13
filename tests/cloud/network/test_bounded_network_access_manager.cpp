// SPDX-License-Identifier: GPL-3.0-or-later
#include "cloud/network/BoundedNetworkAccessManager.h"
#include "support/AwaitTask.h"
#include "support/FakeHttpServer.h"

#include <QNetworkReply>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using Outcome = BoundedReply::Outcome;

namespace {

// Sends real requests through a BoundedNetworkAccessManager to a local FakeHttpServer and judges
// it by the outcome of BoundedReply::finish, by the requests the server saw, or by whether the
// reply still exists. The body size serves as the probe for limits: 64 bytes are too large under
// tiny, which allows 8, and fit under roomy, which allows 1024. The outcome thus tells which
// limits were in force without asking the manager.
constexpr RequestLimits tiny { std::chrono::seconds(10), std::chrono::seconds(20), 8 };
// Has the same durations as tiny, so a different outcome can come from the size alone.
constexpr RequestLimits roomy { std::chrono::seconds(10), std::chrono::seconds(20), 1024 };

// Says which endpoint rule a row registers before its request. In the last case the rule is
// registered and its owner destroyed before the request is sent.
enum class Rule { none, sameEndpoint, otherEndpoint, endpointOwnerGone };

} // namespace

// The one manager of the process against a local server: whose limits a
// reply runs under, which redirects it follows, and how long it lives.
class TestBoundedNetworkAccessManager final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void limitsComeFromTheRequestThenItsEndpoint_data();
    void limitsComeFromTheRequestThenItsEndpoint();
    void redirectsAreFollowedOnlyWhereAsked_data();
    void redirectsAreFollowedOnlyWhereAsked();
    void aReplyEndsWithItsOwner_data();
    void aReplyEndsWithItsOwner();
};

void TestBoundedNetworkAccessManager::limitsComeFromTheRequestThenItsEndpoint_data()
{
    QTest::addColumn<std::optional<RequestLimits>>("own");
    QTest::addColumn<Rule>("rule");
    QTest::addColumn<Outcome>("outcome");
    // With neither own limits nor a rule, the 64 bytes must fit into the manager's defaults.
    QTest::newRow("defaults") << std::optional<RequestLimits>() << Rule::none << Outcome::finished;
    QTest::newRow("the request's") << std::optional(tiny) << Rule::none << Outcome::tooLarge;
    QTest::newRow("the endpoint's")
        << std::optional<RequestLimits>() << Rule::sameEndpoint << Outcome::tooLarge;
    // Both sources apply here and disagree: roomy lets the body through and tiny would not. The
    // expected finish shows that the request's own limits win.
    QTest::newRow("the request's over the endpoint's")
        << std::optional(roomy) << Rule::sameEndpoint << Outcome::finished;
    QTest::newRow("another endpoint's")
        << std::optional<RequestLimits>() << Rule::otherEndpoint << Outcome::finished;
    QTest::newRow("an endpoint's whose owner is gone")
        << std::optional<RequestLimits>() << Rule::endpointOwnerGone << Outcome::finished;
}

void TestBoundedNetworkAccessManager::limitsComeFromTheRequestThenItsEndpoint()
{
    QFETCH(std::optional<RequestLimits>, own);
    QFETCH(Rule, rule);
    QFETCH(Outcome, outcome);
    FakeHttpServer server;
    server.respond(200, QByteArray(64, 'x'));
    BoundedNetworkAccessManager network;
    const QUrl endpoint(u"http://"_s + server.hostAndPort() + u"/token"_s);
    auto owner = std::make_unique<QObject>();
    if (rule == Rule::sameEndpoint || rule == Rule::endpointOwnerGone)
        network.limitEndpoint(endpoint, tiny, owner.get());
    if (rule == Rule::otherEndpoint)
        network.limitEndpoint(endpoint.resolved(QUrl(u"/other"_s)), tiny, owner.get());
    // Destroying the owner must end the rule. If it stayed, the 64-byte body would be refused
    // under tiny and the row would see tooLarge.
    if (rule == Rule::endpointOwnerGone)
        owner.reset();

    // The rule was registered for the address without a query. Adding one here checks that
    // "/token?key=k" still falls under the rule for "/token".
    QNetworkRequest request(QUrl(endpoint.toString() + u"?key=k"_s));
    if (own)
        BoundedReply::setLimits(request, *own);
    // Declared after the manager, so the reply is destroyed before the manager it came from.
    const std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray("a=b")));
    QCOMPARE(awaitTask(BoundedReply::finish(reply.get())), outcome);
}

void TestBoundedNetworkAccessManager::redirectsAreFollowedOnlyWhereAsked_data()
{
    QTest::addColumn<std::optional<QNetworkRequest::RedirectPolicy>>("policy");
    QTest::addColumn<bool>("followed");
    QTest::newRow("not asked") << std::optional<QNetworkRequest::RedirectPolicy>() << false;
    QTest::newRow("asked") << std::optional(QNetworkRequest::NoLessSafeRedirectPolicy) << true;
}

void TestBoundedNetworkAccessManager::redirectsAreFollowedOnlyWhereAsked()
{
    QFETCH(std::optional<QNetworkRequest::RedirectPolicy>, policy);
    QFETCH(bool, followed);
    FakeHttpServer server;
    const QString elsewhere = u"http://"_s + server.hostAndPort() + u"/elsewhere"_s;
    // The target is on the same server, so a redirect that is followed shows up as a further
    // recorded request.
    server.respond(302, {}, "Location: " + elsewhere.toUtf8() + "\r\n");
    BoundedNetworkAccessManager network;
    QNetworkRequest request(QUrl(u"http://"_s + server.hostAndPort() + u"/start"_s));
    // Qt 6 follows redirects that are no less safe by default. The row that sets no policy
    // therefore shows that this manager turns the default off, and the other row that a request
    // can turn it on again.
    if (policy)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, *policy);
    const std::unique_ptr<QNetworkReply> reply(network.get(request));
    QCOMPARE(awaitTask(BoundedReply::finish(reply.get())), Outcome::finished);
    // Compares with "more than one" because the number of hops is not the point; a redirect that
    // is not followed leaves exactly one request.
    QCOMPARE(server.requests().size() > 1, followed);
    QCOMPARE(server.requests().first().target, QByteArray("/start"));
}

void TestBoundedNetworkAccessManager::aReplyEndsWithItsOwner_data()
{
    QTest::addColumn<bool>("byEndpoint");
    QTest::newRow("the request's originating object") << false;
    QTest::newRow("the endpoint's owner") << true;
}

void TestBoundedNetworkAccessManager::aReplyEndsWithItsOwner()
{
    QFETCH(bool, byEndpoint);
    FakeHttpServer server;
    // The server never answers, so the reply can end only through the loss of its owner.
    server.hang();
    BoundedNetworkAccessManager network;
    const QUrl url(u"http://"_s + server.hostAndPort() + u"/token"_s);
    auto owner = std::make_unique<QObject>();
    QNetworkRequest request(url);
    if (byEndpoint)
        network.limitEndpoint(url, roomy, owner.get());
    else
        request.setOriginatingObject(owner.get());
    // Nothing in this test deletes the reply. The QPointer becomes null by itself when the reply
    // is destroyed.
    const QPointer<QNetworkReply> reply = network.get(request);
    // Waits until the request has reached the server, so that the owner goes away in the middle of
    // a transfer and not before it began.
    QTRY_COMPARE(server.requests().size(), 1);
    QVERIFY(reply && !reply->isFinished());
    owner.reset();
    // No event loop runs between the reset and this check, so the reply must be destroyed along
    // with its owner; a deferred deletion would still leave it alive here.
    QVERIFY(!reply);
}

QTEST_GUILESS_MAIN(TestBoundedNetworkAccessManager)
#include "test_bounded_network_access_manager.moc"
