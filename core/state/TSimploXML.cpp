#include "state/TSimploXML.h"

#include <utility>
#include <vector>

namespace dravik::state {

namespace {

void appendEscaped(QString& out, const QString& s)
{
    // "<" becomes "&lt;", then ">" becomes "&gt;"; nothing else is touched ("&" included).
    for (QChar c : s) {
        if (c == u'<')
            out += QLatin1String("&lt;");
        else if (c == u'>')
            out += QLatin1String("&gt;");
        else
            out += c;
    }
}

QString unescaped(QStringView s)
{
    QString out = s.toString();
    if (out.contains(u'&')) {
        out.replace(QLatin1String("&lt;"), QLatin1String("<"));
        out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    }
    return out;
}

// Blank after trimming: only characters up to U+0020, the ones a trim removes.
bool isBlank(QStringView s)
{
    for (QChar c : s) {
        if (c.unicode() > 0x20)
            return false;
    }
    return true;
}

bool startsCdata(QStringView text, qsizetype i)
{
    static constexpr char16_t kOpen[] = u"<![CDATA[";
    if (text.size() - i < 9)
        return false;
    for (int k = 0; k < 9; ++k) {
        char16_t c = text[i + k].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - (u'a' - u'A'));
        if (c != kOpen[k])
            return false;
    }
    return true;
}

// Builds the tree from the stream of items the scanner emits.
class TreeBuilder {
public:
    explicit TreeBuilder(TElementDocXML& top) { stack_.push_back(&top); }

    bool done() const { return done_; }

    void item(QStringView raw, bool isTag)
    {
        if (done_ || isBlank(raw) || raw.startsWith(u"?xml"))
            return;
        QString decoded = unescaped(raw);
        if (isTag) {
            TElementDocXML* current = stack_.back();
            const QString& name = current->Name();
            if (decoded.size() == name.size() + 1 && decoded[0] == u'/'
                && QStringView(decoded).mid(1) == name) {
                stack_.pop_back();
                // Closing the root (or a stray "/" before any element) ends the document.
                if (stack_.size() <= 1)
                    done_ = true;
                return;
            }
            stack_.push_back(current->AddElement(decoded));
            started_ = true;
        } else if (started_) {
            stack_.back()->SetText(std::move(decoded));
        }
    }

private:
    std::vector<TElementDocXML*> stack_;
    bool started_ = false;
    bool done_ = false;
};

} // namespace

TElementDocXML* TSimploXML::CreateRoot(const QString& RootName)
{
    FTop.Clear();
    return FTop.AddElement(RootName);
}

QString TSimploXML::AsString() const
{
    const TElementDocXML* root = GetRoot();
    if (!root)
        return {};
    QString out;
    out.reserve(4096);
    out += kDeclaration;

    // Depth-first with an explicit stack of (element, next child to write).
    std::vector<std::pair<const TElementDocXML*, int>> stack;
    auto open = [&](const TElementDocXML* e) {
        out += u'<';
        appendEscaped(out, e->Name());
        out += u'>';
        appendEscaped(out, e->Text());
        stack.emplace_back(e, 0);
    };
    open(root);
    while (!stack.empty()) {
        auto& [e, next] = stack.back();
        if (next < e->Count()) {
            const TElementDocXML* child = e->Element(next++);
            open(child); // invalidates e/next; the loop re-reads the top
            continue;
        }
        out += QLatin1String("</");
        appendEscaped(out, e->Name());
        out += u'>';
        stack.pop_back();
    }
    return out;
}

bool TSimploXML::LoadFromString(QStringView Text)
{
    FTop.Clear();
    if (Text.isEmpty())
        return false;

    TreeBuilder builder(FTop);
    QString gathered; // text outside tags since the last tag, CDATA contents included
    const qsizetype n = Text.size();
    qsizetype i = 0;
    while (i < n && !builder.done()) {
        if (Text[i] != u'<') {
            qsizetype next = Text.indexOf(u'<', i);
            if (next < 0)
                next = n;
            gathered += Text.mid(i, next - i);
            i = next;
            continue;
        }
        if (startsCdata(Text, i)) {
            const qsizetype from = i + 9;
            qsizetype end = Text.indexOf(u"]]>", from);
            if (end < 0) {
                gathered += Text.mid(from);
                break;
            }
            gathered += Text.mid(from, end - from);
            i = end + 3;
            continue;
        }
        // A tag starts: what was gathered becomes a text item.
        builder.item(gathered, false);
        gathered.clear();
        const qsizetype close = Text.indexOf(u'>', i + 1);
        if (close < 0)
            break; // an unterminated tag is never emitted
        builder.item(Text.mid(i + 1, close - i - 1), true);
        i = close + 1;
    }
    return true;
}

} // namespace dravik::state
