#include "Script/ScriptObject.h"

namespace Zolva {

IScriptManager* gScriptManagerInstance = _null;

void SetScriptManager(IScriptManager* manager) { gScriptManagerInstance = manager; }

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
