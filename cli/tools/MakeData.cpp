// dravik-make-data: builds the installation Data folder's generated files at build time.
//
//   dravik-make-data --editor-presets EDITOR.json --save-presets SAVE.json --images SVG_DIR --out DATA_DIR
//
// Presets: every entry of a description becomes one preset file written by the core's own preset
// writer (TPresets::WriteToFile), so the files are exactly what the program itself would store.
// An entry names the project-file elements it sets over the description's "base" elements; the
// others take the value a preset file without them gets. An element the state does not know, or a value the state does not keep as
// given, fails the build.
//
// Pictures: every NAME.EXT.svg is rendered to NAME.EXT at the SVG's own size and to NAME@2x.EXT at
// twice that size. Pictures without alpha (BMP) are laid on the dark background of the program.
#include <cmath>
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

#include "state/ParamStateXML.h"
#include "state/TPresetEntry.h"
#include "state/TPresets.h"
#include "state/TProjectFile.h"

namespace {

using namespace dravik::state;

// The background BMP pictures are laid on: the colour of the browser grid on the dark theme.
const QColor kDarkBackground(0x2A, 0x2A, 0x2A);

struct Failure {
    QString message;
};

[[noreturn]] void fail(const QString& message) { throw Failure { message }; }

QJsonObject readJson(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(path));
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (doc.isNull() || !doc.isObject())
        fail(QStringLiteral("%1: %2 at offset %3").arg(path, error.errorString()).arg(error.offset));
    return doc.object();
}

void writeElement(TProjectFile& file, TElementDocXML* root, const QString& name, const QJsonValue& value)
{
    if (value.isBool())
        file.WriteBoolean(root, name, value.toBool());
    else if (value.isDouble()) {
        const double v = value.toDouble();
        if (v == std::floor(v) && std::abs(v) < 2147483648.0)
            file.WriteInteger(root, name, qint64(v));
        else
            file.WriteDouble(root, name, v);
    } else if (value.isString())
        file.WriteString(root, name, value.toString());
    else
        fail(QStringLiteral("element %1: a number, a Boolean or a text is expected").arg(name));
}

// Every element the description sets is in the written file with the value given.
void checkWritten(const QString& path, const QJsonObject& set)
{
    TProjectFile file;
    file.SetFileName(path);
    file.OpenFile(true, false, 0, false);
    TElementDocXML* root = file.GetRoot();
    for (auto it = set.begin(); it != set.end(); ++it) {
        if (!root || !file.TagExists(root, it.key()))
            fail(QStringLiteral("%1: the state has no element %2").arg(path, it.key()));
        const QJsonValue& v = it.value();
        const bool same = v.isBool() ? file.ReadBoolean(root, it.key(), !v.toBool()) == v.toBool()
            : v.isDouble()           ? file.ReadDouble(root, it.key(), std::nan("")) == v.toDouble()
                                     : file.ReadString(root, it.key(), QString()) == v.toString();
        if (!same)
            fail(QStringLiteral("%1: element %2 is not kept as given").arg(path, it.key()));
    }
    file.CloseFile();
}

// The editor finds the chosen preset again by comparing it with the state its controls give
// back, and there the manual white balance channels read 0 unless the white balance is manual.
// A file that keeps anything else there ("not set" included) would never be shown as chosen.
void checkFoundAgain(const QString& path)
{
    TProjectFile file;
    file.SetFileName(path);
    file.OpenFile(true, false, 0, false);
    TEditorParamState s;
    const bool read = ReadEditorState(s, file, file.GetRoot());
    file.CloseFile();
    if (!read)
        fail(QStringLiteral("%1 cannot be read back").arg(path));
    const auto& mul = s.WhiteBalanceManualMul;
    if (s.WhiteBalance != dravik::raw::wbManual && (mul.R != 0 || mul.G != 0 || mul.B != 0))
        fail(QStringLiteral("%1: WhiteBalanceManualMul_R, _G and _B must be 0 unless the white balance is manual "
                            "(the editor reads them back so)")
                 .arg(path));
}

