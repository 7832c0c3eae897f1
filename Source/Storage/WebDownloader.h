#pragma once
// WebDownloader: a downloader over HTTP. Its root is a base URL (whole-file requests fetch
// root/name) or, with "?offset" appended, one large pack file whose byte ranges are fetched.
// It keeps one reusable handle for all its requests (keep-alive, redirect memory).
#include "Storage/Downloader.h"
#include "Storage/HttpFetch.h"

namespace Zolva {

class WebDownloader : public Downloader {
public:
  // handle: a handle to use (it becomes the downloader's and is released with it), or null.
  WebDownloader(Lock* lock, const char16_t* root, int id, WebHandle* handle);
  ~WebDownloader() override;

  bool Download(DownloadRequest& request) override;
  bool ServesNames() const override { return mBaseOffset == -1; }
  _int64 GetBaseOffset() const { return mBaseOffset; }
  WebHandle* GetHandle() const { return mHandle; }

private:
  static void RangeData(const void* data, _dword length, _dword offset, void* context1, void* context2);

  _int64 mBaseOffset = -1;
  WebHandle* mHandle = nullptr;
};

// The root rule: "?number" taken off as the base offset, then backslash, slash and '?'
// trimmed from both ends.
WString WebDownloaderRoot(const char16_t* root, _int64* baseOffset);

} // namespace Zolva
