#pragma once

#include <memory>
#include <vector>

#include <QList>
#include <QString>

namespace dravik::state {

// One node of a project file's document: a name, a text and an ordered list of children it owns.
// Destroying or clearing a node frees its whole subtree without recursion, so a hostile file
// nested a million levels deep cannot exhaust the stack.
class TElementDocXML {
public:
    explicit TElementDocXML(QString name = {});
    ~TElementDocXML();
    TElementDocXML(const TElementDocXML&) = delete;
    TElementDocXML& operator=(const TElementDocXML&) = delete;

    const QString& Name() const { return FName; }
    void SetName(QString name) { FName = std::move(name); }
    const QString& Text() const { return FText; }
    void SetText(QString text) { FText = std::move(text); }

    int Count() const { return int(FElements.size()); }
    // The child at Index, or nullptr outside 0..Count()-1.
    TElementDocXML* Element(int Index) const;

    // Appends a new child named ElementName (an existing child of that name is not looked for).
    TElementDocXML* AddElement(const QString& ElementName);
    // All direct children named exactly ElementName, in order.
    QList<TElementDocXML*> ElementsByName(const QString& ElementName) const;
    // The first direct child named exactly Name (letter case significant), or nullptr.
    TElementDocXML* FindElement(QStringView Name) const;
    // The first direct child whose name equals Name ignoring the case of A to Z only, or nullptr.
    TElementDocXML* FindElementAZ(QStringView Name) const;
    // Index of the first direct child named exactly Name, or -1.
    int IndexOf(QStringView Name) const;
    // Removes and frees the child at Index; false when Index is out of range.
    bool Delete(int Index);
    // Removes the child at Index and hands it over whole (null when Index is out of range).
    std::unique_ptr<TElementDocXML> Detach(int Index);
    // Appends a whole subtree (for example one detached from another document) and returns it.
    TElementDocXML* Append(std::unique_ptr<TElementDocXML> Element);
    // Puts a whole subtree in place of the child at Index, freeing the old one; null when Index
    // is out of range.
    TElementDocXML* Replace(int Index, std::unique_ptr<TElementDocXML> Element);
    // Frees all children.
    void Clear();

private:
    QString FName;
    QString FText;
    std::vector<std::unique_ptr<TElementDocXML>> FElements;
};

} // namespace dravik::state
