// The news: what a good answer shows, which items this installation does not see, the two-day rule,
// switching the news off, the picture's bounds, and hostile answers that show and store nothing.
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include "LocalHttpServer.h"
#include "ServiceTestSupport.h"
#include "SettingsSandbox.h"
#include "service/ServiceDialogs.h"
#include "service/ServiceSchedule.h"
#include "service/TFormNews.h"

using dravik::app::ServiceDialogs;
using dravik::app::TFormNews;
using dravik::state::SettingsStore;
using dravik::test::LocalHttpServer;
using dravik::test::ModalRecorder;
using dravik::test::utf16le;
namespace values = dravik::service::values;

namespace {

// Request paths on the local server for the news text and its picture; tests set answers and count
// requests by these keys.
const char* kText = "/company/news/news.dat";
const char* kPicture = "/company/news/news.png";

// Builds a news answer in the form's format: key=value lines ending in CRLF, then any extra keys,
// then the text between the BEGIN and END block markers. For example, newsText(8) gives NewsID=8,
// which counts as new when the stored last shown id is 7.
QString newsText(int id = 8, const QString& extra = {}, const QString& title = QStringLiteral("Новая версия"))
{
    return QStringLiteral("Active=1\r\nNewsID=%1\r\nTitle=%2\r\nButtonCaption=Подробнее\r\n").arg(id).arg(title) + extra
        + QStringLiteral(">> BEGIN_NEWS_BLOCK\r\nСкидка 30% на всё.\r\n>> END_NEWS_BLOCK\r\n");
}

// Makes a PNG whose left half is opaque red and right half fully transparent. For example, on a 20
// by 20 picture pixel (5,5) has alpha 255 and pixel (15,5) has alpha 0, so pictureBounds can check
// that transparency survives decoding.
QByteArray png(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h, QColor(200, 40, 40, 255));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One news check through the service object; what its dialog showed, if any.
struct NewsRun {
    // started is what CheckNewsIfDue returned; shown comes from the newsFinished signal's first
    // argument, checked against what the recorder saw.
    bool started = false;
    bool shown = false;
    QString title, text, caption, windowTitle, checkText;
    bool checked = false;
    bool picture = false;
    // pictureSize is compared with pictureAreaWidth to check fitting, and buttonWidth with
    // textWidth to check the button's padding.
    QSize pictureSize;
    int pictureAreaWidth = 0;
    int buttonWidth = 0;
    int textWidth = 0;
    bool isDefault = false;
    Qt::TextFormat titleFormat = Qt::AutoText;
    Qt::TextFormat textFormat = Qt::AutoText;
};

// The recorder's callback reads the dialog's widgets while it is up, then runs inside, which lets
// a test click the button or untick the box before the dialog returns.
NewsRun runNews(std::function<void(TFormNews&)> inside = {})
{
    NewsRun run;
    ModalRecorder modal([&](QDialog& d) {
        auto* form = qobject_cast<TFormNews*>(&d);
        // Any other dialog is left without reading anything.
        if (!form)
            return 0;
        auto* title = form->findChild<QLabel*>("LabelTitle");
        auto* text = form->findChild<QLabel*>("LabelTextNews");
        auto* button = form->findChild<QPushButton*>("ButtonURL");
        auto* check = form->findChild<QCheckBox*>("CheckBox");
        auto* image = form->findChild<QLabel*>("Image32");
        run.windowTitle = form->windowTitle();
        run.title = title->text();
        run.titleFormat = title->textFormat();
        run.text = text->text();
        run.textFormat = text->textFormat();
        run.caption = button->text();
        run.isDefault = button->isDefault();
        run.buttonWidth = button->width();
        run.textWidth = button->fontMetrics().horizontalAdvance(button->text());
        run.checkText = check->text();
        run.checked = check->isChecked();
        run.picture = !image->isHidden();
        run.pictureSize = form->shownPicture().size();
        // The area the picture is expected to fill: the form's contents width minus the layout's
        // left and right margins.
        run.pictureAreaWidth = form->contentsRect().width() - form->layout()->contentsMargins().left()
            - form->layout()->contentsMargins().right();
        if (inside)
            inside(*form);
        return 0;
    });
    // Parent widget for the dialog; it lives only for this call.
    QWidget owner;
    ServiceDialogs service;
    QSignalSpy done(&service, &ServiceDialogs::newsFinished);
    // CheckNewsIfDue returns false when no check is due, so there is no wait and shown stays
    // false.
    run.started = service.CheckNewsIfDue(&owner);
    // A timeout after 5 seconds leaves shown false.
    if (run.started && done.wait(5000))
        run.shown = done.at(0).at(0).toBool();
    // A mismatch flips shown. For example, if the signal says true but no "FormNews" dialog was
    // recorded, shown becomes false and a test expecting the news shown fails.
    if (run.shown != (modal.shown() == QStringList{"FormNews"}))
        run.shown = !run.shown; // report a mismatch as a failure of the expectation
    return run;
}

} // namespace

