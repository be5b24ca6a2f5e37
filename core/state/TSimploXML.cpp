#include "state/TSimploXML.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include <QHash>

namespace dravik::state {

namespace {

// Copies s to p, "<" becoming "&lt;" and ">" becoming "&gt;" (nothing else is touched, "&"
// included); p must have room for 4 × s.size() characters. Returns the end of what was written.
inline char16_t* putEscaped(char16_t* p, QStringView s)
{
    for (const QChar ch : s) {
        const char16_t c = ch.unicode();
        if (c == u'<' || c == u'>') [[unlikely]] {
            *p++ = u'&';
            *p++ = c == u'<' ? u'l' : u'g';
            *p++ = u't';
            *p++ = u';';
        } else {
            *p++ = c;
        }
    }
    return p;
}

// Writes the document text into one buffer that grows by doubling; room is made once per tag.
class TextWriter {
public:
    explicit TextWriter(QString& buffer, qsizetype expected) : out_(buffer)
    {
        // The buffer of the last text, when nobody holds it any more, is written over in place.
        out_.resize(std::max<qsizetype>(expected, 4096));
        base_ = reinterpret_cast<char16_t*>(out_.data());
    }

    // Room for n more characters; write them at the pointer given and pass the end to done().
    char16_t* room(qsizetype n)
    {
        if (out_.size() - used_ < n) {
            out_.resize(std::max(out_.size() * 2, used_ + n));
            base_ = reinterpret_cast<char16_t*>(out_.data());
        }
        return base_ + used_;
    }
    void done(char16_t* end) { used_ = end - base_; }
    qsizetype used() const { return used_; }

