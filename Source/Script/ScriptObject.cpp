/*
 * Holds the process-wide script manager pointer and ties each ScriptObject's life to a binding in
 * that manager: bound when made, unbound when destroyed.
 */
#include "Script/ScriptObject.h"

namespace Zolva {

IScriptManager* gScriptManagerInstance = nullptr;

void SetScriptManager(IScriptManager* manager) { gScriptManagerInstance = manager; }

ScriptObject::ScriptObject(const char* className) {
  if (IScriptManager* manager = GetScriptManager()) manager->BindObject(className, this, false);
}

ScriptObject::~ScriptObject() {
  // A set handle shows the manager bound this object; unbound objects skip the call.
  if (bindingHandle != nullptr) {
    if (IScriptManager* manager = GetScriptManager()) manager->UnbindObject(this);
  }
}

} // namespace Zolva
