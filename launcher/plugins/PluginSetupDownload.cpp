#include "launcher/plugins/PluginSetupDownload.h"

#include "Common/Compression.h"
#include "Common/Output.h"
#include "Platform/FileSystem.h"
#include "Storage/HttpFetch.h"

namespace Zolva {

PluginSetupDownload::~PluginSetupDownload() { Stop(); }

void PluginSetupDownload::Stop() {
  if (mTransfer == nullptr) return;
  mTransfer->Stop();
  delete mTransfer;
  mTransfer = nullptr;
  mProgress = 0.0f;
}

void PluginSetupDownload::startPluginDownload(const WString& url, const WString& target) {
  if (url.IsEmpty()) return;
  if (!target.IsEmpty() && FileExists(target.CStr())) {
    OutputTrace(u"[MC] Plugin file exists %ls", target.CStr());
    return;
  }
  mTarget = target;
  Stop();
  mBlock.Reset();
  OutputTrace(u"[MC] Start download plugin from %ls", url.CStr());
  mTransfer = fetchUrl(url.CStr(), &mBlock, kWebAsync, 0, -1, nullptr, nullptr, &mProgress);
}

bool PluginSetupDownload::Step() {
  if (mTransfer == nullptr || readWebProgress(&mProgress) < 1.0f) return false;
  // The worker hands the bytes over only once it is stopped.
  Stop();
  if (mTarget.IsEmpty()) return true;
  // A compressed reply that does not expand is not written as if it were the program.
  const bool expanded = !IsCompressed(mBlock.Data(), mBlock.Size()) || ExpandBlock(mBlock);
  const bool saved = expanded && WriteBlockToFile(mBlock.Data(), mBlock.Size(), mTarget.CStr());
  OutputTrace(u"[MC] Save file to %ls, %d", mTarget.CStr(), saved ? 1 : 0);
  mTarget = WString();
  mBlock.Reset();
  return true;
}

} // namespace Zolva
