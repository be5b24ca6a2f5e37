// The editor's parameter panel over an edit document: every control with its range, tick step,
// caption and hint; the user's changes going into the document at the stage the parameter table
// gives; the document's changes shown without echoes; spin edits and track bars in step; the
// reset question.
#include <QComboBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "widgets/TsKdSpinEdit.h"
#include "editor/TEditorPage.h"
#include "editor/TFormNewPreset.h"
#include "state/EditorParamTable.h"

using dravik::app::TEditorPage;
using dravik::state::EditorStage;
using dravik::state::EditorValue;
using Kind = EditorStage;

namespace {

// A page over a document, counting the user's edits the document reports and the actions.
struct CountingPage {
    // The document's edited signal is connected before Bind, so anything the page writes into the
    // document while binding would land in kinds; the tests rely on kinds being empty straight
    // after construction.
    CountingPage()
    {
        // Records the stage of each edit in the order the document reports it, so a test can
        // compare the whole sequence, not just a count.
        QObject::connect(&doc, &dravik::editor::EditDocument::edited, [this](EditorStage stage) { kinds.append(stage); });
        // Bind ties the page's controls to this document; from here on the page's changes reach
        // doc and the document's changes reach the controls.
        page.Bind(doc);
        // Each rotation request appends its direction flag: true for the clockwise button, false
        // for the counter-clockwise one, as rotateButtonsDevelopAtOnce checks.
        QObject::connect(&page, &TEditorPage::rotateRequested, [this](bool cw) { rotations.append(cw); });
        // Only counts the signal; a test sets AskQuestion first to decide whether a click gets
        // this far.
        QObject::connect(&page, &TEditorPage::resetParamsRequested, [this] { ++resets; });
    }
    // Looks the bar up through the page's own accessor, not by object name;
    // everyTableRowHasItsControl checks that both ways give the same widget.
    QSlider* bar(EditorValue v) const { return page.TrackBar(v); }
    dravik::app::TsKdSpinEdit* spin(EditorValue v) const { return page.SpinEdit(v); }
    // Finds a descendant of the page by object name; it returns null when there is no such child
    // or it has another type.
    template <class T>
    T* child(const char* name) const
    {
        return page.findChild<T*>(QString::fromLatin1(name));
    }

    // Declared before page, so by C++ member order it is built before the page binds to it and
    // destroyed after the page.
    dravik::editor::EditDocument doc;
    TEditorPage page;
    // Emptied only by tests that call clear themselves, so a count taken in one step includes
    // every earlier step.
    QList<Kind> kinds;
    QList<bool> rotations;
    int resets = 0;
};

// Goes through SetText, the same path that typing takes, so the spin edit's change handling runs
// just as it does for the user.
void typeInto(dravik::app::TsKdSpinEdit* edit, const QString& text)
{
    edit->SetText(text); // as typing does, the change event follows
}

} // namespace

// QtTest runs each private slot below as one test, in the order they are declared; every test
// builds its own CountingPage, so no state carries over.
class TEditorPageTest : public QObject {
    Q_OBJECT
private slots:
    void everyControlIsThereWithItsSettings();
    void tabsCaptionsAndPanels();
    void everyTableRowHasItsControl();
    void buttonsWithTheirHints();
    void whiteBalanceBarsOnlyInManualMode();
    void highlightPreservationNeedsAPositiveShift();
    void exposureLabel();
    void spinEditTextMovesItsTrackBar();
    void theTableGivesTheStageOfEachControl();
    void documentChangesShowWithoutEchoes();
    void rotateButtonsDevelopAtOnce();
    void resetAsksFirst();
    void levelsPanelCanBeSwappedIn();
    void controlsWriteIntoTheDocument();
    void newPresetDialog();
};

