// Collections of items that belong to them: a collection creates, owns, orders and
// destroys its items; an owned collection also knows the object it belongs to.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/Classes.h"
#include "framework/SysUtils.h"

// An index outside a list: "List index out of bounds (%d)".
class EListError : public Exception {
  using Exception::Exception;
};

class TCollection;

// One item of a collection. Items are made by their collection (Add) and destroyed by it.
class TCollectionItem : public TPersistent {
 public:
  explicit TCollectionItem(TCollection* Collection) : collection_(Collection) {}

  TCollection* Collection() const { return collection_; }
  // Position in the collection, -1 when the item belongs to none.
  int Index() const;
  // The number the collection gave the item; unique within it, never reused.
  int ID() const { return id_; }

 private:
  friend class TCollection;
  TCollection* collection_;
  int id_ = 0;
};

class TCollection : public TPersistent {
 public:
  // Makes an item of the collection's item class for the collection.
  using TItemFactory = std::function<std::unique_ptr<TCollectionItem>(TCollection*)>;

  explicit TCollection(TItemFactory ItemClass) : item_class_(std::move(ItemClass)) {}
  ~TCollection() override;

  // Makes a new item at the end and returns it.
  TCollectionItem* Add();
  // Makes a new item at Index.
  TCollectionItem* Insert(int Index);
  void Delete(int Index);
  void Clear();

  int Count() const { return static_cast<int>(items_.size()); }
  // Raises EListError when Index is out of range.
  TCollectionItem* Items(int Index) const;
  TCollectionItem* FindItemID(int ID) const;
  int IndexOf(const TCollectionItem* Item) const;

  // Replaces the items with new items of this collection's class, each given the state of
  // the corresponding source item through its Assign.
  void Assign(const TPersistent& Source) override;

  virtual TPersistent* GetOwner() const { return nullptr; }

 protected:
  // Told after an item was added, before it is removed.
  virtual void Notify(TCollectionItem* Item, bool Added) {}

 private:
  TItemFactory item_class_;
  std::vector<std::unique_ptr<TCollectionItem>> items_;
  int next_id_ = 0;
};

// A collection that belongs to an object (a component's property, for instance).
class TOwnedCollection : public TCollection {
 public:
  TOwnedCollection(TPersistent* AOwner, TItemFactory ItemClass)
      : TCollection(std::move(ItemClass)), owner_(AOwner) {}
  TPersistent* GetOwner() const override { return owner_; }

 private:
  TPersistent* owner_;
};

// The factory of a collection's item class T (constructed from its collection).
template <class T>
TCollection::TItemFactory CollectionItemClass() {
  return [](TCollection* c) -> std::unique_ptr<TCollectionItem> { return std::make_unique<T>(c); };
}