class NewsTest : public QObject {
    Q_OBJECT
private slots:
    // Each test gets a fresh LocalSites, so answers and request counts from an earlier test do not
    // carry over; cleanup drops it.
    void init()
    {
        sites = std::make_unique<dravik::test::LocalSites>();
        server = &sites->server;
        QVERIFY(server->listening());
    }
    void cleanup() { sites.reset(); }

    void aGoodItemIsShownAsPlainText();
    void itemsThisInstallationDoesNotSee();
    void hostileAnswersShowAndStoreNothing();
    void pictureBounds();
    void everyTwoDaysAndSwitchedOffByTheCheckBox();
    void dialogSizeAdditions();

private:
    std::unique_ptr<dravik::test::LocalSites> sites;
    LocalHttpServer* server = nullptr;
};

void NewsTest::aGoodItemIsShownAsPlainText()
{
    // The last shown id is 7, so item 8 is new and is due to be shown.
    SettingsStore::RegWriteInteger(values::kNewsLastId, 7);
    // The title carries markup so the test can check that it appears as literal text.
    server->setBody(kText, utf16le(newsText(8, {}, QStringLiteral("<b>Жирный</b> <a href='x'>заголовок</a>"))));
    server->setBody(kPicture, png(300, 100));
    dravik::test::PageRecorder pages;
    // Clicking ButtonURL inside the dialog opens the item's page, and PageRecorder records that.
    const NewsRun run = runNews([](TFormNews& f) { f.findChild<QPushButton*>("ButtonURL")->click(); });

    QVERIFY(run.started);
    QVERIFY(run.shown);
    QCOMPARE(run.windowTitle, QStringLiteral("Новости Zelmar Software"));
    QCOMPARE(run.title, QStringLiteral("<b>Жирный</b> <a href='x'>заголовок</a>"));
    QCOMPARE(run.titleFormat, Qt::PlainText);
    QCOMPARE(run.text, QStringLiteral("Скидка 30% на всё."));
    QCOMPARE(run.textFormat, Qt::PlainText);
    QCOMPARE(run.caption, QStringLiteral("Подробнее"));
    QVERIFY(run.isDefault);
    // The button is sized to its caption's advance plus 72 pixels.
    QCOMPARE(run.buttonWidth, run.textWidth + 72);
    QCOMPARE(run.checkText, QStringLiteral("Следить за новыми продуктами и акциями"));
    QVERIFY(run.checked);
    QVERIFY(run.picture);
    // 300 × 100 fitted into the picture area's width and 194 pixels.
    QCOMPARE(run.pictureSize.width(), run.pictureAreaWidth);
    // 300 by 100 is 3 to 1, so the fitted height is the width over 3, give or take one pixel for
    // rounding.
    QVERIFY(qAbs(run.pictureSize.height() - run.pictureAreaWidth / 3) <= 1);
    QVERIFY(run.pictureSize.height() <= 194);

    // Showing an item stores its id as last shown and keeps the box's ticked state in kNewsCheck.
    QCOMPARE(SettingsStore::RegReadInteger(values::kNewsLastId, -1), 8);
    QVERIFY(SettingsStore::RegReadBool(values::kNewsCheck, false));
    QCOMPARE(pages.opened().size(), 1);
    const QUrl page = pages.opened().at(0);
    // The page is company/news/<id>.php on the server's base, with the three utm query items.
    QCOMPARE(page.adjusted(QUrl::RemoveQuery), QUrl(server->base() + "company/news/8.php"));
    QCOMPARE(QUrlQuery(page).queryItemValue("utm_source"), QStringLiteral("softnews"));
    QCOMPARE(QUrlQuery(page).queryItemValue("utm_medium"), QStringLiteral("dravik"));
    QCOMPARE(QUrlQuery(page).queryItemValue("utm_campaign"), QStringLiteral("full"));
}

