// Image lists: numbered icons shared by components, which hear of changes to the list
// through change links.
#pragma once

#include <memory>
#include <vector>

#include "framework/Classes.h"
#include "framework/Icons.h"

class TBitmap;
class TImageList;

// A registration for the changes of one image list. It leaves the list when it is
// destroyed; a list that goes first lets go of its links.
class TChangeLink : public TObject {
 public:
  TChangeLink() = default;
  ~TChangeLink() override;

  // The list it is registered with, if any.
  TImageList* Sender() const { return sender_; }

  // Fired after each change of the list; Sender is the list.
  TNotifyEvent OnChange;

 private:
  friend class TImageList;
  TImageList* sender_ = nullptr;
};

class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* AOwner);
  ~TImageList() override;

  int Count() const { return static_cast<int>(icons_.size()); }
  // The size the images are drawn in (16 x 16 unless set); a new size empties the list.
  int Width() const { return width_; }
  void SetWidth(int Value) { SetSize(Value, height_); }
  int Height() const { return height_; }
  void SetHeight(int Value) { SetSize(width_, Value); }
  void SetSize(int AWidth, int AHeight);
  // Adds a copy of Image at the end and returns its index; -1 for an empty icon.
  int AddIcon(const TIcon& Image);
  void Delete(int Index);
  void Clear();
  // Copies the image at Index into Image; an index outside the list empties Image.
  void GetIcon(int Index, TIcon& Image) const;
  // Draws the image at Index in the list's size onto Image, which takes that size and
  // marks the background around the picture as its transparent colour. False, Image
  // unchanged, for an index outside the list.
  bool GetBitmap(int Index, TBitmap& Image) const;

  void RegisterChanges(TChangeLink* Value);
  void UnRegisterChanges(TChangeLink* Value);

  TNotifyEvent OnChange;

 private:
  void Change();

  int width_ = 16;
  int height_ = 16;
  std::vector<std::unique_ptr<TIcon>> icons_;
  std::vector<TChangeLink*> links_;
};
