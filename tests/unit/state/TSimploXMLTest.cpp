#include <gtest/gtest.h>

#include <memory>

#include <QString>

#include "state/TSimploXML.h"

using dravik::state::TElementDocXML;
using dravik::state::TSimploXML;

namespace {

// The tree as a compact string: name{text|children...}.
QString dump(const TElementDocXML* e)
{
    if (!e)
        return QStringLiteral("<none>");
    QString s = e->Name() + u'{' + e->Text();
    for (int i = 0; i < e->Count(); ++i)
        s += u'|' + dump(e->Element(i));
    return s + u'}';
}

} // namespace

TEST(TSimploXML, WritesDeclarationTextBeforeChildrenAndNoWhitespace)
{
    TSimploXML xml;
    EXPECT_EQ(xml.AsString(), QString()); // no root: empty text
    TElementDocXML* root = xml.CreateRoot("Parameters");
    root->SetText("t");
    root->AddElement("IsStandard")->SetText("-1");
    TElementDocXML* nested = root->AddElement("Photo 1.CR2");
    nested->AddElement("Edited")->SetText("0");
    EXPECT_EQ(xml.AsString(),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><Parameters>t<IsStandard>-1</IsStandard>"
                       "<Photo 1.CR2><Edited>0</Edited></Photo 1.CR2></Parameters>"));
}

TEST(TSimploXML, EscapesOnlyAngleBracketsAndReadsThemBack)
{
    TSimploXML xml;
    TElementDocXML* root = xml.CreateRoot("r");
    root->AddElement("a<b")->SetText("x>y");
    root->AddElement("c")->SetText("R&D \"q\" 'a'\r\n\t&amp;");
    const QString text = xml.AsString();
    EXPECT_TRUE(text.contains(QStringLiteral("<a&lt;b>x&gt;y</a&lt;b>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<c>R&D \"q\" 'a'\r\n\t&amp;</c>")));

    TSimploXML back;
    ASSERT_TRUE(back.LoadFromString(text));
    EXPECT_EQ(dump(back.GetRoot()), QStringLiteral("r{|a<b{x>y}|c{R&D \"q\" 'a'\r\n\t&amp;}}"));
    EXPECT_EQ(back.AsString(), text);
}