void NewsTest::itemsThisInstallationDoesNotSee()
{
    struct Case {
        const char* what;
        QString text;
        int lastShown;
        bool shown;
    };
    // lastShown is written before each run; shown is whether the dialog must appear.
    const Case cases[] = {
        {"item 7 after item 7", newsText(7), 7, false},
        {"item 8 after item 7", newsText(8), 7, true},
        {"ignored: Dravik,FULL", newsText(8, "IgnoreApp1=Dravik,FULL\r\n"), -1, false},
        {"another product ignored", newsText(8, "IgnoreApp1=Other,full\r\n"), -1, true},
        {"text block missing", QString(newsText(8)).replace(">> END_NEWS_BLOCK", ""), -1, false},
    };
    for (const Case& c : cases) {
        // Clearing the last check time and the switch makes every case due, so each one starts.
        SettingsStore::RegDeleteValue(values::kNewsLast);
        SettingsStore::RegDeleteValue(values::kNewsCheck);
        SettingsStore::RegWriteInteger(values::kNewsLastId, c.lastShown);
        server->setBody(kText, utf16le(c.text));
        const NewsRun run = runNews();
        QVERIFY2(run.started, c.what);
        QVERIFY2(run.shown == c.shown, c.what);
        // A hidden item advances nothing and switches nothing.
        QCOMPARE(SettingsStore::RegReadInteger(values::kNewsLastId, -100), c.shown ? 8 : c.lastShown);
        QVERIFY2(SettingsStore::RegValueExists(values::kNewsCheck) == c.shown, c.what);
    }
}

void NewsTest::hostileAnswersShowAndStoreNothing()
{
    // Wraps a body in an answer with the server's other defaults.
    auto answer = [](const QByteArray& body) {
        LocalHttpServer::Answer a;
        a.body = body;
        return a;
    };
    LocalHttpServer::Answer silent;
    silent.never = true;
    // The redirect points back at the news text path itself.
    LocalHttpServer::Answer loop;
    loop.status = 302;
    loop.headers.append(qMakePair(QByteArray("Location"), QByteArray(kText)));
    struct Case {
        const char* what;
        LocalHttpServer::Answer answer;
    };
    const Case cases[] = {
        {"8-bit text", answer(newsText(8).toUtf8())},
        {"binary junk", answer(QByteArray("\xFF\xFE\x01\x00\x02\x00\x00\x00", 8))},
        {"odd length", answer(utf16le(newsText(8)) + 'x')},
        {"a line too long", answer(utf16le(newsText(8, "Junk=" + QString(5000, u'x') + "\r\n")))},
        {"over 64 KB", answer(utf16le(newsText(8, QString(40000, u'\n'))))},
        {"one byte", answer("A")},
        {"redirect loop", loop},
    };
    // With last id 3, a readable item 8 would be shown, so any dialog here means a hostile answer
    // got through.
    SettingsStore::RegWriteInteger(values::kNewsLastId, 3);
    for (const Case& c : cases) {
        SettingsStore::RegDeleteValue(values::kNewsLast);
        // A fresh small picture each round, so the request count at the end shows which cases
        // asked for it.
        server->set(kText, c.answer);
        server->setBody(kPicture, png(10, 10));
        const NewsRun run = runNews();
        QVERIFY2(run.started, c.what);
        QVERIFY2(!run.shown, c.what);
        QCOMPARE(SettingsStore::RegReadInteger(values::kNewsLastId, -100), 3);
        QVERIFY2(!SettingsStore::RegValueExists(values::kNewsCheck), c.what);
    }
    // The picture is asked for only after a text download that arrived (the first four cases).
    QCOMPARE(server->count(kPicture), 4);
}