void TEditorPageTest::everyControlIsThereWithItsSettings()
{
    CountingPage p;
    struct Case {
        const char* bar;
        const char* spin;
        int min, max, tick;
    };
    // One row per slider-and-spin pair; the 0..100 controls have a tick of 5 and the signed ones a
    // tick of 10, except hue, whose range of -180..180 has a tick of 18.
    const Case cases[] = {
        {"TrackBarWBRed", "SpinEditRed", -100, 100, 10},
        {"TrackBarWBGreen", "SpinEditGreen", -100, 100, 10},
        {"TrackBarWBBlue", "SpinEditBlue", -100, 100, 10},
        {"TrackBarGamma", "SpinEditGamma", 0, 100, 5},
        {"TrackBarExpShift", "SpinEditExpShift", -100, 100, 10},
        {"TrackBarExpPreserveHl", "SpinEditExpPreserveHl", 0, 100, 5},
        {"TrackBarNoiceReductionL", "SpinEditNoiceReductionL", 0, 100, 5},
        {"TrackBarNoiceReductionC", "SpinEditNoiceReductionC", 0, 100, 5},
        {"TrackBarBlackLevel", "SpinEditBlackLevel", -100, 100, 10},
        {"TrackBarBrightness", "SpinEditBrightness", -100, 100, 10},
        {"TrackBarContrast", "SpinEditContrast", -100, 100, 10},
        {"TrackBarSaturation", "SpinEditSaturation", -100, 100, 10},
        {"TrackBarHue", "SpinEditHue", -180, 180, 18},
    };
    // Counting every QSlider on the page, not only the named ones, means an extra slider fails the
    // test as surely as a missing one.
    QCOMPARE(int(p.page.findChildren<QSlider*>().size()), int(std::size(cases)));
    for (const Case& c : cases) {
        auto* bar = p.child<QSlider>(c.bar);
        auto* spin = p.child<dravik::app::TsKdSpinEdit>(c.spin);
        QVERIFY2(bar && spin, c.bar);
        QCOMPARE(bar->minimum(), c.min);
        QCOMPARE(bar->maximum(), c.max);
        QCOMPARE(bar->tickInterval(), c.tick);
        // Every slider and its field start at zero, whatever the range.
        QCOMPARE(bar->value(), 0);
        QCOMPARE(spin->MinValue(), c.min);
        QCOMPARE(spin->MaxValue(), c.max);
        QCOMPARE(spin->Text(), QStringLiteral("0"));
        // Fields of the 0..100 bars take digits only.
        QCOMPARE(spin->AllowNegative(), c.min < 0);
    }
    struct Caption {
        const char* label;
        const char* text;
    };
    const Caption captions[] = {{"LabelGamma", "Гамма:"},
        {"LabelExpPreserveHl", "Сохранение деталей в светлых областях:"}, {"LabelNoiceReductionL", "Световой шум:"},
        {"LabelNoiceReductionC", "Цветовой шум:"}, {"LabelBlackLevel", "Уровень черного и контраст:"},
        {"LabelBrightness", "Яркость:"}, {"LabelContrast", "Контраст:"}, {"LabelSaturation", "Насыщенность:"},
        {"LabelHue", "Цветовой тон:"}};
    for (const Caption& c : captions)
        QCOMPARE(p.child<QLabel>(c.label)->text(), QString::fromUtf8(c.text));

    const char* radios[][2] = {{"RB_RAW_UseAutoWB", "Автоматическая настройка"},
        {"RB_RAW_UseCameraWB", "Настройки камеры"}, {"RB_RAW_ManualWB", "Ручная корректировка"}};
    for (auto& r : radios)
        QCOMPARE(p.child<QRadioButton>(r[0])->text(), QString::fromUtf8(r[1]));
    // Automatic white balance is the starting mode, and the white-balance bars are disabled
    // because of it.
    QVERIFY(p.child<QRadioButton>("RB_RAW_UseAutoWB")->isChecked());
    auto* fbdd = p.child<QComboBox>("CB_NoiseReductionFBDD");
    // Exactly three FBDD choices, so valid indices are 0 to 2; controlsWriteIntoTheDocument relies
    // on 7 being out of range.
    QCOMPARE(fbdd->count(), 3);
    QCOMPARE(fbdd->itemText(0), QStringLiteral("Не использовать"));
    QCOMPARE(fbdd->itemText(1), QStringLiteral("Легкое подавление шумов"));
    QCOMPARE(fbdd->itemText(2), QStringLiteral("Полное подавление шумов"));
    // Checked last, after every lookup above, so looking up and reading the controls did not count
    // as an edit either.
    QVERIFY(p.kinds.isEmpty()); // building the page reported nothing
}

