#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include "state/TElementDocXML.h"

namespace dravik::state {

// Receives a document as it is read, element by element, without a tree being built. The views
// are valid during the call only.
class TXmlWalker {
public:
    virtual ~TXmlWalker() = default;
    // An element starts (a child of the element open now; the first one is the root).
    virtual void open(QStringView name) = 0;
    // A text item of the element open now; a later one replaces an earlier one.
    virtual void text(QStringView text) = 0;
    // The element open now ends.
    virtual void close() = 0;
    // Where the tag about to be reported (opening or closing) lies in the text: [Start, End).
    virtual void tagAt(qsizetype /*Start*/, qsizetype /*End*/) { }
    // True once the walker needs nothing more of the text: the walk stops there.
    virtual bool finished() const { return false; }
};

// The minimal XML document of a project file. It owns an unnamed top node whose first child is
// the root element; only that root is ever read or written. The text it writes escapes only "<"
// and ">", has no attributes, indentation or line breaks, and is read back by a scanner that
// knows tags, text and CDATA sections and nothing else. Neither direction recurses, so documents
// with a hundred thousand siblings or absurd nesting depths are handled in constant stack.
class TSimploXML {
public:
    TSimploXML() = default;
    TSimploXML(const TSimploXML&) = delete;
    TSimploXML& operator=(const TSimploXML&) = delete;

    // Clears the document and makes a new root named RootName.
    TElementDocXML* CreateRoot(const QString& RootName);
    // The root element, or nullptr when the document is empty.
    TElementDocXML* GetRoot() const { return FTop.Element(0); }
    void Clear();

    // The document as text: empty without a root, otherwise the declaration followed by the root.
    QString AsString() const;
    // The same text for a caller that, since the last AsString or AsStringChanged, changed nothing
    // in the document but Changed: an element of the third level (a child of a child of the root)
    // whose subtree changed, or that was appended as the last child of Parent, a child of the
    // root. Only Changed is written, into the place of its old text: a large document with one
    // changed element costs little more than copying its text. Where the last text does not
    // show where Changed belongs (none written since the document was loaded or rebuilt, Changed
    // not where it is said to be), this is AsString.
    QString AsStringChanged(const TElementDocXML* Parent, const TElementDocXML* Changed) const;
    // Replaces the document by the one parsed from Text; an empty text clears it and gives false.
    bool LoadFromString(QStringView Text);
    // Reads Text by the same rules as LoadFromString, reporting to Walker instead of building a
    // tree: for a reader that needs a few values of a large document.
    static void Walk(QStringView Text, TXmlWalker& Walker);

    // The declaration that starts every written document.
    static constexpr QStringView kDeclaration = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>";

private:
    // Where an element of the first three levels lies in the last text: [Start, End), its level.
    struct Span {
        qsizetype Start = 0;
        qsizetype End = 0;
        int Level = 0;
    };
    void forgetSpans() const;

    TElementDocXML FTop;
    mutable qsizetype FLastTextSize = 0; // the size of the text last read or written, to size the next
    mutable QString FBuffer; // where the text is written; after a write, the last text
    mutable QHash<const TElementDocXML*, Span> FSpans; // of the last text, while FSpansValid
    mutable bool FSpansValid = false;

};

} // namespace dravik::state