void NewsTest::pictureBounds()
{
    QByteArray overTwoMegabytes = png(40, 40);
    overTwoMegabytes.append(QByteArray(2 * 1024 * 1024, '\0')); // still decodes, but too large to fetch
    struct Case {
        const char* what;
        QByteArray picture;
        bool shown;
    };
    const Case cases[] = {
        {"a PNG", png(100, 50), true},
        {"not a picture", "this is not a picture at all", false},
        {"a truncated PNG", png(100, 50).left(60), false},
        {"over 2 MB", overTwoMegabytes, false},
        {"too many pixels", png(5000, 1), false},
    };
    for (const Case& c : cases) {
        // DecodePicture succeeds only for the cases expected to be shown. The size condition keeps
        // the over 2 MB case out, even though its bytes start with a PNG.
        QCOMPARE(!TFormNews::DecodePicture(c.picture).isNull(),
            c.shown && c.picture.size() <= 2 * 1024 * 1024);
        SettingsStore::RegDeleteValue(values::kNewsLast);
        // Last id -1 makes item 8 new in every round.
        SettingsStore::RegWriteInteger(values::kNewsLastId, -1);
        server->setBody(kText, utf16le(newsText(8)));
        server->setBody(kPicture, c.picture);
        const NewsRun run = runNews();
        // The news still appears when its picture is refused; only the picture is hidden.
        QVERIFY2(run.shown, c.what); // the news comes without a bad picture
        QVERIFY2(run.picture == c.shown, c.what);
    }
    // The picture keeps its transparency.
    const QImage decoded = TFormNews::DecodePicture(png(20, 20));
    QVERIFY(decoded.hasAlphaChannel());
    QCOMPARE(qAlpha(decoded.pixel(15, 5)), 0);
    QCOMPARE(qAlpha(decoded.pixel(5, 5)), 255);
}

void NewsTest::everyTwoDaysAndSwitchedOffByTheCheckBox()
{
    // Both timestamps are measured from the same now: one day back is not due, two days back is.
    const QDateTime now = QDateTime::currentDateTime();
    server->setBody(kText, utf16le(newsText(8)));
    SettingsStore::RegWriteDateTime(values::kNewsLast, now.addDays(-1));
    QVERIFY(!runNews().started);
    // A check that is not due makes no request at all.
    QCOMPARE(server->count(kText), 0);

    SettingsStore::RegWriteDateTime(values::kNewsLast, now.addDays(-2));
    // Unticking the box in the dialog stores kNewsCheck as false, which switches the news off.
    const NewsRun run = runNews([](TFormNews& f) { f.findChild<QCheckBox*>("CheckBox")->setChecked(false); });
    QVERIFY(run.shown);
    QCOMPARE(server->count(kText), 1);
    QVERIFY(!SettingsStore::RegReadBool(values::kNewsCheck, true));

    // Switched off: no download however long it has been.
    SettingsStore::RegWriteDateTime(values::kNewsLast, now.addDays(-30));
    QVERIFY(!runNews().started);
    QCOMPARE(server->count(kText), 1);
}

void NewsTest::dialogSizeAdditions()
{
    // These forms are filled but never shown; FormAddH and FormAddW add to the height and width.
    const int last = -1;
    SettingsStore::RegWriteInteger(values::kNewsLastId, last);
    TFormNews plain(nullptr);
    QVERIFY(plain.FillNews(newsText(8), QImage()));
    TFormNews taller(nullptr);
    QVERIFY(taller.FillNews(newsText(8, "FormAddH=40\r\n"), QImage()));
    TFormNews wider(nullptr);
    // A FormAddH that is not a number adds nothing, while FormAddW=30 still applies.
    QVERIFY(wider.FillNews(newsText(8, "FormAddW=30\r\nFormAddH=junk\r\n"), QImage()));
    // For example, FormAddH=40 gives the plain form's height plus 40 and leaves the width
    // unchanged.
    QCOMPARE(taller.height(), plain.height() + 40);
    QCOMPARE(taller.width(), plain.width());
    QCOMPARE(wider.width(), plain.width() + 30);
    QCOMPARE(wider.height(), plain.height());
    // Built but never shown: nothing is stored when they go.
    QVERIFY(!SettingsStore::RegValueExists(values::kNewsCheck));
    QCOMPARE(SettingsStore::RegReadInteger(values::kNewsLastId, -100), last);
}

QTEST_MAIN(NewsTest)
#include "NewsTest.moc"
