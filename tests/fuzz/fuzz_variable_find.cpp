// fuzz-reaches: Variable::Find( Variable::Lookup( Variable::FindOrCreate(
// Path lookups on a small fixed tree with outside text as the path: Find, Lookup and
// FindOrCreate must never crash, and a created tree must copy and clear cleanly.
#include "Common/Variable.h"
#include "Common/WString.h"

#include <cstddef>
#include <cstdint>

using namespace Zolva;

namespace {

// root { title, list: array of maps (template { name, score }) with 2 elements,
//        nested { deep { flag } }, numbers: array of doubles with 2 elements }
Variable MakeTree() {
  Variable root(WString(), kVarMap);
  root.FindOrCreate(u"title", kVarString)->SetString(u"tree");
  Variable* list = root.AddChild(WString(u"list"), kVarArray | kVarMap);
  list->GetTemplate()->AddChild(WString(u"name"), kVarString);
  list->GetTemplate()->AddChild(WString(u"score"), kVarInt32);
  list->SetArrayLength(2);
  root.FindOrCreate(u"nested.deep.flag", kVarBool)->SetBool(true);
  root.AddChild(WString(u"numbers"), kVarArray | kVarDouble)->SetArrayLength(2);
  return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Variable tree = MakeTree();
  WString path = WString::FromUtf8(reinterpret_cast<const char*>(data), int(size));

  const Variable& found = tree.Find(path);
  (void)found.AsDouble();
  (void)found.GetChildCount();

  Variable work(tree);
  Variable* looked = work.Lookup(path);
  if (looked != nullptr) (void)looked->AsInt64();
  const _dword types[] = {kVarInt32, kVarMap, kVarArray | kVarMap, kVarString};
  Variable* made = work.FindOrCreate(path, types[size % 4]);
  if (made != nullptr) made->SetName(path);
  (void)work.Find(path).AsUInt64();

  Variable copy(work);
  work.Clear();
  copy.CopyFrom(copy.Find(path));
  return 0;
}
