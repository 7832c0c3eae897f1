#pragma once
// ScriptObject: base of every native object a script can hold. The object binds itself to the
// process's script manager when it is made and unbinds when it goes away, so a script never
// sees a table for an object that no longer exists.
#include "Script/IScriptManager.h"

namespace Zolva {

// The process's script manager (the manager registers itself when made, clears it when gone).
// Read inline: every native function a script calls starts by asking for it.
extern IScriptManager* gScriptManagerInstance;
inline IScriptManager* GetScriptManager() { return gScriptManagerInstance; }
void SetScriptManager(IScriptManager* manager);

class ScriptObject {
public:
  // Binds to the current manager under className (no private storage); no manager: unbound.
  explicit ScriptObject(const char* className);
  ScriptObject(const ScriptObject&) = delete;
  ScriptObject& operator=(const ScriptObject&) = delete;
  virtual ~ScriptObject();

  // Owned by the script manager: null until BindObject, cleared by UnbindObject.
  void* bindingHandle = nullptr;

protected:
  // For derived classes that bind themselves (for example with private storage).
  ScriptObject() noexcept = default;
};

} // namespace Zolva
