/*
 * Gives the whole application one look: the Fusion style, a dark palette over the colour roles in
 * use, and a style sheet whose selectors mostly name widgets by object name. The palette is set
 * before the style sheet, and both apply to every widget of the application.
 */
#include "DarkTheme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace dravik::app {

namespace {

// Selectors with # match objectName, and "#ImgView32 > QWidget" matches its direct child widgets.
// QLabel[section="true"] matches labels whose section property is true. The zoom view selectors
// use the same colour as kZoomViewBackground.
const char* const kStyleSheet = R"(
#PanelTop { background: #202328; }
#LabelTitle { color: #9aa3ad; font-weight: bold; padding-left: 8px; }
#PanelTop QToolButton { border: none; padding: 4px 12px; color: #c8ccd2; }
#PanelTop QToolButton:hover { background: #2f343b; }
#PanelTop QToolButton:checked { background: #3b4f6b; color: #ffffff; }
#ButtonClose:hover { background: #b03a3a; }
#ImgView32 { background: #1A1C1F; border: none; }
#ImgView32 > QWidget { background: #1A1C1F; }
#ImgViewCorner { background: #1A1C1F; }
#ZoomPanel { background: #25282d; }
#PageControlEditor::pane { border: 1px solid #33373d; }
QToolButton:checked { background: #3b4f6b; }
QLabel[section="true"] { color: #8fb4e3; font-weight: bold; padding-top: 6px; }
#ButtonEditorSaveAsImg, #ButtonSaveOneClick, #ButtonEditorBatchProc { padding: 6px; font-weight: bold; }
)";

} // namespace

void ApplyDarkTheme(QApplication& app)
{
    // Fusion draws its controls from the palette, so the colours set below take effect on it.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    const QColor window(0x2B, 0x2E, 0x33);
    const QColor base(0x1F, 0x22, 0x26);
    const QColor text(0xDD, 0xE0, 0xE4);
    const QColor disabled(0x6E, 0x73, 0x7A);
    const QColor highlight(0x3D, 0x7E, 0xCC);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, QColor(0x3A, 0x3E, 0x44));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x35, 0x39, 0x3F));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, highlight.lighter(130));
    p.setColor(QPalette::Light, QColor(0x45, 0x49, 0x50));
    p.setColor(QPalette::Midlight, QColor(0x3A, 0x3E, 0x44));
    p.setColor(QPalette::Mid, QColor(0x25, 0x28, 0x2C));
    p.setColor(QPalette::Dark, QColor(0x1A, 0x1C, 0x1F));
    p.setColor(QPalette::Shadow, Qt::black);
    // Disabled text in these three roles is drawn in the dimmer colour. Other disabled roles keep
    // the active colours, except Highlight below.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x44, 0x48, 0x4E));
    app.setPalette(p);
    app.setStyleSheet(QString::fromLatin1(kStyleSheet));
}

} // namespace dravik::app
