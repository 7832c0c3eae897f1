#pragma once
// Link: an intrusive doubly linked list. An element type derives from LinkNode<T> and can
// be on one Link<T> at a time; the list never owns or frees its nodes.
//   struct Job : LinkNode<Job> { ... };
//   Link<Job> jobs; jobs.InsertTail(&job); for (Job& j : jobs) ...
#include "Common/Assert.h"

namespace Zolva {

template <typename T>
class Link;

template <typename T>
class LinkNode {
public:
  T* PrevNode() const noexcept { return mPrevNode; }
  T* NextNode() const noexcept { return mNextNode; }

private:
  friend class Link<T>;
  T* mPrevNode = nullptr;
  T* mNextNode = nullptr;
};

template <typename T>
class Link {
public:
  Link() noexcept = default;
  // A list only threads through its nodes; copying would let two lists share them.
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
  Link(Link&& other) noexcept : mHead(other.mHead), mTail(other.mTail), mNumber(other.mNumber) {
    other.mHead = other.mTail = nullptr;
    other.mNumber = 0;
  }
  Link& operator=(Link&& other) noexcept {
    if (this != &other) {
      Clear();
      mHead = other.mHead;
      mTail = other.mTail;
      mNumber = other.mNumber;
      other.mHead = other.mTail = nullptr;
      other.mNumber = 0;
    }
    return *this;
  }
  ~Link() { Clear(); }

  T* Head() const noexcept { return mHead; }
  T* Tail() const noexcept { return mTail; }
  _dword Number() const noexcept { return mNumber; }
  bool IsEmpty() const noexcept { return mNumber == 0; }

  void InsertHead(T* node) { InsertBefore(mHead, node); }
  void InsertTail(T* node) { InsertAfter(mTail, node); }

  // Inserts node after position (position null: at the head).
  void InsertAfter(T* position, T* node) {
    if (!ZOLVA_ASSERT(node != _null)) return;
    LinkNode<T>* links = node;
    links->mPrevNode = position;
    links->mNextNode = position != nullptr ? Links(position)->mNextNode : mHead;
    Attach(node);
  }
  // Inserts node before position (position null: at the tail).
  void InsertBefore(T* position, T* node) {
    if (!ZOLVA_ASSERT(node != _null)) return;
    LinkNode<T>* links = node;
    links->mNextNode = position;
    links->mPrevNode = position != nullptr ? Links(position)->mPrevNode : mTail;
    Attach(node);
  }

  void Remove(T* node) {
    if (!ZOLVA_ASSERT(node != _null)) return;
    LinkNode<T>* links = node;
    if (links->mPrevNode != nullptr)
      Links(links->mPrevNode)->mNextNode = links->mNextNode;
    else if (mHead == node)
      mHead = links->mNextNode;
    else
      return; // not on this list
    if (links->mNextNode != nullptr)
      Links(links->mNextNode)->mPrevNode = links->mPrevNode;
    else
      mTail = links->mPrevNode;
    links->mPrevNode = links->mNextNode = nullptr;
    mNumber--;
  }

  // Unlinks every node (the nodes themselves are their owners' business).
  void Clear() noexcept {
    T* node = mHead;
    while (node != nullptr) {
      LinkNode<T>* links = node;
      node = links->mNextNode;
      links->mPrevNode = links->mNextNode = nullptr;
    }
    mHead = mTail = nullptr;
    mNumber = 0;
  }

  template <typename NodeT>
  class BasicIterator {
  public:
    explicit BasicIterator(NodeT* node) noexcept : mNode(node) {}
    NodeT& operator*() const noexcept { return *mNode; }
    NodeT* operator->() const noexcept { return mNode; }
    BasicIterator& operator++() noexcept {
      mNode = static_cast<const LinkNode<T>*>(mNode)->NextNode();
      return *this;
    }
    bool operator==(const BasicIterator& other) const noexcept { return mNode == other.mNode; }
    bool operator!=(const BasicIterator& other) const noexcept { return mNode != other.mNode; }

  private:
    NodeT* mNode;
  };
  using Iterator = BasicIterator<T>;
  using ConstIterator = BasicIterator<const T>;

  // Removing the current node while iterating invalidates the iterator: step first.
  Iterator begin() noexcept { return Iterator(mHead); }
  Iterator end() noexcept { return Iterator(nullptr); }
  ConstIterator begin() const noexcept { return ConstIterator(mHead); }
  ConstIterator end() const noexcept { return ConstIterator(nullptr); }

private:
  static LinkNode<T>* Links(T* node) noexcept { return node; }

  // Links a node whose own previous and next are set.
  void Attach(T* node) {
    LinkNode<T>* links = node;
    if (links->mPrevNode != nullptr)
      Links(links->mPrevNode)->mNextNode = node;
    else
      mHead = node;
    if (links->mNextNode != nullptr)
      Links(links->mNextNode)->mPrevNode = node;
    else
      mTail = node;
    mNumber++;
  }

  T* mHead = nullptr;
  T* mTail = nullptr;
  _dword mNumber = 0;
};

} // namespace Zolva
