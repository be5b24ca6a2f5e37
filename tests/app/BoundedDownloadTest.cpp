// The bounds of every download of the service dialogs, against a local server that answers well,
// badly, hugely, slowly or in redirect loops.
#include <QSignalSpy>
#include <QTest>

#include "LocalHttpServer.h"
#include "ServiceTestSupport.h"
#include "SettingsSandbox.h"
#include "service/BoundedDownload.h"
#include "service/ServiceText.h"
#include "service/THttpThread.h"
#include "service/TThreadCheckNews.h"

using dravik::app::BoundedDownload;
using dravik::test::LocalHttpServer;

namespace {

// Drives BoundedDownload against the local server of LocalSites, which each test sets up to answer
// with chosen bodies, statuses, headers, lengths, trickle rates, silence or redirects. The
// download helper starts one download, waits on its finished signal and packs the body and error
// text into an Outcome. The tests then check which answers succeed, that failures carry no body,
// how many requests reached the server, and that aborted or destroyed downloads emit nothing. init
// builds a fresh LocalSites before each test and cleanup drops it, so paths and request counts do
// not carry over from one test to the next.
struct Outcome {
    // Stays false when no finished signal arrived within the wait, so a hang shows as a failed
    // check rather than as an empty answer.
    bool finished = false;
    // First argument of finished: the bytes received.
    QByteArray body;
    // Second argument of finished; the tests read an empty string as success.
    QString error;
};

// Runs one download to its end or until waitMs passes; the BoundedDownload lives only inside this
// call.
Outcome download(const QUrl& url, const BoundedDownload::Limits& limits, int waitMs = 5000)
{
    BoundedDownload d(url, limits);
    // The spy is attached before start(), so a signal emitted at any point afterwards is recorded.
    QSignalSpy spy(&d, &BoundedDownload::finished);
    d.start();
    Outcome o;
    // The isEmpty check skips waiting when the signal has already come; wait() returns false on
    // timeout, leaving finished false and the other fields empty.
    if (spy.isEmpty() && !spy.wait(waitMs))
        return o;
    o.finished = true;
    o.body = spy.at(0).at(0).toByteArray();
    o.error = spy.at(0).at(1).toString();
    return o;
}

} // namespace

class BoundedDownloadTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        sites = std::make_unique<dravik::test::LocalSites>();
        // A borrowed pointer into sites, valid only between init and cleanup, since cleanup
        // destroys the server it points to.
        server = &sites->server;
        QVERIFY(server->listening());
    }
    void cleanup() { sites.reset(); }

    void answersWithinAndBeyondTheBounds();
    void redirects();
    void plainHttpIsRefusedUnlessAllowed();
    void aSlowServerIsGivenUpAfterTheTimeout();
    void abortedDownloadsStaySilent();
    void theProgramsDownloadsUseTheirBounds();
    void compressedAnswersAreNotInflated();

private:
    std::unique_ptr<dravik::test::LocalSites> sites;
    LocalHttpServer* server = nullptr;
};

