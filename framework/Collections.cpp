/*
 * Holds collection items as unique pointers in a vector, each made by the collection's item
 * factory. Every item gets a back pointer and an ID from a counter that only rises. Insert calls
 * Notify after adding an item and Delete calls it before removing one. Assign clears the list and
 * rebuilds it, copying each source item through its own Assign.
 */
#include "framework/Collections.h"

#include <algorithm>

int TCollectionItem::Index() const {
  return collection_ ? collection_->IndexOf(this) : -1;
}

TCollection::~TCollection() {
  Clear();
}

TCollectionItem* TCollection::Add() {
  return Insert(Count());
}

TCollectionItem* TCollection::Insert(int Index) {
  // Index may equal Count, which appends; with 3 items, 0 to 3 are valid.
  if (Index < 0 || Index > Count())
    throw EListError(Format("List index out of bounds (%d)", Index));
  std::unique_ptr<TCollectionItem> item = item_class_(this);
  item->collection_ = this;
  // IDs keep rising across deletions, so a new item never receives a deleted item's ID.
  item->id_ = next_id_++;
  TCollectionItem* raw = item.get();
  items_.insert(items_.begin() + Index, std::move(item));
  Notify(raw, true);
  return raw;
}

void TCollection::Delete(int Index) {
  TCollectionItem* item = Items(Index);
  // Observers are told while the item is still in the list.
  Notify(item, false);
  // Out of the list before it is destroyed, so its destructor sees a consistent collection.
  std::unique_ptr<TCollectionItem> doomed = std::move(items_[Index]);
  items_.erase(items_.begin() + Index);
  doomed.reset();
}

// Deleting from the end means no items shift, and every item still goes through Notify.
void TCollection::Clear() {
  while (!items_.empty()) Delete(Count() - 1);
}

TCollectionItem* TCollection::Items(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError(Format("List index out of bounds (%d)", Index));
  return items_[Index].get();
}

TCollectionItem* TCollection::FindItemID(int ID) const {
  for (auto& item : items_)
    if (item->id_ == ID) return item.get();
  return nullptr;
}

int TCollection::IndexOf(const TCollectionItem* Item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == Item) return static_cast<int>(i);
  return -1;
}

void TCollection::Assign(const TPersistent& Source) {
  auto* source = dynamic_cast<const TCollection*>(&Source);
  if (!source) return TPersistent::Assign(Source);
  if (source == this) return;
  Clear();
  for (auto& item : source->items_) Add()->Assign(*item);
}