void TEditorPageTest::tabsCaptionsAndPanels()
{
    CountingPage p;
    QTabWidget* tabs = p.child<QTabWidget>("PageControlEditor");
    // The tab captions keep the two spaces of padding on each side, so an exact comparison needs
    // them too.
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("  Основное  "));
    QCOMPARE(tabs->tabText(1), QStringLiteral("  Шумы  "));
    QCOMPARE(tabs->tabText(2), QStringLiteral("  Пост-обработка  "));
    // Which tab holds which control.
    QVERIFY(tabs->widget(0)->isAncestorOf(p.bar(EditorValue::Gamma)));
    QVERIFY(tabs->widget(1)->isAncestorOf(p.child<QComboBox>("CB_NoiseReductionFBDD")));
    QVERIFY(tabs->widget(1)->isAncestorOf(p.bar(EditorValue::BlackLevel)));
    // These four bars must sit directly in PanelPostProc, not just somewhere inside the tab.
    for (EditorValue v : {EditorValue::Brightness, EditorValue::Contrast, EditorValue::Saturation, EditorValue::Hue})
        QCOMPARE(p.bar(v)->parentWidget()->objectName(), QStringLiteral("PanelPostProc"));
    // LevelsPanel returns the placeholder on a fresh page; it has to sit inside PanelLevels, which
    // in turn has to sit in the third tab.
    QVERIFY(p.child<QWidget>("PanelLevels")->isAncestorOf(p.page.LevelsPanel()));
    QVERIFY(tabs->widget(2)->isAncestorOf(p.child<QWidget>("PanelLevels")));
    // A section heading counts only if its label has the dynamic property "section" set to true; a
    // plain label with the same text does not.
    for (const char* section : {"Баланс белого:", "Гамма-коррекция и экспозиция:", "Подавление шумов:",
             "Подавление импульсных шумов:", "Контраст:", "Яркость, контраст, насыщенность:", "Уровни:"}) {
        bool found = false;
        for (QLabel* l : p.page.findChildren<QLabel*>())
            found = found || (l->text() == QString::fromUtf8(section) && l->property("section").toBool());
        QVERIFY2(found, section);
    }
}