void makePresets(const QString& descriptionPath, TParamsType type, const QString& outDir)
{
    const QJsonObject description = readJson(descriptionPath);
    if (!QDir().mkpath(outDir))
        fail(QStringLiteral("cannot create %1").arg(outDir));
    // Files of presets that were renamed or dropped from the description go.
    QDir out(outDir);
    for (const QString& stale : out.entryList({ QStringLiteral("*.dkpf") }, QDir::Files | QDir::Hidden))
        out.remove(stale);

    TPresets list;
    list.Init(QString(), type); // the type only
    QSet<QString> names;
    const QJsonArray presets = description.value(QStringLiteral("presets")).toArray();
    if (presets.isEmpty())
        fail(QStringLiteral("%1: no presets").arg(descriptionPath));
    for (const QJsonValue& item : presets) {
        const QJsonObject preset = item.toObject();
        const QString fileName = preset.value(QStringLiteral("file")).toString();
        const QString name = preset.value(QStringLiteral("name")).toString();
        // The list's common settings first, then the preset's own.
        QJsonObject set = description.value(QStringLiteral("base")).toObject();
        const QJsonObject own = preset.value(QStringLiteral("set")).toObject();
        for (auto it = own.begin(); it != own.end(); ++it)
            set.insert(it.key(), it.value());
        if (!fileName.endsWith(QLatin1String(".dkpf")) || fileName.contains(QLatin1Char('/')) || name.isEmpty())
            fail(QStringLiteral("%1: every preset needs a file NAME.dkpf and a name").arg(descriptionPath));
        if (names.contains(name.toLower()) || name == PresetNameAuto() || name == PresetNameUser())
            fail(QStringLiteral("%1: the name %2 is taken").arg(descriptionPath, name));
        names.insert(name.toLower());

        // The elements as a preset file would hold them, read into a state the core way.
        TProjectFile memory;
        TElementDocXML* root = memory.AddElementXML(QStringLiteral("Parameters"));
        for (auto it = set.begin(); it != set.end(); ++it)
            writeElement(memory, root, it.key(), it.value());
        const int index = list.Add();
        TPresetEntry* entry = list.Entry(index);
        entry->DisplayedName = name;
        entry->IsStandard = preset.value(QStringLiteral("standard")).toBool(false);
        entry->ParamsType = type;
        const bool read = type == ptEditor ? ReadEditorState(entry->ParamsEditor, memory, root)
                                           : ReadSaveState(entry->ParamsSave, memory, root);
        if (!read)
            fail(QStringLiteral("%1: preset %2 cannot be read").arg(descriptionPath, name));

        const QString path = out.filePath(fileName);
        if (!list.WriteToFile(index, path))
            fail(QStringLiteral("cannot write %1").arg(path));
        checkWritten(path, set);
        if (type == ptEditor)
            checkFoundAgain(path);
    }
}

void renderPictures(const QString& svgDir, const QString& outDir)
{
    if (!QDir().mkpath(outDir))
        fail(QStringLiteral("cannot create %1").arg(outDir));
    const QDir dir(svgDir);
    const QStringList sources = dir.entryList({ QStringLiteral("*.svg") }, QDir::Files, QDir::Name);
    for (const QString& source : sources) {
        const QString target = source.chopped(4); // NAME.EXT
        const QFileInfo targetInfo(target);
        const QString suffix = targetInfo.suffix().toLower();
        if (suffix != QLatin1String("bmp") && suffix != QLatin1String("png"))
            fail(QStringLiteral("%1: name it NAME.bmp.svg or NAME.png.svg").arg(source));
        QSvgRenderer renderer(dir.filePath(source));
        if (!renderer.isValid())
            fail(QStringLiteral("%1 is not a valid SVG").arg(source));
        const QSize size = renderer.defaultSize();
        const bool alpha = suffix == QLatin1String("png");
        for (int scale : { 1, 2 }) {
            QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
            image.fill(alpha ? QColor(Qt::transparent) : kDarkBackground);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(image.size())));
            p.end();
            const QString name = scale == 1 ? target
                                            : targetInfo.completeBaseName() + QStringLiteral("@2x.") + targetInfo.suffix();
            const QImage stored = alpha ? image.convertToFormat(QImage::Format_ARGB32)
                                        : image.convertToFormat(QImage::Format_RGB888);
            if (!stored.save(QDir(outDir).filePath(name)))
                fail(QStringLiteral("cannot write %1").arg(name));
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Rendering needs a GUI application object; it never opens a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString editor, save, images, out;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& key = args[i];
        if (key == QLatin1String("--editor-presets"))
            editor = args[i + 1];
        else if (key == QLatin1String("--save-presets"))
            save = args[i + 1];
        else if (key == QLatin1String("--images"))
            images = args[i + 1];
        else if (key == QLatin1String("--out"))
            out = args[i + 1];
    }
    if (editor.isEmpty() || save.isEmpty() || images.isEmpty() || out.isEmpty()) {
        std::fputs("usage: dravik-make-data --editor-presets EDITOR.json --save-presets SAVE.json "
                   "--images SVG_DIR --out DATA_DIR\n",
            stderr);
        return 2;
    }
    try {
        const QDir data(out);
        makePresets(editor, ptEditor, data.filePath(QStringLiteral("Presets")));
        makePresets(save, ptSave, data.filePath(QStringLiteral("SavePresets")));
        renderPictures(images, data.filePath(QStringLiteral("Images")));
    } catch (const Failure& f) {
        std::fprintf(stderr, "dravik-make-data: %s\n", qPrintable(f.message));
        return 1;
    } catch (const ProjectFileError& e) {
        std::fprintf(stderr, "dravik-make-data: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
