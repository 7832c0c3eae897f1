/*
 * Tests the engine's containers: Array, Link, Hash, Queue, Stack and Singleton. The ContainerTest
 * fixture captures assertion reports, so misuse tests can check that each bad call produced
 * exactly one report with ReportedOnce, or none with NothingReported. Tracked counts its live
 * instances, which makes leaks or double destruction show up as a nonzero count. ByKey gives
 * ordered arrays their key. The tests check growth policies, ordering and stability, iteration
 * order, and that bad indexes and empty containers are reported and then refused.
 */
#include "Common/Array.h"
#include "Common/Hash.h"
#include "Common/Link.h"
#include "Common/Output.h"
#include "Common/Queue.h"
#include "Common/Singleton.h"
#include "Common/Stack.h"
#include "Common/WString.h"
#include "AssertionCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Zolva;

namespace {

// Assertion reports are collected for the life of the fixture.
class ContainerTest : public Test::AssertionCapture {};

// Counts live instances, so leaks and double destruction show up as a wrong count.
struct Tracked {
  // One counter is shared by every instance and by every test in the process, so a leak in one
  // test would break later checks that it is 0.
  static inline int live = 0;
  int value = 0;
  int key = 0;
  Tracked() { live++; }
  Tracked(int v, int k = 0) : value(v), key(k) { live++; }
  Tracked(const Tracked& o) : value(o.value), key(o.key) { live++; }
  // The moved-from object gets -1, so code that reads a moved-from element shows up as a wrong
  // value.
  Tracked(Tracked&& o) noexcept : value(o.value), key(o.key) {
    live++;
    o.value = -1;
  }
  Tracked& operator=(const Tracked&) = default;
  Tracked& operator=(Tracked&& o) noexcept {
    value = o.value;
    key = o.key;
    o.value = -1;
    return *this;
  }
  ~Tracked() { live--; }
  // Only value is compared; key plays no part in equality.
  bool operator==(const Tracked& o) const { return value == o.value; }
};
struct ByKey {
  // Array uses this functor to order elements and for FindKey lookups.
  int operator()(const Tracked& t) const { return t.key; }
};

std::vector<int> Values(const Array<Tracked, ByKey>& array) {
  std::vector<int> values;
  for (const Tracked& t : array) values.push_back(t.value);
  return values;
}

// ------------------------------------------------------------------ Array

TEST_F(ContainerTest, ArrayCapacityDoublesFromSixteen) {
  Array<int> array;
  EXPECT_EQ(array.Capacity(), 0u);
  // Each pair is (count, expected capacity): the first Add allocates 16, the 17th doubles to 32,
  // the 33rd to 64 and the 65th to 128.
  const std::pair<int, _dword> steps[] = {{1, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 64}, {65, 128}};
  for (auto [count, capacity] : steps) {
    while (array.Number() < _dword(count)) array.Add(int(array.Number()));
    EXPECT_EQ(array.Capacity(), capacity) << count;
  }
  // The contents survive every move of the storage.
  for (_dword i = 0; i < array.Number(); i++) ASSERT_EQ(array[i], int(i));
}

TEST_F(ContainerTest, ArrayOrderModesInsertAfterEqualKeys) {
  struct Case {
    ArrayOrder order;
    std::vector<int> expected; // values, in array order
  };
  // (value, key): values 1..6 with keys 2, 1, 2, 3, 1, 2
  const Case cases[] = {
      {ArrayOrder::None, {1, 2, 3, 4, 5, 6}},
      {ArrayOrder::Ascending, {2, 5, 1, 3, 6, 4}},
      {ArrayOrder::Descending, {4, 1, 3, 6, 2, 5}},
  };
  // Ascending trace: key 1 holds values 2 and 5, key 2 holds 1, 3 and 6, and key 3 holds 4. Each
  // new element goes after those with equal keys, which keeps insertion order within a key;
  // Descending runs the groups from 3 down to 1.
  const int keys[] = {2, 1, 2, 3, 1, 2};
  for (const Case& c : cases) {
    Array<Tracked, ByKey> array(c.order);
    for (int i = 0; i < 6; i++) array.Add(Tracked(i + 1, keys[i]));
    EXPECT_EQ(Values(array), c.expected) << int(c.order);
    _dword firstTwo = array.FindKey(2); // the first element with key 2 is value 1 in every mode
    ASSERT_NE(firstTwo, (Array<Tracked, ByKey>::kInvalidIndex));
    EXPECT_EQ(array[firstTwo].value, 1);
    // An absent key gives kInvalidIndex.
    EXPECT_EQ(array.FindKey(7), (Array<Tracked, ByKey>::kInvalidIndex));
  }
  // Every temporary and every array element has been destroyed.
  EXPECT_EQ(Tracked::live, 0);
}

TEST_F(ContainerTest, ArraySetOrderSortsExistingElementsStably) {
  Array<Tracked, ByKey> array;
  const int keys[] = {3, 1, 3, 2, 1};
  for (int i = 0; i < 5; i++) array.Add(Tracked(i + 1, keys[i]));
  // The sort is stable: keys 3,1,3,2,1 become key 1 (2,5), key 2 (4) and key 3 (1,3), and a later
  // Add with key 2 goes right after value 4.
  array.SetOrder(ArrayOrder::Ascending);
  EXPECT_EQ(Values(array), (std::vector<int>{2, 5, 4, 1, 3}));
  array.Add(Tracked(6, 2));
  EXPECT_EQ(Values(array), (std::vector<int>{2, 5, 4, 6, 1, 3}));
}

TEST_F(ContainerTest, ArrayBadIndexIsReportedAndRefused) {
  Array<int> array{7, 8};
  array[5] = 99; // lands in scratch, not outside the storage
  EXPECT_TRUE(ReportedOnce(u"IsIndexValid( index )"));
  // An out-of-range read gives a zero value and is reported.
  EXPECT_EQ(array[2], 0);
  EXPECT_TRUE(ReportedOnce(u"IsIndexValid( index )"));
  EXPECT_FALSE(array.Remove(2));
  EXPECT_TRUE(ReportedOnce(u"IsIndexValid( index )"));
  // At is the quiet form: it returns null with no report.
  EXPECT_EQ(array.At(2), nullptr);
  EXPECT_TRUE(NothingReported());
  EXPECT_EQ(array.Number(), 2u);
  EXPECT_EQ(array[1], 8);

  Array<int> empty;
  // Last on an empty array reports and gives a zero value.
  EXPECT_EQ(empty.Last(), 0);
  EXPECT_TRUE(ReportedOnce(u"IsIndexValid( index )"));
}

TEST_F(ContainerTest, ArrayOfOwningElements) {
  Array<WString> names;
  names.Add(u"alpha");
  names.Add(WString(u"gamma"));
  // Inserting at 1 shifts gamma to index 2.
  names.Insert(1, u"beta");
  // The copy is deep: removing from names leaves copy unchanged.
  Array<WString> copy(names);
  names.Remove(0);
  EXPECT_EQ(copy.Number(), 3u);
  EXPECT_EQ(copy[0], u"alpha");
  EXPECT_EQ(copy[1], u"beta");
  EXPECT_EQ(names[0], u"beta");
  EXPECT_EQ(names.IndexOf(WString(u"gamma")), 1u);

  Array<WString> moved(std::move(copy));
  // The moved-from array is left empty.
  EXPECT_EQ(copy.Number(), 0u);
  EXPECT_EQ(moved.Number(), 3u);
  std::u16string joined;
  for (const WString& name : moved) joined += name.CStr();
  EXPECT_EQ(joined, u"alphabetagamma");

  // Move-only elements are allowed; Remove shifts the rest by moving them.
  Array<std::unique_ptr<int>> owners;
  for (int i = 0; i < 20; i++) owners.Add(std::make_unique<int>(i));
  owners.Remove(0);
  EXPECT_EQ(*owners[0], 1);
  EXPECT_EQ(*owners.Last(), 19);
}

TEST_F(ContainerTest, ArrayAddOfItsOwnElementWhileGrowing) {
  {
    Array<Tracked, ByKey> array;
    // Exactly 16 elements fill the capacity, so the next Add must grow while its argument lives in
    // the old storage.
    for (int i = 0; i < 16; i++) array.Add(Tracked(i));
    ASSERT_EQ(array.Capacity(), 16u);
    array.Add(array[3]); // copy of an element while the storage moves
    array.Insert(0, array.Last()); // and a positional one
    EXPECT_EQ(array.Number(), 18u);
    EXPECT_EQ(array[0].value, 3);
    EXPECT_EQ(array[17].value, 3);
    Array<Tracked, ByKey> other;
    // Copy assignment, then move assignment over the copied contents: neither may leak or
    // double-destroy, which the live count checks.
    other = array;
    other = std::move(array);
    EXPECT_EQ(other.Number(), 18u);
  }
  EXPECT_EQ(Tracked::live, 0);
}

// ------------------------------------------------------------------ Link

struct Job : LinkNode<Job> {
  explicit Job(int i) : id(i) {}
  int id;
};

// Collects the ids from head to tail.
std::vector<int> Ids(const Link<Job>& link) {
  std::vector<int> ids;
  for (const Job& job : link) ids.push_back(job.id);
  return ids;
}

TEST_F(ContainerTest, LinkInsertsRemovesAndIteratesInOrder) {
  Job a(1), b(2), c(3), d(4), e(5);
  Link<Job> link;
  link.InsertTail(&b);
  link.InsertHead(&a);
  link.InsertTail(&d);
  link.InsertAfter(&b, &c);
  // The list grows b; a b; a b d; a b c d; and finally a b c d e.
  link.InsertBefore(nullptr, &e); // before nothing: at the tail
  EXPECT_EQ(Ids(link), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(link.Number(), 5u);

  link.Remove(&c); // middle
  link.Remove(&a); // head
  link.Remove(&e); // tail
  EXPECT_EQ(Ids(link), (std::vector<int>{2, 4}));
  EXPECT_EQ(link.Head(), &b);
  EXPECT_EQ(link.Tail(), &d);
  EXPECT_EQ(b.NextNode(), &d);
  EXPECT_EQ(d.PrevNode(), &b);
  // Removing a node clears its links.
  EXPECT_EQ(c.NextNode(), nullptr);

  link.Remove(&a); // not on the list any more: ignored
  EXPECT_EQ(link.Number(), 2u);
  link.Remove(nullptr);
  EXPECT_TRUE(ReportedOnce(u"node != _null"));
  EXPECT_EQ(link.Number(), 2u);

  link.Clear();
  EXPECT_TRUE(link.IsEmpty());
  // Clear unlinks every node, so its nodes can be inserted again.
  EXPECT_EQ(b.NextNode(), nullptr);
  link.InsertHead(&d);
  EXPECT_EQ(Ids(link), (std::vector<int>{4}));
}

// ------------------------------------------------------------------ Hash

TEST_F(ContainerTest, HashIteratesInInsertionOrderAndMakesBucketsOnFirstInsert) {
  Hash<_dword, int> hash;
  // The default divisor is 397. Buckets are made only by the first Insert, so a Find on an empty
  // hash allocates nothing.
  EXPECT_EQ(hash.Divisor(), 397u);
  EXPECT_FALSE(hash.HasBuckets());
  EXPECT_EQ(hash.Find(5), nullptr);
  EXPECT_FALSE(hash.HasBuckets());

  // 1194, 797, 400 and 3 share bucket 3 (modulo 397) and arrive in descending order.
  const _dword keys[] = {1194, 50, 797, 400, 3, 7};
  // Insert returns a pointer to the stored value, or null when it is refused.
  for (int i = 0; i < 6; i++) ASSERT_NE(hash.Insert(keys[i], i), nullptr);
  EXPECT_TRUE(hash.HasBuckets());
  EXPECT_EQ(hash.Number(), 6u);
  for (int i = 0; i < 6; i++) EXPECT_EQ(*hash.Find(keys[i]), i) << keys[i];
  EXPECT_EQ(hash.Find(1591), nullptr);

  std::vector<_dword> order;
  for (auto& entry : hash) order.push_back(entry.key);
  // Iteration follows insertion order, not bucket order.
  EXPECT_EQ(order, (std::vector<_dword>(std::begin(keys), std::end(keys))));

  EXPECT_TRUE(hash.Remove(797));
  EXPECT_FALSE(hash.Remove(797));
  // Removing one entry from the shared bucket leaves the others findable.
  EXPECT_EQ(*hash.Find(400), 3);
  EXPECT_EQ(*hash.Find(1194), 0);
  order.clear();
  for (const auto& entry : std::as_const(hash)) order.push_back(entry.key);
  EXPECT_EQ(order, (std::vector<_dword>{1194, 50, 400, 3, 7}));
}

TEST_F(ContainerTest, HashEqualKeysFindTheFirstInserted) {
  // With divisor 7, the keys 3 and 10 fall in the same bucket.
  Hash<_dword, std::string> hash(7);
  hash.Insert(3, "first");
  hash.Insert(10, "other");
  hash.Insert(3, "second");
  EXPECT_EQ(*hash.Find(3), "first");
  hash.Remove(3);
  // Remove takes out only the first entry with that key, which uncovers the later one.
  EXPECT_EQ(*hash.Find(3), "second");
  *hash.FindOrInsert(4) = "made";
  // A key that is already present is found, not inserted again.
  EXPECT_EQ(*hash.FindOrInsert(4), "made");
  EXPECT_EQ(hash.Number(), 3u);

  // Remove on an iterator returns the iterator that follows, which keeps this loop valid.
  for (auto it = hash.begin(); it != hash.end();) it = it->key == 10 ? hash.Remove(it) : ++it;
  EXPECT_FALSE(hash.Contains(10));
  EXPECT_EQ(hash.Number(), 2u);
}

TEST_F(ContainerTest, HashTextKeysCopyAndMove) {
  Hash<WString, WString> names;
  names.Insert(u"zeta", u"last letter");
  names.Insert(u"alpha", u"first letter");
  Hash<WString, WString> copy(names);
  names.Clear();
  EXPECT_EQ(names.Find(u"alpha"), nullptr);
  ASSERT_NE(copy.Find(u"alpha"), nullptr);
  EXPECT_EQ(*copy.Find(u"alpha"), u"first letter");
  // First and Last follow insertion order: zeta was inserted before alpha.
  EXPECT_EQ(copy.First()->key, u"zeta");
  Hash<WString, WString> moved(std::move(copy));
  EXPECT_EQ(copy.Number(), 0u);
  EXPECT_EQ(moved.Last()->key, u"alpha");
  names = moved;
  EXPECT_EQ(names.Number(), 2u);
}

TEST_F(ContainerTest, HashWithDivisorZeroIsReportedAndRefused) {
  Hash<int, int> hash(0);
  // With divisor 0 no buckets can be made, so Insert reports and returns null.
  EXPECT_EQ(hash.Insert(1, 1), nullptr);
  EXPECT_TRUE(ReportedOnce(u"divisor > 0"));
  EXPECT_EQ(hash.Number(), 0u);
  EXPECT_TRUE(hash.SetDivisor(5));
  EXPECT_NE(hash.Insert(1, 1), nullptr);
  // The divisor can change only while no buckets exist.
  EXPECT_FALSE(hash.SetDivisor(3)); // buckets exist
}

// ------------------------------------------------------------------ Queue

TEST_F(ContainerTest, QueueGrowsByItsCapacityAndKeepsOrder) {
  // Trace: values 0 to 9 are pushed and 6 are popped, so the front is at slot 6. Filling to 16
  // wraps the ring, and the 17th push grows the capacity to 32 with the items re-packed in order.
  Queue<int> queue;
  int next = 0, expect = 0;
  // Wrap the ring first, so the grow has to re-pack from the front.
  for (int i = 0; i < 10; i++) queue.Push(next++);
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(queue.Front(), expect++);
    queue.Pop();
  }
  while (queue.Number() < 16) queue.Push(next++);
  EXPECT_EQ(queue.Capacity(), 16u);
  queue.Push(next++);
  EXPECT_EQ(queue.Capacity(), 32u);
  EXPECT_EQ(queue.Number(), 17u);
  // At counts from the front, not from the start of the storage.
  for (_dword i = 0; i < queue.Number(); i++) EXPECT_EQ(*queue.At(i), expect + int(i));
  while (!queue.IsEmpty()) {
    int value = -1;
    EXPECT_TRUE(queue.Pop(value));
    EXPECT_EQ(value, expect++);
  }
  EXPECT_EQ(expect, next);
  EXPECT_TRUE(NothingReported());
}

TEST_F(ContainerTest, QueueEmptyFrontIsReportedAndRefused) {
  Queue<WString> queue;
  // Front on an empty queue gives an empty value and reports.
  EXPECT_TRUE(queue.Front().IsEmpty());
  EXPECT_TRUE(ReportedOnce(u"IsIndexValid( mFront )"));
  EXPECT_FALSE(queue.Pop());
  EXPECT_TRUE(ReportedOnce(u"IsIndexValid( mFront )"));

  queue.Push(u"one");
  queue.Push(queue.Front()); // an item of itself
  // The copy holds both items.
  Queue<WString> copy(queue);
  queue.Pop();
  queue.Pop();
  EXPECT_FALSE(queue.Pop());
  EXPECT_TRUE(ReportedOnce(u"IsIndexValid( mFront )"));
  EXPECT_EQ(copy.Number(), 2u);
  EXPECT_EQ(*copy.At(1), u"one");
}

// ------------------------------------------------------------------ Stack

TEST_F(ContainerTest, StackGrowsLikeArrayAndPopsLastFirst) {
  Stack<WString> stack;
  EXPECT_EQ(stack.Capacity(), 0u);
  // 17 pushes grow the capacity to 16 and then 32, as Array does; the last push (i = 16) is
  // "even".
  for (int i = 0; i < 17; i++) stack.Push(WString(i % 2 ? u"odd" : u"even"));
  EXPECT_EQ(stack.Capacity(), 32u);
  EXPECT_EQ(stack.Top(), u"even");
  stack.Pop();
  EXPECT_EQ(stack.Top(), u"odd");
  WString top;
  EXPECT_TRUE(stack.Pop(top));
  EXPECT_EQ(top, u"odd");
  // 17 pushes less 2 pops leave 15.
  EXPECT_EQ(stack.Length(), 15u);
  EXPECT_TRUE(NothingReported());
}

TEST_F(ContainerTest, StackEmptyIsReportedAndRefused) {
  Stack<int> stack;
  // Top on an empty stack gives a zero value and reports.
  EXPECT_EQ(stack.Top(), 0);
  EXPECT_TRUE(ReportedOnce(u"mLength > 0"));
  EXPECT_FALSE(stack.Pop());
  EXPECT_TRUE(ReportedOnce(u"mLength > 0"));
  stack.Push(4);
  EXPECT_TRUE(stack.Pop());
  EXPECT_TRUE(stack.IsEmpty());
}

// ------------------------------------------------------------------ Singleton

struct Registry : Singleton<Registry> {
  // The instance outlives this test, so the count of 2 holds only while no other test touches
  // Registry.
  int hits = 0;
};

TEST_F(ContainerTest, SingletonGivesOneInstance) {
  Registry::GetInstance().hits++;
  Registry::GetInstance().hits++;
  EXPECT_EQ(&Registry::GetInstance(), &Registry::GetInstance());
  EXPECT_EQ(Registry::GetInstance().hits, 2);
}

} // namespace
