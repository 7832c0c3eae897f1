#include "Script/ScriptObject.h"

namespace Zolva {

namespace {
IScriptManager* gScriptManager = _null;
}

IScriptManager* GetScriptManager() { return gScriptManager; }
void SetScriptManager(IScriptManager* manager) { gScriptManager = manager; }

ScriptObject::ScriptObject(const char* className) {
  if (IScriptManager* manager = GetScriptManager())
    manager->BindObject(className, this, false);
}

ScriptObject::~ScriptObject() {
  if (bindingHandle != _null) {
    if (IScriptManager* manager = GetScriptManager())
      manager->UnbindObject(this);
  }
}

} // namespace Zolva
