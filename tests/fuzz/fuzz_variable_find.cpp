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
  Variable root(WString(), cVarMap);
  root.FindOrCreate(u"title", cVarString)->SetString(u"tree");
  Variable* list = root.AddChild(WString(u"list"), cVarArray | cVarMap);
  list->GetTemplate()->AddChild(WString(u"name"), cVarString);
  list->GetTemplate()->AddChild(WString(u"score"), cVarInt32);
  list->SetArrayLength(2);
  root.FindOrCreate(u"nested.deep.flag", cVarBool)->SetBool(true);
  root.AddChild(WString(u"numbers"), cVarArray | cVarDouble)->SetArrayLength(2);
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
  if (looked != nullptr)
    (void)looked->AsInt64();
  const _dword types[] = {cVarInt32, cVarMap, cVarArray | cVarMap, cVarString};
  Variable* made = work.FindOrCreate(path, types[size % 4]);
  if (made != nullptr)
    made->SetName(path);
  (void)work.Find(path).AsUInt64();

  Variable copy(work);
  work.Clear();
  copy.CopyFrom(copy.Find(path));
  return 0;
}
