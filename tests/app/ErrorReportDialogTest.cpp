// The error report: an exception raised from a slot or posted by a worker thread ends in the report
// dialog with its lines in order, and the program goes on.
#include <cerrno>
#include <stdexcept>
#include <thread>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "ServiceTestSupport.h"
#include "SettingsSandbox.h"
#include "service/TApplication.h"
#include "service/TFormException.h"

using dravik::app::TApplication;
using dravik::app::TFormException;
using dravik::test::ModalRecorder;
using dravik::test::PageRecorder;

namespace {

// A window with a focused field and a button whose slot fails.
struct FailingWindow {
    QWidget window;
    QLineEdit edit{&window};
    QPushButton button{QStringLiteral("go"), &window};

    FailingWindow()
    {
        window.setObjectName(QStringLiteral("FailingWindow"));
        edit.setObjectName(QStringLiteral("EditName"));
        button.setObjectName(QStringLiteral("ButtonGo"));
        window.resize(300, 100);
        edit.setGeometry(10, 10, 200, 28);
        button.setGeometry(10, 50, 100, 28);
        button.setFocusPolicy(Qt::NoFocus);
        window.show();
        window.activateWindow();
    }
    bool ready()
    {
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        edit.setFocus();
        return edit.hasFocus();
    }
};

// Lines of each report dialog shown while it lives; the dialogs are answered with Cancel.
struct ReportRecorder {
    QList<QStringList> reports;
    ModalRecorder modal{[this](QDialog& d) {
        if (auto* form = qobject_cast<TFormException*>(&d))
            reports.append(form->reportLines());
        return 0;
    }};
};

} // namespace

class ErrorReportDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init() { sandbox = std::make_unique<dravik::test::SettingsSandbox>(); }
    void cleanup()
    {
        TApplication::SetContextProvider({});
        sandbox.reset();
    }

    void anExceptionFromASlotIsReportedAndTheProgramGoesOn();
    void whatIsLeftOutWithoutTheMainWindow();
    void workerThreadsPostTheirErrors();
    void theDialogsButtons();

private:
    std::unique_ptr<dravik::test::SettingsSandbox> sandbox;
};

void ErrorReportDialogTest::anExceptionFromASlotIsReportedAndTheProgramGoesOn()
{
    TApplication::SetContextProvider([] {
        dravik::service::ErrorReportContext c;
        c.ActivePage = QStringLiteral("PageSave");
        c.ImageFile = QString();
        c.ImageSize = QSize(0, 0);
        return c;
    });
    FailingWindow w;
    QVERIFY(w.ready());
    int clicks = 0;
    QObject::connect(&w.button, &QPushButton::clicked, &w.button, [&clicks] {
        ++clicks;
        errno = EACCES;
        throw std::runtime_error("Cannot open local .DAT file");
    });
    ReportRecorder recorder;

    QTest::mouseClick(&w.button, Qt::LeftButton); // through the application's event delivery
    QTRY_COMPARE(recorder.reports.size(), 1);
    const QStringList lines = recorder.reports.at(0);
    QCOMPARE(lines.size(), 11);
    QCOMPARE(lines.at(0), QStringLiteral("App: Dravik"));
    QCOMPARE(lines.at(1), QStringLiteral("Version: 2.0"));
    QCOMPARE(lines.at(2), QStringLiteral("Class: std::runtime_error"));
    QCOMPARE(lines.at(3), QStringLiteral("Message: Cannot open local .DAT file"));
    QCOMPARE(lines.at(4), QStringLiteral("Last OS error: %1").arg(EACCES));
    QCOMPARE(lines.at(5), QStringLiteral("Form: QWidget"));
    QCOMPARE(lines.at(6), QStringLiteral("Control: EditName | QLineEdit"));
    QCOMPARE(lines.at(7), QStringLiteral("Active page: PageSave"));
    QVERIFY2(QRegularExpression(R"(^Memory: \d+ / \d+ \(\d+%\) \| \d+$)").match(lines.at(8)).hasMatch(),
        qPrintable(lines.at(8)));
    QCOMPARE(lines.at(9), QStringLiteral("Image file: "));
    QCOMPARE(lines.at(10), QStringLiteral("Image dimensions: 0x0"));

    // The program goes on: the same button works (and fails) again, the field still edits.
    QTest::mouseClick(&w.button, Qt::LeftButton);
    QTRY_COMPARE(recorder.reports.size(), 2);
    QCOMPARE(clicks, 2);
    QTest::keyClicks(&w.edit, "ok");
    QCOMPARE(w.edit.text(), QStringLiteral("ok"));
}