// The panel is built from the parameter table: a row added there shows up on the page, in its
// group's tab, with its range, default and caption.
void TEditorPageTest::everyTableRowHasItsControl()
{
    using dravik::state::EditorGroup;
    CountingPage p;
    QTabWidget* tabs = p.child<QTabWidget>("PageControlEditor");
    // Builds the QString from the data pointer and the explicit size, because a string_view need
    // not end in a null character.
    auto qs = [](std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); };
    for (const dravik::state::EditorParam& row : dravik::state::EditorParams()) {
        // Rows with no control name have no widget on the page and are skipped here;
        // theTableGivesTheStageOfEachControl still walks them.
        if (row.Control.empty())
            continue;
        // The row's field name becomes the failure message, so a failing row is named in the
        // output.
        const QByteArray what = QByteArray(row.Field.data(), qsizetype(row.Field.size()));
        QVERIFY2(row.Panel.Group != EditorGroup::None, what);
        QWidget* control = p.page.findChild<QWidget*>(qs(row.Control));
        QVERIFY2(control, what);
        // In the tab its group belongs to.
        int tab = -1;
        // A group with no entry leaves tab at -1, which fails the next check instead of indexing a
        // tab that does not exist.
        for (const dravik::state::EditorGroupEntry& g : dravik::state::kEditorGroups)
            tab = g.Group == row.Panel.Group ? int(g.Tab) : tab;
        QVERIFY2(tab >= 0 && tabs->widget(tab)->isAncestorOf(control), what);
        // The page reports the row's default before anything is touched.
        QCOMPARE(p.page.value(row.Value), row.Default);
        if (auto* list = qobject_cast<QComboBox*>(control)) {
            // The list holds one item per value from Min to Max, inclusive; for a range of 0..2
            // that gives the three items.
            QCOMPARE(list->count(), row.Max - row.Min + 1);
            for (int i = 0; i < list->count(); ++i)
                QCOMPARE(list->itemText(i), qs(row.Panel.Choices[size_t(i)]));
            // The slider and spin checks below do not apply to a list.
            continue;
        }
        auto* bar = qobject_cast<QSlider*>(control);
        QVERIFY2(bar, what);
        QCOMPARE(bar, p.bar(row.Value));
        QCOMPARE(bar->minimum(), row.Min);
        QCOMPARE(bar->maximum(), row.Max);
        QCOMPARE(bar->tickInterval(), row.Tick);
        auto* spin = p.page.findChild<dravik::app::TsKdSpinEdit*>(qs(row.SpinEdit));
        QVERIFY2(spin && spin == p.spin(row.Value), what);
        QCOMPARE(spin->MinValue(), row.Min);
        QCOMPARE(spin->MaxValue(), row.Max);
        // The field shows the default as a plain decimal number, for example "0" or "-20".
        QCOMPARE(spin->Text(), QString::number(row.Default));
        // The label and its caption are both optional in the table; only the parts a row names are
        // checked.
        if (!row.Panel.Label.empty()) {
            auto* label = p.page.findChild<QLabel*>(qs(row.Panel.Label));
            QVERIFY2(label && tabs->widget(tab)->isAncestorOf(label), what);
            if (!row.Panel.Caption.empty())
                QCOMPARE(label->text(), qs(row.Panel.Caption));
        }
    }
}

void TEditorPageTest::buttonsWithTheirHints()
{
    CountingPage p;
    struct Case {
        const char* name;
        const char* text; // empty: an icon-like caption of our own
        const char* hint;
    };
    const Case cases[] = {
        {"ButtonUndo", "", "Отменить действие (Ctrl+Z)"},
        {"ButtonRedo", "", "Повторить действие (Ctrl+Shift+Z)"},
        {"ButtonRotateCW", "+90°", "Повернуть на 90 градусов по часовой стрелке"},
        {"ButtonRotateCCW", "-90°", "Повернуть на 90 градусов против часовой стрелки"},
        {"ButtonResetParams", "Сбросить все", "Установить все параметры в исходное состояние"},
        {"ButtonCompare", "Cравнить", "Зажмите, чтобы сравнить с оригиналом"},
        {"ButtonCrop", "", "Кадрировать"},
        {"ButtonEditorPresetSave", "", "Сохранить параметры в пресет"},
        {"ButtonEditorPresetDelete", "", "Удалить пресет"},
    };
    for (const Case& c : cases) {
        auto* b = p.child<QToolButton>(c.name);
        QVERIFY2(b, c.name);
        QCOMPARE(b->toolTip(), QString::fromUtf8(c.hint));
        // An empty text skips the caption check, leaving only the tool tip to compare.
        if (*c.text)
            QCOMPARE(b->text(), QString::fromUtf8(c.text));
    }
    QVERIFY(p.child<QComboBox>("CB_EditorPreset"));
    // On a fresh page with no history, the delete, undo and redo buttons start disabled.
    QVERIFY(!p.child<QToolButton>("ButtonEditorPresetDelete")->isEnabled());
    QVERIFY(!p.child<QToolButton>("ButtonUndo")->isEnabled());
    QVERIFY(!p.child<QToolButton>("ButtonRedo")->isEnabled());
    const char* bottom[][2] = {{"ButtonEditorSaveAsImg", "СОХРАНИТЬ КАК ИЗОБРАЖЕНИЕ"},
        {"ButtonSaveOneClick", "СОХРАНИТЬ В 1 КЛИК"}, {"ButtonEditorBatchProc", "ПАКЕТНАЯ ОБРАБОТКА"}};
    for (auto& b : bottom)
        QCOMPARE(p.child<QPushButton>(b[0])->text(), QString::fromUtf8(b[1]));
}