void BoundedDownloadTest::answersWithinAndBeyondTheBounds()
{
    // The limit is 1000 bytes: 'exact' has 1000 and must pass, 'over' has 1001 and must fail, so
    // the bound is inclusive.
    const qint64 max = 1000;
    const QByteArray exact(max, 'a');
    const QByteArray over(max + 1, 'b');
    struct Case {
        const char* what;
        LocalHttpServer::Answer answer;
        bool ok;
    };
    LocalHttpServer::Answer good;
    good.body = "hello";
    LocalHttpServer::Answer atLimit;
    atLimit.body = exact;
    LocalHttpServer::Answer tooLong;
    tooLong.body = over;
    LocalHttpServer::Answer tooLongUnannounced = tooLong;
    // Without a Content-Length the limit can only be kept by counting bytes as they arrive.
    tooLongUnannounced.sendLength = false;
    LocalHttpServer::Answer announcedHuge;
    announcedHuge.body = "x";
    // The header claims 50 000 000 bytes while only one byte is sent; since that byte fits, the
    // expected failure can come only from the announced length.
    announcedHuge.claimedLength = 50'000'000;
    LocalHttpServer::Answer streamedHuge;
    streamedHuge.body = QByteArray(200'000, 'z');
    streamedHuge.sendLength = false;
    // 200 000 bytes in 4000-byte pieces a millisecond apart, with no length; the first piece alone
    // is past the 1000-byte limit.
    streamedHuge.trickleBytes = 4000;
    streamedHuge.trickleMs = 1;
    LocalHttpServer::Answer serverError;
    // A 500 with a 4-byte body fails although the body fits, so the status is checked as well as
    // the size.
    serverError.status = 500;
    serverError.body = "oops";
    // A default Answer has an empty body, and the table expects that to count as success.
    LocalHttpServer::Answer empty;
    const Case cases[] = {
        {"good", good, true},
        {"exactly the limit", atLimit, true},
        {"one byte over", tooLong, false},
        {"over, without a length", tooLongUnannounced, false},
        {"a huge length announced", announcedHuge, false},
        {"a huge stream", streamedHuge, false},
        {"server error", serverError, false},
        {"empty body", empty, true},
    };
    for (const Case& c : cases) {
        server->set(QStringLiteral("/product/f"), c.answer);
        // The three limits are the byte limit, the timeout in milliseconds and the number of
        // redirects followed, the same MaxBytes, TimeoutMs and MaxRedirects that the program's
        // downloads are checked for below.
        const Outcome o = download(QUrl(server->base() + "product/f"), {max, 5000, 0});
        QVERIFY2(o.finished, c.what);
        QCOMPARE(o.error.isEmpty(), c.ok);
        // A failing answer must leave no partial body behind, whatever arrived before the limit
        // was hit.
        if (c.ok)
            QCOMPARE(o.body, c.answer.body);
        else
            QVERIFY2(o.body.isEmpty(), c.what);
    }
    // Nothing there at all.
    QVERIFY(!download(QUrl(server->base() + "product/missing"), {max, 5000, 0}).error.isEmpty());
}

void BoundedDownloadTest::redirects()
{
    const QString base = server->base();
    // The target of the chain: hop1 points at it with an absolute URL and each later hop at the
    // one before by path, so starting at hop5 takes five redirects and starting at hop6 takes six.
    server->setBody("/company/news/final", "the news");
    // A chain of five redirects ends at the file; a sixth is one too many.
    for (int i = 1; i <= 6; ++i)
        server->setRedirect(QStringLiteral("/company/hop%1").arg(i),
            i == 1 ? base + "company/news/final" : QStringLiteral("/company/hop%1").arg(i - 1));
    // Redirects to itself, so only the redirect count can stop it.
    server->setRedirect("/company/loop", "/company/loop");
    // A relative location resolves against /company/relative to /company/news/final on the same
    // origin, which is followed.
    server->setRedirect("/company/relative", "news/final", 301);
    // Same port and path, but the host is written as localhost instead of the base's host name,
    // and the table expects this to be refused.
    server->setRedirect("/company/away", QStringLiteral("http://localhost:%1/company/news/final").arg(server->port()));
    server->setRedirect("/company/otherport", QStringLiteral("http://127.0.0.1:%1/company/news/final").arg(server->port() + 1));
    server->setRedirect("/company/tohttps", QStringLiteral("https://127.0.0.1:%1/company/news/final").arg(server->port()));
    // An empty location leaves nothing to follow and must end in an error.
    server->setRedirect("/company/nowhere", "");

    struct Case {
        const char* path;
        int maxRedirects;
        bool ok;
    };
    const Case cases[] = {
        {"company/hop5", 5, true},
        {"company/hop6", 5, false},
        {"company/hop1", 0, false}, // the update download follows none
        {"company/loop", 5, false},
        {"company/relative", 5, true},
        {"company/away", 5, false},      // another host name
        {"company/otherport", 5, false}, // another port
        {"company/tohttps", 5, false},   // another scheme
        {"company/nowhere", 5, false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the bound below counts only this download's requests.
        server->clearRequests();
        const Outcome o = download(QUrl(base + c.path), {1000, 5000, c.maxRedirects});
        QVERIFY2(o.finished, c.path);
        QVERIFY2(o.error.isEmpty() == c.ok, qPrintable(QString::fromLatin1(c.path) + ": " + o.error));
        if (c.ok)
            QCOMPARE(o.body, QByteArray("the news"));
        // At most the first request plus one per allowed redirect: 6 when five redirects are
        // allowed, 1 for the update download's none.
        QVERIFY2(server->requests().size() <= 1 + c.maxRedirects, c.path);
    }
    // The loop was given up after the first request and five redirects.
    server->clearRequests();
    download(QUrl(base + "company/loop"), {1000, 5000, 5});
    // 6 is the first request plus five redirects; the sixth location is not requested.
    QCOMPARE(server->count("/company/loop"), 6);
}

void BoundedDownloadTest::plainHttpIsRefusedUnlessAllowed()
{
    server->setBody("/product/updates.txt", "x");
    // With the setting removed, the http URL of the local server is refused.
    dravik::state::SettingsStore::RegDeleteValue(dravik::service::values::kAllowPlainHttp);
    const Outcome refused = download(QUrl(server->base() + "product/updates.txt"), {1000, 5000, 0});
    QVERIFY(refused.finished);
    QVERIFY(!refused.error.isEmpty());
    QVERIFY(server->requests().isEmpty()); // not even asked
    // An ftp URL is refused as well while the setting is absent.
    const Outcome other = download(QUrl("ftp://127.0.0.1/x"), {1000, 5000, 0});
    QVERIFY(!other.error.isEmpty());

    // With the value set to 1, the same http download goes through.
    dravik::state::SettingsStore::RegWriteInteger(dravik::service::values::kAllowPlainHttp, 1);
    QVERIFY(download(QUrl(server->base() + "product/updates.txt"), {1000, 5000, 0}).error.isEmpty());
}

void BoundedDownloadTest::aSlowServerIsGivenUpAfterTheTimeout()
{
    LocalHttpServer::Answer silent;
    // Accepts the request and never answers.
    silent.never = true;
    server->set("/product/silent", silent);
    // A server that sends a byte now and then keeps the connection alive but not the download.
    LocalHttpServer::Answer dripping;
    dripping.body = QByteArray(100, 'd');
    dripping.trickleBytes = 1;
    // 100 bytes at one byte per 50 ms take about 5 s, far past the 400 ms timeout; the expected
    // error shows the timeout bounds the whole download and is not renewed by each byte.
    dripping.trickleMs = 50;
    server->set("/product/dripping", dripping);
    for (const char* path : {"product/silent", "product/dripping"}) {
        // Timeout 400 ms, while the spy below waits up to 3000 ms for the failure.
        BoundedDownload d(QUrl(server->base() + path), {1000, 400, 0});
        QSignalSpy spy(&d, &BoundedDownload::finished);
        d.start();
        QVERIFY(spy.isEmpty()); // never from inside start()
        QVERIFY2(spy.wait(3000), path);
        QVERIFY2(!spy.at(0).at(1).toString().isEmpty(), path);
        // Once finished has been emitted, the download no longer runs.
        QVERIFY(!d.isRunning());
    }
}

void BoundedDownloadTest::abortedDownloadsStaySilent()
{
    LocalHttpServer::Answer silent;
    silent.never = true;
    server->set("/product/silent", silent);
    server->setBody("/product/quick", "q");
    for (const char* path : {"product/silent", "product/quick"}) {
        // A 300 ms timeout, so the 600 ms wait below outlasts it and would catch a late timeout
        // signal.
        BoundedDownload d(QUrl(server->base() + path), {1000, 300, 0});
        QSignalSpy spy(&d, &BoundedDownload::finished);
        d.start();
        // Aborts only after the server has seen the request, so the abort hits a download in
        // flight.
        QTRY_COMPARE(server->count(QStringLiteral("/") + path), 1);
        d.abort();
        // wait() returning false means finished was never emitted, neither at the abort nor later
        // when the timeout would have run out.
        QVERIFY(!spy.wait(600));
    }
    // Destroying a running download neither blocks nor leaves anything behind.
    {
        // A 10 s timeout keeps the download waiting on the silent server when the block ends and
        // destroys it.
        auto d = std::make_unique<BoundedDownload>(QUrl(server->base() + "product/silent"), BoundedDownload::Limits{1000, 10000, 0});
        d->start();
        // 2 because the loop above already asked for /product/silent once; this waits until the
        // second request has reached the server before the destruction.
        QTRY_COMPARE(server->count("/product/silent"), 2);
    }
}

void BoundedDownloadTest::theProgramsDownloadsUseTheirBounds()
{
    dravik::app::THttpThread update;
    QCOMPARE(update.download()->limits().MaxBytes, qint64(64 * 1024));
    QCOMPARE(update.download()->limits().TimeoutMs, 10000);
    QCOMPARE(update.download()->limits().MaxRedirects, 0);

    // The news: text (64 KB) and then the picture (2 MB), five redirects each, on the company site.
    const QByteArray text = dravik::test::utf16le("Active=1");
    // The text is reached only through a redirect, so the news download has to follow at least
    // one.
    server->setRedirect("/company/news/news.dat", "/company/news/moved.dat");
    server->setBody("/company/news/moved.dat", text);
    server->setBody("/company/news/news.png", QByteArray(2 * 1024 * 1024, 'p'));
    // finished carries the text first and the picture second.
    dravik::app::TThreadCheckNews news;
    QSignalSpy spy(&news, &dravik::app::TThreadCheckNews::finished);
    news.start();
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.at(0).at(0).toByteArray(), text);
    // Exactly 2 MiB of picture passes, so the picture bound is inclusive too.
    QCOMPARE(spy.at(0).at(1).toByteArray().size(), 2 * 1024 * 1024);

    server->setBody("/company/news/news.png", QByteArray(2 * 1024 * 1024 + 1, 'p'));
    server->setBody("/company/news/moved.dat", QByteArray(64 * 1024 + 2, 't'));
    news.start(); // a finished object does not start again
    // A new object, because news does not run again; the text is now 65 538 bytes, two over its 64
    // KiB bound, and the picture is one byte over 2 MiB.
    dravik::app::TThreadCheckNews tooBig;
    QSignalSpy bigSpy(&tooBig, &dravik::app::TThreadCheckNews::finished);
    tooBig.start();
    QVERIFY(bigSpy.wait(5000));
    // Both parts are empty when the text is over its bound.
    QVERIFY(bigSpy.at(0).at(0).toByteArray().isEmpty());
    QVERIFY(bigSpy.at(0).at(1).toByteArray().isEmpty());
    QCOMPARE(server->count("/company/news/news.png"), 1); // no picture without text

    // Text within bounds, picture over: the text comes alone.
    server->setBody("/company/news/moved.dat", text);
    dravik::app::TThreadCheckNews noPicture;
    QSignalSpy noPictureSpy(&noPicture, &dravik::app::TThreadCheckNews::finished);
    // The text is back within its bound while the picture stays at 2 MiB plus one byte.
    noPicture.start();
    QVERIFY(noPictureSpy.wait(5000));
    QCOMPARE(noPictureSpy.at(0).at(0).toByteArray(), text);
    // Only the over-large picture is dropped; the text still arrives.
    QVERIFY(noPictureSpy.at(0).at(1).toByteArray().isEmpty());
}

void BoundedDownloadTest::compressedAnswersAreNotInflated()
{
    // 10 MB of zeros in a few kilobytes: taken as the bytes that came, never inflated.
    const QByteArray deflated = qCompress(QByteArray(10 * 1024 * 1024, '\0'), 9).mid(4);
    QVERIFY(deflated.size() < 64 * 1024);
    LocalHttpServer::Answer bomb;
    bomb.body = deflated;
    bomb.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("deflate")));
    server->set("/company/news/news.dat", bomb);
    // Limit 64 KiB: inflating would give 10 MiB and fail, so success with exactly these bytes
    // shows nothing decoded them.
    const Outcome o = download(QUrl(server->base() + "company/news/news.dat"), {64 * 1024, 5000, 0});
    QVERIFY(o.finished);
    QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
    QCOMPARE(o.body, deflated);
}

// No GUI is needed, only an event loop for the network and the signals.
QTEST_GUILESS_MAIN(BoundedDownloadTest)
#include "BoundedDownloadTest.moc"