void ErrorReportDialogTest::whatIsLeftOutWithoutTheMainWindow()
{
    ReportRecorder recorder;
    QObject receiver;
    // Not an std::exception: no message; no active window, no focus, no main window, no editor.
    QTimer::singleShot(0, &receiver, [] { throw 42; });
    QTRY_COMPARE(recorder.reports.size(), 1);
    const QStringList lines = recorder.reports.at(0);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.at(0), QStringLiteral("App: Dravik"));
    QCOMPARE(lines.at(1), QStringLiteral("Version: 2.0"));
    QCOMPARE(lines.at(2), QStringLiteral("Class: int"));
    QVERIFY(lines.at(3).startsWith(QStringLiteral("Last OS error: ")));
    QVERIFY(lines.at(4).startsWith(QStringLiteral("Memory: ")));

    // A provider that itself fails only loses its own lines.
    TApplication::SetContextProvider([]() -> dravik::service::ErrorReportContext { throw std::bad_alloc(); });
    QTimer::singleShot(0, &receiver, [] { throw std::invalid_argument("bad"); });
    QTRY_COMPARE(recorder.reports.size(), 2);
    QCOMPARE(recorder.reports.at(1).size(), 6);
    QCOMPARE(recorder.reports.at(1).at(2), QStringLiteral("Class: std::invalid_argument"));
    QVERIFY(recorder.reports.at(1).at(5).startsWith(QStringLiteral("Memory: ")));
}

void ErrorReportDialogTest::workerThreadsPostTheirErrors()
{
    ReportRecorder recorder;
    std::thread worker([] {
        try {
            throw std::logic_error("worker failed");
        } catch (...) {
            dravik::app::PostExceptionReport(std::current_exception());
        }
    });
    worker.join();
    QTRY_COMPARE(recorder.reports.size(), 1);
    QCOMPARE(recorder.reports.at(0).at(2), QStringLiteral("Class: std::logic_error"));
    QCOMPARE(recorder.reports.at(0).at(3), QStringLiteral("Message: worker failed"));
}

void ErrorReportDialogTest::theDialogsButtons()
{
    PageRecorder pages;
    TFormException dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dravik"));
    QCOMPARE(dialog.findChild<QLabel*>("LabelTitle1")->text(),
        QStringLiteral("В процессе работы программы обнаружена ошибка. Просьба сообщить о ней в службу поддержки."));
    QCOMPARE(dialog.findChild<QLabel*>("LabelTitle2")->text(),
        QStringLiteral("Пожалуйста, скопируйте и отправьте сообщение:"));
    auto* support = dialog.findChild<QPushButton*>("ButtonSupport");
    auto* cancel = dialog.findChild<QPushButton*>("ButtonCancel");
    QCOMPARE(support->text(), QStringLiteral("Служба поддержки"));
    QVERIFY(support->isDefault());
    QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
    QVERIFY(dialog.findChild<QPlainTextEdit*>("Memo")->isReadOnly());

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy finished(&dialog, &QDialog::finished);
    support->click();
    QCOMPARE(pages.opened(), QList<QUrl>{QUrl("https://dravik.example/support.php")});
    QVERIFY(dialog.isVisible()); // stays open
    QVERIFY(finished.isEmpty());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!dialog.isVisible());

    dialog.show();
    cancel->click();
    QCOMPARE(finished.size(), 2);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// An exception thrown from a slot unwinds through Qt's own event delivery, whose frames are built
// without exception cleanup: the mouse event being delivered (and an accessibility reference taken
// on the way) are never freed. That is the price of each reported error, not a leak of ours.
// Qt's libraries have no frame pointers: only the slow unwinder sees the frames named below.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QSinglePointEvent::QSinglePointEvent\n"
           "leak:QAccessibleObject::QAccessibleObject\n";
}

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    ErrorReportDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ErrorReportDialogTest.moc"