void TEditorPageTest::whiteBalanceBarsOnlyInManualMode()
{
    CountingPage p;
    QSlider* red = p.bar(EditorValue::WBRed);
    // In automatic mode both the bar and its spin edit are disabled.
    QVERIFY(!red->isEnabled());
    QVERIFY(!p.spin(EditorValue::WBRed)->isEnabled());
    // Moved while automatic white balance is selected: its field follows, nothing else happens.
    red->setValue(30);
    QCOMPARE(p.spin(EditorValue::WBRed)->Text(), QStringLiteral("30"));
    QVERIFY(p.kinds.isEmpty());

    // Clicking, unlike setChecked from code, goes the user's way and so reaches the document.
    p.child<QRadioButton>("RB_RAW_ManualWB")->click();
    QVERIFY(red->isEnabled());
    QVERIFY(p.spin(EditorValue::WBBlue)->isEnabled());
    QCOMPARE(p.kinds, QList<Kind>({Kind::Development})); // the radio button itself is a change
    QCOMPARE(p.doc.state().WhiteBalanceManualMul.R, 30);  // the position moved before counts now
    // Now that manual mode is on, moving the bar is an edit of its own, bringing the count to two.
    red->setValue(40);
    QCOMPARE(p.kinds.size(), 2);
    // Chosen by program code (a preset, an undo), the bars follow too, and nothing is edited.
    auto s = p.doc.state();
    s.WhiteBalance = dravik::raw::wbFromCamera;
    // setState is how program code changes the document; the page follows it without reporting an
    // edit.
    p.doc.setState(s);
    QVERIFY(!red->isEnabled());
    QVERIFY(p.child<QRadioButton>("RB_RAW_UseCameraWB")->isChecked());
    QCOMPARE(p.kinds.size(), 2);
    QCOMPARE(red->value(), 40); // the manual position stays on show
}

void TEditorPageTest::highlightPreservationNeedsAPositiveShift()
{
    CountingPage p;
    QSlider* shift = p.bar(EditorValue::ExposureShift);
    QSlider* preserve = p.bar(EditorValue::ExposurePreserveHls);
    // At an exposure shift of 0, both the slider and its caption are disabled.
    QVERIFY(!preserve->isEnabled());
    QVERIFY(!p.child<QLabel>("LabelExpPreserveHl")->isEnabled());
    preserve->setValue(50); // moved at shift 0 (by program code): nothing runs
    QVERIFY(p.kinds.isEmpty());
    QCOMPARE(p.spin(EditorValue::ExposurePreserveHls)->Text(), QStringLiteral("50"));
    // A negative shift keeps preservation disabled; only a positive one, 20 here, enables it.
    shift->setValue(-20);
    QVERIFY(!preserve->isEnabled());
    shift->setValue(20);
    QVERIFY(preserve->isEnabled());
    QVERIFY(p.spin(EditorValue::ExposurePreserveHls)->isEnabled());
    // The number of edits so far depends on the shift moves above, so only the increase is
    // compared.
    const int before = int(p.kinds.size());
    preserve->setValue(60);
    QCOMPARE(int(p.kinds.size()), before + 1);
}