TEST(TSimploXML, ScanRules)
{
    struct Case {
        const char16_t* text;
        const char16_t* tree; // dump of the root
    };
    const Case cases[] = {
        // Whitespace-only text between tags is not element text; other text keeps its blanks.
        {u"<?xml?><r>\r\n  <a> x </a>\n</r>", u"r{|a{ x }}"},
        // A later text of the same element replaces an earlier one.
        {u"<r>one<a>1</a>two</r>", u"r{two|a{1}}"},
        // CDATA content is taken verbatim (case of the keyword ignored), "<" and ">" included.
        {u"<r><a>x<![cdata[<b>]]>y</a></r>", u"r{|a{x<b>y}}"},
        // Text before the first tag and everything after the root closes is ignored.
        {u"junk<r>1</r><s>2</s>", u"r{1}"},
        // Unclosed elements stay as far as they were built.
        {u"<r><a>1<b>2", u"r{|a{1|b{}}}"},
        // A close tag naming another element opens a child of that odd name.
        {u"<r></x></r>", u"r{|/x{|/r{}}}"},
        // Items starting with ?xml are dropped wherever they appear.
        {u"<r><?xml junk?><a/></r>", u"r{|a/{|/r{}}}"},
        // Only &lt; and &gt; are decoded.
        {u"<r>&lt;&gt;&amp;&quot;</r>", u"r{<>&amp;&quot;}"},
        // An unterminated tag is never emitted.
        {u"<r>t<a", u"r{t}"},
    };
    for (const Case& c : cases) {
        TSimploXML xml;
        xml.LoadFromString(QString::fromUtf16(c.text));
        EXPECT_EQ(dump(xml.GetRoot()), QString::fromUtf16(c.tree)) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(TSimploXML, EmptyTextFailsAndClears)
{
    TSimploXML xml;
    xml.CreateRoot("r");
    EXPECT_FALSE(xml.LoadFromString(QString()));
    EXPECT_EQ(xml.GetRoot(), nullptr);
    EXPECT_TRUE(xml.LoadFromString(QStringLiteral("   ")));
    EXPECT_EQ(xml.GetRoot(), nullptr);
}

TEST(TSimploXML, HundredThousandSiblingsAndDeepNestingUseNoStack)
{
    TSimploXML xml;
    TElementDocXML* dir = xml.CreateRoot("Parameters")->AddElement("CurrentDirectory");
    for (int i = 0; i < 100000; ++i)
        dir->AddElement(QStringLiteral("IMG_%1.CR2").arg(i))->AddElement("Edited")->SetText("-1");
    const QString text = xml.AsString();
    TSimploXML back;
    ASSERT_TRUE(back.LoadFromString(text));
    ASSERT_EQ(back.GetRoot()->Element(0)->Count(), 100000);
    EXPECT_EQ(back.GetRoot()->Element(0)->Element(99999)->Name(), QStringLiteral("IMG_99999.CR2"));
    EXPECT_EQ(back.AsString(), text);

    // A million levels of nesting: parsed, written and freed without recursion.
    QString deep;
    const int depth = 1000000;
    deep.reserve(depth * 7);
    for (int i = 0; i < depth; ++i)
        deep += QLatin1String("<a>");
    TSimploXML nested;
    nested.LoadFromString(deep);
    int levels = 0;
    for (const TElementDocXML* e = nested.GetRoot(); e; e = e->Element(0))
        ++levels;
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(nested.AsString().size(), TSimploXML::kDeclaration.size() + qsizetype(depth) * 7);
}

TEST(TElementDocXML, ChildrenByNameAndDelete)
{
    TElementDocXML e("p");
    e.AddElement("a")->SetText("1");
    e.AddElement("b");
    e.AddElement("a")->SetText("2");
    const auto as = e.ElementsByName("a");
    ASSERT_EQ(as.size(), 2);
    EXPECT_EQ(as[1]->Text(), QStringLiteral("2"));
    EXPECT_TRUE(e.ElementsByName("A").isEmpty());
    EXPECT_FALSE(e.Delete(3));
    EXPECT_FALSE(e.Delete(-1));
    EXPECT_TRUE(e.Delete(0));
    EXPECT_EQ(e.Element(0)->Name(), QStringLiteral("b"));
    e.Clear();
    EXPECT_EQ(e.Count(), 0);
}

// Writing only the changed element gives, step after step, the text of writing everything: for a
// change of the same length (written over in place), a longer and a shorter one, new last
// children (also of a parent whose name needs escaping), and changes after another process's
// text was loaded or the document rebuilt, where the whole is written. A document changed
// elsewhere than it is said to be gets the whole text too.
TEST(TSimploXML, WritingOnlyTheChangedElementGivesTheWholeText)
{
    TSimploXML spliced, whole;
    for (TSimploXML* x : {&spliced, &whole}) {
        TElementDocXML* root = x->CreateRoot("Parameters");
        root->AddElement("Version")->SetText("3");
        for (const char* dir : {"CurrentDirectory", "a<b>"}) {
            TElementDocXML* folder = root->AddElement(dir);
            for (int i = 0; i < 4; ++i)
                folder->AddElement(QStringLiteral("IMG_%1.CR2").arg(i))->AddElement("Contrast")->SetText("10");
        }
        root->AddElement("Tail")->SetText("end");
    }
    EXPECT_EQ(spliced.AsString(), whole.AsString());

    // (folder index, photograph index or -1 for a new last one, the new text, a further child)
    struct Step {
        int folder;
        int photo;
        const char* text;
        bool addChild;
    };
    const Step steps[] = {
        {0, 1, "11", false}, {0, 1, "1234567", false}, {1, 0, "", false},   {0, -1, "new", false},
        {1, -1, "x>y", true}, {1, 3, "9", true},        {0, 0, "5", false}, {0, 4, "42", false},
    };
    for (const Step& s : steps) {
        const TElementDocXML* parents[2] = {};
        const TElementDocXML* changed[2] = {};
        int k = 0;
        for (TSimploXML* x : {&spliced, &whole}) {
            TElementDocXML* folder = x->GetRoot()->Element(1 + s.folder);
            TElementDocXML* photo =
                s.photo < 0 ? folder->AddElement(QStringLiteral("NEW_%1.CR2").arg(folder->Count())) : folder->Element(s.photo);
            TElementDocXML* contrast = photo->FindElement(u"Contrast");
            (contrast ? contrast : photo->AddElement("Contrast"))->SetText(QString::fromUtf8(s.text));
            if (s.addChild)
                photo->AddElement("Levels")->AddElement("Low")->SetText("0");
            parents[k] = folder;
            changed[k++] = photo;
        }
        const QString text = spliced.AsStringChanged(parents[0], changed[0]);
        EXPECT_EQ(text, whole.AsString()) << s.folder << " " << s.photo << " " << s.text;
    }

    // A loaded document has no written text to change: the whole is written.
    const QString before = whole.AsString();
    ASSERT_TRUE(spliced.LoadFromString(before));
    TElementDocXML* folder = spliced.GetRoot()->Element(1);
    folder->Element(0)->SetText("t");
    const QString afterLoad = spliced.AsStringChanged(folder, folder->Element(0));
    folder = whole.GetRoot()->Element(1);
    folder->Element(0)->SetText("t");
    EXPECT_EQ(afterLoad, whole.AsString());

    // Not where it is said to be: a child that is neither known nor the last one, a photograph
    // named with the wrong parent, an element of another level.
    folder = spliced.GetRoot()->Element(1);
    TElementDocXML* other = spliced.GetRoot()->Element(2);
    auto orphan = std::make_unique<TElementDocXML>(QStringLiteral("IMG_9.CR2"));
    folder->Element(2)->SetText("u");
    EXPECT_EQ(spliced.AsStringChanged(folder, orphan.get()), spliced.AsString());
    folder->Element(2)->SetText("v");
    EXPECT_EQ(spliced.AsStringChanged(other, folder->Element(3)), spliced.AsString());
    folder->SetText("w");
    EXPECT_EQ(spliced.AsStringChanged(spliced.GetRoot(), folder), spliced.AsString());
}
