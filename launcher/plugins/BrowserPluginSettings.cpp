/*
 * Supplies the fixed plug-in identities as a BrowserPluginSettings value, with the ids stored
 * without braces; BrowserPlugins adds the braces when it builds registry keys.
 */
#include "launcher/plugins/BrowserPluginSettings.h"

namespace Zolva {

BrowserPluginSettings DefaultBrowserPluginSettings() {
  BrowserPluginSettings settings;
  settings.activeXClassIds = {u"6E1C2B7A-3D54-4F1E-9A8B-2C7D5E4F3A10", u"6E1C2B7A-3D54-4F1E-9A8B-2C7D5E4F3A11"};
  settings.activeXTypeLibId = u"6E1C2B7A-3D54-4F1E-9A8B-2C7D5E4F3A00";
  settings.npapiPluginId = u"zolva.example";
  settings.pluginVendor = u"Zolva";
  return settings;
}

} // namespace Zolva