void TEditorPageTest::exposureLabel()
{
    CountingPage p;
    auto* label = p.child<QLabel>("LabelExpCorr");
    // The list ends with 0 again to show that the label goes back to the automatic text after
    // nonzero values.
    for (int v : {0, 1, -1, 100, -100, 0}) {
        p.bar(EditorValue::ExposureShift)->setValue(v);
        // For any nonzero shift the label ends after the colon and space; the number is not part
        // of the label.
        QCOMPARE(label->text(), v == 0 ? QStringLiteral("Коррекция экспозиции: Авто") : QStringLiteral("Коррекция экспозиции: "));
    }
}

void TEditorPageTest::spinEditTextMovesItsTrackBar()
{
    CountingPage p;
    struct Case {
        EditorValue value;
        QString text;
        int expected; // the bar's position afterwards
    };
    // The cases run in order on one page, so each starts from the bar position the previous one
    // left: "%" and "abc" keep the 25 from the first case, and a trailing "%" is accepted.
    const Case cases[] = {
        {EditorValue::Brightness, "25%", 25},
        {EditorValue::Brightness, "%", 25},   // not a number: nothing
        {EditorValue::Brightness, "abc", 25},
        {EditorValue::Brightness, "-40", -40},
        {EditorValue::Hue, "150", 150},
        {EditorValue::Hue, "250", 180},       // the bar limits it
        {EditorValue::Hue, "-999", -180},
        {EditorValue::Gamma, "7%%", 0},       // one "%" dropped, the rest is not a number
    };
    for (const Case& c : cases) {
        typeInto(p.spin(c.value), c.text);
        QCOMPARE(p.bar(c.value)->value(), c.expected);
    }
    // Linking does not write back into the field being typed in.
    typeInto(p.spin(EditorValue::Hue), QStringLiteral("250"));
    QCOMPARE(p.spin(EditorValue::Hue)->Text(), QStringLiteral("250"));
    QCOMPARE(p.doc.value(EditorValue::Hue), 180);
}

void TEditorPageTest::theTableGivesTheStageOfEachControl()
{
    CountingPage p;
    // Manual white balance first, so that its bars act.
    p.child<QRadioButton>("RB_RAW_ManualWB")->click();
    p.bar(EditorValue::ExposureShift)->setValue(10); // highlight preservation acts from here on
    for (const dravik::state::EditorParam& row : dravik::state::EditorParams()) {
        // Cleared for each row so that every control is judged by its own edits only.
        p.kinds.clear();
        // Each row is driven to its Max, for example 180 for hue, except black level, which takes
        // -20.
        const int v = row.Value == EditorValue::BlackLevel ? -20 : row.Max;
        // The FBDD row has a list and no bar; index 2 selects its last item.
        if (row.Value == EditorValue::NoiseReductionFBDD)
            p.child<QComboBox>("CB_NoiseReductionFBDD")->setCurrentIndex(2);
        else
            p.bar(row.Value)->setValue(v);
        // One move gives exactly one edit, at the stage the table gives for that row.
        QCOMPARE(p.kinds, QList<Kind>({row.Stage}));
        QCOMPARE(p.doc.value(row.Value), row.Value == EditorValue::NoiseReductionFBDD ? 2 : v);
    }
    // Spot checks of StageOf: brightness is a correction, while gamma needs a new development.
    QCOMPARE(dravik::state::StageOf(EditorValue::Brightness), EditorStage::Corrections);
    QCOMPARE(dravik::state::StageOf(EditorValue::Gamma), EditorStage::Development);
}