    // The text written, sharing the buffer: once the caller lets go of it, the next text is
    // written into the same memory again.
    QString take()
    {
        out_.truncate(used_);
        return out_;
    }

private:
    QString& out_;
    char16_t* base_ = nullptr;
    qsizetype used_ = 0;
};

// The decoded text of an item: "&lt;" becomes "<", then "&gt;" becomes ">"; nothing else.
QString unescaped(QStringView s)
{
    QString out = s.toString();
    if (s.contains(u'&')) {
        out.replace(QLatin1String("&lt;"), QLatin1String("<"));
        out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    }
    return out;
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

// Turns the scanner's items into elements opening and closing, by the reading rules: blank items
// and the declaration are skipped, "/" and the current element's name closes it, any other tag
// opens a child, text before the first tag is ignored, and closing the root ends the document.
class ItemReader {
public:
    explicit ItemReader(TXmlWalker& walker) : walker_(walker) { }

    bool done() const { return done_; }

    void item(QStringView raw, bool isTag)
    {
        if (done_)
            return;
        // Blank after trimming: only characters up to U+0020 (mostly decided by the first one).
        qsizetype k = 0;
        while (k < raw.size() && raw[k].unicode() <= 0x20)
            ++k;
        if (k == raw.size())
            return;
        if (raw.size() >= 4 && raw[0] == u'?' && raw[1] == u'x' && raw[2] == u'm' && raw[3] == u'l')
            return;
        bool escaped = false;
        for (qsizetype j = k; j < raw.size() && !escaped; ++j)
            escaped = raw[j] == u'&';
        if (isTag) {
            if (!open_.empty() && raw[0] == u'/' && closes(raw.mid(1), escaped)) {
                if (!owned_.empty() && open_.back().data() == owned_.back().constData())
                    owned_.pop_back();
                open_.pop_back();
                walker_.close();
                if (open_.empty())
                    done_ = true;
                return;
            }
            if (open_.empty() && raw[0] == u'/' && closes(raw.mid(1), escaped)) {
                done_ = true; // a stray "/" before any element: an empty name closes the top
                return;
            }
            if (escaped) {
                owned_.push_back(unescaped(raw));
                open_.push_back(owned_.back());
            } else {
                open_.push_back(raw);
            }
            walker_.open(open_.back());
        } else if (!open_.empty()) {
            if (escaped)
                walker_.text(unescaped(raw));
            else
                walker_.text(raw);
        }
    }

private:
    // Whether name (raw, after the "/") is the current element's name. The top has an empty name.
    bool closes(QStringView name, bool escaped) const
    {
        const QStringView current = open_.empty() ? QStringView() : open_.back();
        if (escaped)
            return unescaped(name) == current;
        return name.size() == current.size()
            && std::memcmp(name.utf16(), current.utf16(), size_t(name.size()) * sizeof(char16_t)) == 0;
    }

    TXmlWalker& walker_;
    // The names of the open elements: views into the text, or into owned_ for names that had to
    // be decoded (a QString keeps its characters in place when the list grows).
    std::vector<QStringView> open_;
    std::vector<QString> owned_;
    bool done_ = false;
};

// Builds the tree. Element names, and short texts, repeat in every photograph of a folder file:
// a small cache makes each of them once and shares it.
class TreeBuilder : public TXmlWalker {
public:
    explicit TreeBuilder(TElementDocXML& top) { stack_.push_back(&top); }

    void open(QStringView name) override { stack_.push_back(stack_.back()->AddElement(shared(name))); }
    void text(QStringView text) override { stack_.back()->SetText(text.size() <= 8 ? shared(text) : text.toString()); }
    void close() override { stack_.pop_back(); }

private:
    const QString& shared(QStringView s)
    {
        QString& slot = cache_[qHash(s) % kSlots];
        if (slot != s)
            slot = s.toString();
        return slot;
    }

    static constexpr size_t kSlots = 512;
    std::vector<TElementDocXML*> stack_;
    std::vector<QString> cache_ = std::vector<QString>(kSlots);
};

} // namespace

TElementDocXML* TSimploXML::CreateRoot(const QString& RootName)
{
    FTop.Clear();
    forgetSpans();
    return FTop.AddElement(RootName);
}

namespace {

// The levels whose elements' places in the text are kept: the root, its children and theirs.
constexpr int kSpanLevels = 3;

// Writes the subtree of top, which lies at level topLevel, depth-first with an explicit stack of
// (element, next child to write). With record, the place of each element of the first
// kSpanLevels levels is reported as (element, start, end, level).
template <typename Record>
void writeSubtree(TextWriter& out, const TElementDocXML* top, int topLevel, Record&& record)
{
    struct Open {
        const TElementDocXML* e;
        int next;
        qsizetype start;
    };
    std::vector<Open> stack;
    auto open = [&](const TElementDocXML* e) {
        char16_t* q = out.room(4 * (e->Name().size() + e->Text().size()) + 2);
        const qsizetype start = out.used();
        *q++ = u'<';
        q = putEscaped(q, e->Name());
        *q++ = u'>';
        q = putEscaped(q, e->Text());
        out.done(q);
        stack.push_back({e, 0, start});
    };
    open(top);
    while (!stack.empty()) {
        Open& o = stack.back();
        if (o.next < o.e->Count()) {
            const TElementDocXML* child = o.e->Element(o.next++);
            open(child); // invalidates o; the loop re-reads the top
            continue;
        }
        char16_t* q = out.room(4 * o.e->Name().size() + 3);
        *q++ = u'<';
        *q++ = u'/';
        q = putEscaped(q, o.e->Name());
        *q++ = u'>';
        out.done(q);
        const int level = topLevel + int(stack.size()) - 1;
        if (level <= kSpanLevels)
            record(o.e, o.start, out.used(), level);
        stack.pop_back();
    }
}

} // namespace

void TSimploXML::Clear()
{
    FTop.Clear();
    forgetSpans();
}

void TSimploXML::forgetSpans() const
{
    FSpans.clear();
    FSpansValid = false;
}

QString TSimploXML::AsString() const
{
    forgetSpans();
    const TElementDocXML* root = GetRoot();
    if (!root)
        return {};
    TextWriter out(FBuffer, FLastTextSize + FLastTextSize / 8 + kDeclaration.size());
    char16_t* p = out.room(kDeclaration.size());
    std::memcpy(p, kDeclaration.utf16(), size_t(kDeclaration.size()) * sizeof(char16_t));
    out.done(p + kDeclaration.size());
    writeSubtree(out, root, 1, [this](const TElementDocXML* e, qsizetype start, qsizetype end, int level) {
        FSpans.insert(e, {start, end, level});
    });
    QString text = out.take();
    FLastTextSize = text.size();
    FSpansValid = true;
    return text;
}

QString TSimploXML::AsStringChanged(const TElementDocXML* Parent, const TElementDocXML* Changed) const
{
    if (!FSpansValid || !Parent || !Changed || FBuffer.size() != FLastTextSize)
        return AsString();
    // Where the new text goes: over Changed's old text, or, for a new last child, in front of
    // the parent's closing tag.
    qsizetype from = 0, to = 0;
    const auto known = FSpans.constFind(Changed);
    const auto parent = FSpans.constFind(Parent);
    if (parent == FSpans.cend() || parent->Level != kSpanLevels - 1)
        return AsString();
    if (known != FSpans.cend()) {
        if (known->Level != kSpanLevels || known->Start < parent->Start || known->End > parent->End)
            return AsString();
        from = known->Start;
        to = known->End;
    } else {
        if (Parent->Count() == 0 || Parent->Element(Parent->Count() - 1) != Changed)
            return AsString();
        // "</" name ">", the name escaped as written.
        const qsizetype angles = Parent->Name().count(u'<') + Parent->Name().count(u'>');
        from = to = parent->End - (Parent->Name().size() + 3 * angles + 3);
        if (from < parent->Start || FBuffer.at(from) != u'<' || FBuffer.at(from + 1) != u'/')
            return AsString();
    }

    QString piece;
    TextWriter out(piece, 4 * (Changed->Name().size() + Changed->Text().size()) + 64);
    writeSubtree(out, Changed, kSpanLevels, [](const TElementDocXML*, qsizetype, qsizetype, int) {});
    piece = out.take();

    const qsizetype delta = piece.size() - (to - from);
    if (delta == 0) {
        std::memcpy(FBuffer.data() + from, piece.constData(), size_t(piece.size()) * sizeof(QChar));
    } else {
        QString next;
        next.reserve(FBuffer.size() + delta);
        next.append(QStringView(FBuffer).first(from));
        next.append(piece);
        next.append(QStringView(FBuffer).sliced(to));
        FBuffer = std::move(next);
        // Everything behind the old text moves; the ancestors, which enclose it, grow.
        for (Span& span : FSpans) {
            if (span.Start >= to && span.Start > from)
                span.Start += delta;
            if (span.End > to)
                span.End += delta;
        }
    }
    FSpans.insert(Changed, {from, from + piece.size(), kSpanLevels});
    FLastTextSize = FBuffer.size();
    return FBuffer;
}

bool TSimploXML::LoadFromString(QStringView Text)
{
    FTop.Clear();
    forgetSpans();
    FLastTextSize = Text.size();
    if (Text.isEmpty())
        return false;
    TreeBuilder builder(FTop);
    Walk(Text, builder);
    return true;
}

void TSimploXML::Walk(QStringView Text, TXmlWalker& Walker)
{
    ItemReader reader(Walker);
    // Text outside tags since the last tag: a view into Text, or, once a CDATA section has
    // joined pieces together, a string of its own.
    qsizetype gatheredFrom = 0;
    qsizetype gatheredTo = 0;
    QString joined;
    bool isJoined = false;
    auto join = [&] {
        if (!isJoined) {
            joined = Text.mid(gatheredFrom, gatheredTo - gatheredFrom).toString();
            isJoined = true;
        }
    };
    auto gather = [&](qsizetype from, qsizetype to) {
        if (from == to)
            return;
        if (!isJoined && gatheredFrom == gatheredTo) {
            gatheredFrom = from;
            gatheredTo = to;
        } else if (!isJoined && gatheredTo == from) {
            gatheredTo = to;
        } else {
            join();
            joined += Text.mid(from, to - from);
        }
    };
    const qsizetype n = Text.size();
    qsizetype i = 0;
    const char16_t* d = Text.utf16();
    while (i < n && !reader.done() && !Walker.finished()) {
        if (d[i] != u'<') {
            // Texts and names are short: a plain loop beats a library call per item.
            qsizetype next = i + 1;
            while (next < n && d[next] != u'<')
                ++next;
            gather(i, next);
            i = next;
            continue;
        }
        if (startsCdata(Text, i)) {
            const qsizetype from = i + 9;
            const qsizetype end = Text.indexOf(u"]]>", from);
            if (end < 0) {
                gather(from, n);
                break;
            }
            // The section's content is taken verbatim, never joined to the text around it by view.
            join();
            joined += Text.mid(from, end - from);
            i = end + 3;
            continue;
        }
        // A tag starts: what was gathered becomes a text item.
        reader.item(isJoined ? QStringView(joined) : Text.mid(gatheredFrom, gatheredTo - gatheredFrom), false);
        isJoined = false;
        joined.clear();
        gatheredFrom = gatheredTo = 0;
        qsizetype close = i + 1;
        while (close < n && d[close] != u'>')
            ++close;
        if (close >= n)
            break; // an unterminated tag is never emitted
        Walker.tagAt(i, close + 1);
        reader.item(Text.mid(i + 1, close - i - 1), true);
        i = close + 1;
    }
}

} // namespace dravik::state
