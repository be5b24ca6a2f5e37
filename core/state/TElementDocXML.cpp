/*
 * A tree node that owns its children through unique_ptr in a vector, with lookups by exact or
 * A-to-Z-insensitive name and moves of whole subtrees. Indexed operations check their range and
 * return null or false. Clear frees descendants through an explicit work list, and the destructor
 * relies on it, so Delete and Replace free deep subtrees without recursion.
 */
#include "state/TElementDocXML.h"

#include "state/ProjectValues.h"

namespace dravik::state {

TElementDocXML::TElementDocXML(QString name) : FName(std::move(name)) { }

TElementDocXML::~TElementDocXML()
{
    Clear();
}

TElementDocXML* TElementDocXML::Element(int Index) const
{
    // The cast to size_t comes after the negative check, so a negative index never wraps to a huge
    // one.
    if (Index < 0 || size_t(Index) >= FElements.size())
        return nullptr;
    return FElements[size_t(Index)].get();
}

TElementDocXML* TElementDocXML::AddElement(const QString& ElementName)
{
    FElements.push_back(std::make_unique<TElementDocXML>(ElementName));
    return FElements.back().get();
}

QList<TElementDocXML*> TElementDocXML::ElementsByName(const QString& ElementName) const
{
    QList<TElementDocXML*> found;
    for (const auto& e : FElements) {
        if (e->FName == ElementName)
            found.append(e.get());
    }
    return found;
}

TElementDocXML* TElementDocXML::FindElement(QStringView Name) const
{
    for (const auto& e : FElements) {
        if (e->FName == Name)
            return e.get();
    }
    return nullptr;
}

int TElementDocXML::IndexOf(QStringView Name) const
{
    for (size_t i = 0; i < FElements.size(); ++i) {
        if (FElements[i]->FName == Name)
            return int(i);
    }
    return -1;
}

std::unique_ptr<TElementDocXML> TElementDocXML::Detach(int Index)
{
    if (Index < 0 || size_t(Index) >= FElements.size())
        return nullptr;
    std::unique_ptr<TElementDocXML> taken = std::move(FElements[size_t(Index)]);
    // The moved-from null slot is erased, shifting later children down by one so the list never
    // holds a null entry.
    FElements.erase(FElements.begin() + Index);
    return taken;
}

TElementDocXML* TElementDocXML::Append(std::unique_ptr<TElementDocXML> Element)
{
    FElements.push_back(std::move(Element));
    return FElements.back().get();
}

TElementDocXML* TElementDocXML::Replace(int Index, std::unique_ptr<TElementDocXML> Element)
{
    if (Index < 0 || size_t(Index) >= FElements.size())
        return nullptr;
    std::unique_ptr<TElementDocXML> old = std::move(FElements[size_t(Index)]);
    FElements[size_t(Index)] = std::move(Element);
    return FElements[size_t(Index)].get(); // `old` frees its subtree without recursion
}

TElementDocXML* TElementDocXML::FindElementAZ(QStringView Name) const
{
    for (const auto& e : FElements) {
        if (sameTextAZ(e->FName, Name))
            return e.get();
    }
    return nullptr;
}

bool TElementDocXML::Delete(int Index)
{
    if (Index < 0 || size_t(Index) >= FElements.size())
        return false;
    std::unique_ptr<TElementDocXML> gone = std::move(FElements[size_t(Index)]);
    FElements.erase(FElements.begin() + Index);
    return true; // `gone` frees its subtree through Clear(), without recursion
}

void TElementDocXML::Clear()
{
    // Detach the subtree into a work list and free the nodes one by one, each after its own
    // children have been moved onto the list, so no destructor ever runs with children left.
    std::vector<std::unique_ptr<TElementDocXML>> pending = std::move(FElements);
    // Leaves the moved-from vector in a defined empty state.
    FElements.clear();
    while (!pending.empty()) {
        // Taking from the back makes the list a stack whose length is bounded by the number of
        // nodes, not the depth: a chain a million levels deep keeps at most one pending entry.
        std::unique_ptr<TElementDocXML> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->FElements)
            pending.push_back(std::move(child));
        // The node now has no children, so its destructor's Clear finds nothing and freeing it
        // goes no deeper.
        node->FElements.clear();
    }
}

} // namespace dravik::state