void TEditorPageTest::documentChangesShowWithoutEchoes()
{
    CountingPage p;
    // Five fields change in one setState, as a preset or an undo would change them.
    auto s = p.doc.state();
    s.Contrast = 10;
    s.Saturation = -30;
    s.Hue = 40;
    s.NoiseReductionFBDD = 1;
    s.ExposureShift = 25;
    p.doc.setState(s); // a preset, an undo
    QCOMPARE(p.bar(EditorValue::Saturation)->value(), -30);
    QCOMPARE(p.spin(EditorValue::Saturation)->Text(), QStringLiteral("-30"));
    QCOMPARE(p.spin(EditorValue::Hue)->Text(), QStringLiteral("40"));
    QCOMPARE(p.child<QComboBox>("CB_NoiseReductionFBDD")->currentIndex(), 1);
    // The shift of 25 is positive, so the highlight-preservation bar is enabled without any user
    // move.
    QVERIFY(p.bar(EditorValue::ExposurePreserveHls)->isEnabled()); // the linked controls follow
    QCOMPARE(p.child<QLabel>("LabelExpCorr")->text(), QStringLiteral("Коррекция экспозиции: "));
    QVERIFY(p.kinds.isEmpty()); // nothing came back as an edit
    // The document is unchanged after the page updated its controls, so no control wrote a value
    // back.
    QCOMPARE(p.doc.state(), s);
    // The user's next change is one edit again.
    p.bar(EditorValue::Contrast)->setValue(15);
    // Exactly one edit, at the corrections stage, with nothing left over from the update above.
    QCOMPARE(p.kinds, QList<Kind>({Kind::Corrections}));
    QCOMPARE(p.doc.state().Contrast, 15);
}

void TEditorPageTest::rotateButtonsDevelopAtOnce()
{
    CountingPage p;
    p.child<QToolButton>("ButtonRotateCW")->click();
    p.child<QToolButton>("ButtonRotateCCW")->click();
    // The order is the order of the clicks: true for clockwise, then false.
    QCOMPARE(p.rotations, QList<bool>({true, false}));
    // The controller's Rotate turns the document itself (at once); the page adds nothing.
    QVERIFY(p.kinds.isEmpty());
}

void TEditorPageTest::resetAsksFirst()
{
    CountingPage p;
    QStringList asked;
    bool answer = false;
    // The lambda captures asked and answer by reference, so it reads answer at each call; changing
    // answer later changes what the next click gets.
    p.page.AskQuestion = [&](const QString& text) {
        asked.append(text);
        return answer;
    };
    p.child<QToolButton>("ButtonResetParams")->click();
    QCOMPARE(asked, QStringList({QStringLiteral("Вы действительно хотите выполнить сброс всех настроек?")}));
    // A declined question stops the reset before resetParamsRequested is emitted.
    QCOMPARE(p.resets, 0);
    answer = true;
    p.child<QToolButton>("ButtonResetParams")->click();
    QCOMPARE(p.resets, 1);
}

void TEditorPageTest::levelsPanelCanBeSwappedIn()
{
    CountingPage p;
    QWidget* placeholder = p.page.LevelsPanel();
    QCOMPARE(placeholder->objectName(), QStringLiteral("LevelsPanelPlaceholder"));
    // Created without a parent; once SetLevelsPanel puts it into PanelLevels, the Qt parent owns
    // it and deletes it.
    auto* levels = new QWidget;
    p.page.SetLevelsPanel(levels);
    QCOMPARE(p.page.LevelsPanel(), levels);
    QCOMPARE(levels->parentWidget()->objectName(), QStringLiteral("PanelLevels"));
    // The placeholder no longer exists under the page, not even hidden.
    QVERIFY(!p.page.findChild<QWidget*>(QStringLiteral("LevelsPanelPlaceholder")));
}

void TEditorPageTest::controlsWriteIntoTheDocument()
{
    CountingPage p;
    TEditorPage& c = p.page;
    // setValue moves the control, its spin text and the document value together, as the checks
    // below show.
    c.setValue(EditorValue::Hue, 90);
    c.setValue(EditorValue::NoiseReductionFBDD, 1);
    c.setValue(EditorValue::NoiseReductionFBDD, 7); // not an item: unchanged
    QCOMPARE(c.value(EditorValue::Hue), 90);
    QCOMPARE(p.spin(EditorValue::Hue)->Text(), QStringLiteral("90"));
    QCOMPARE(c.value(EditorValue::NoiseReductionFBDD), 1);
    QCOMPARE(p.doc.value(EditorValue::Hue), 90);
    QCOMPARE(p.doc.value(EditorValue::NoiseReductionFBDD), 1);
    // Checking a white-balance mode through the page also writes that mode into the document
    // state.
    c.checkWhiteBalance(dravik::raw::wbManual);
    QVERIFY(c.isWhiteBalanceChecked(dravik::raw::wbManual));
    QVERIFY(!c.isWhiteBalanceChecked(dravik::raw::wbAutomatic));
    QCOMPARE(p.doc.state().WhiteBalance, int32_t(dravik::raw::wbManual));
    // The black level's lower end follows the file.
    p.page.setBlackLevelMinimum(0);
    QCOMPARE(p.bar(EditorValue::BlackLevel)->minimum(), 0);
    QCOMPARE(p.spin(EditorValue::BlackLevel)->MinValue(), 0);
    p.bar(EditorValue::BlackLevel)->setValue(-50);
    // QSlider clamps -50 to the new minimum of 0; once the minimum is back at -100, the same -50
    // is kept.
    QCOMPARE(p.bar(EditorValue::BlackLevel)->value(), 0);
    p.page.setBlackLevelMinimum(-100);
    p.bar(EditorValue::BlackLevel)->setValue(-50);
    QCOMPARE(p.bar(EditorValue::BlackLevel)->value(), -50);
    // Only the editor's preset list is on this page; asking for the save page's list gives null.
    QVERIFY(p.page.presetComboBox(dravik::state::ptEditor));
    QVERIFY(!p.page.presetComboBox(dravik::state::ptSave));
}

void TEditorPageTest::newPresetDialog()
{
    // The dialog is built on its own, with no editor page or document.
    dravik::app::TFormNewPreset dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Новый пресет"));
    QCOMPARE(dialog.EditName()->text(), QStringLiteral("Новый пресет"));
    QCOMPARE(dialog.EditName()->maxLength(), 24);
    QVERIFY(dialog.ButtonSave()->isDefault());
    QCOMPARE(dialog.ButtonSave()->text(), QStringLiteral("Сохранить"));
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("ButtonCancel"))->text(), QStringLiteral("Отмена"));
    QVERIFY(dialog.ButtonSave()->isEnabled());
    dialog.EditName()->clear();
    QVERIFY(!dialog.ButtonSave()->isEnabled());
    // The line edit's maxLength of 24 cuts longer text, so Name returns 24 characters and Save
    // stays enabled.
    dialog.EditName()->setText(QStringLiteral("Очень длинное название для пресета"));
    QCOMPARE(dialog.Name().size(), 24);
    QVERIFY(dialog.ButtonSave()->isEnabled());

    // Ask: confirmed with a name, cancelled without one.
    struct Case {
        bool confirm;
        QString typed;
        bool result;
        QString name;
    };
    const Case cases[] = {{true, QStringLiteral("Вечер"), true, QStringLiteral("Вечер")},
        {false, QStringLiteral("Вечер"), false, QStringLiteral("Старое")}};
    for (const Case& c : cases) {
        // The zero timer runs once Ask has entered the dialog's modal loop, which is why the
        // dialog is found as the active modal widget; c stays in scope because Ask returns within
        // the same iteration.
        QTimer::singleShot(0, [&c] {
            auto* d = qobject_cast<dravik::app::TFormNewPreset*>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->EditName()->setText(c.typed);
            if (c.confirm)
                d->ButtonSave()->click();
            else
                d->findChild<QPushButton*>(QStringLiteral("ButtonCancel"))->click();
        });
        // The name passed in is kept when the dialog is cancelled, even if new text was typed, and
        // replaced when Save is clicked.
        QString name = QStringLiteral("Старое");
        QCOMPARE(dravik::app::TFormNewPreset::Ask(nullptr, name), c.result);
        QCOMPARE(name, c.name);
    }
}

// QTEST_MAIN creates the application object the widgets need and runs the test slots.
QTEST_MAIN(TEditorPageTest)
#include "TEditorPageTest.moc"
