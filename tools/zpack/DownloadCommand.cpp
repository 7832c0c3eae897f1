// zpack download: the patcher. Mounts the destination (a folder or a hashed pack), loads the
// manifest as the current one, and lets the chunked downloader fetch the chosen resources from
// the pack on the server over N connections, verifying each against the manifest's digest.
#include "NetCommands.h"
#include "ToolSupport.h"

#include "Common/MemoryBlock.h"
#include "Platform/FileSystem.h"
#include "Storage/ResourceDownloader.h"
#include "Storage/ResourceManager.h"
#include "Storage/ResourceManifest.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace ZPack {

using namespace Zolva;

bool IsWebUrlText(const std::string& url);

namespace {

int Refuse(const std::string& subject, const std::string& problem) {
  ClearEngineMessage();
  std::string line = LastEngineLine();
  std::fprintf(stderr, "zpack download: %s: %s%s\n", subject.c_str(), problem.c_str(),
               line.empty() ? "" : (" (" + line + ")").c_str());
  return kExitFailure;
}

// Owns what one run makes and releases it in the right order on every path.
struct DownloadSession {
  IResourceManager* manager = nullptr;
  ResourceManifest* manifest = nullptr;
  ResourceDownloader* downloader = nullptr;
  IDownloadTask* task = nullptr;
  ~DownloadSession() {
    if (downloader != nullptr) {
      if (task != nullptr) downloader->DeleteTask(task);
      downloader->Release();
    }
    if (manifest != nullptr) manifest->Release();
    if (manager != nullptr) {
      manager->CloseAllArchives();
      manager->Release();
    }
  }
};

} // namespace

int RunDownload(const Arguments& arguments) {
  const Command& command = DownloadCommand();
  ValueOptions options = TakeValues(
      arguments, {"--manifest", "--pack", "--into", "--into-pack", "--group", "--connections", "--password"});
  if (!options.problem.empty()) return UsageError(command, options.problem.c_str());
  ParsedArguments parsed = ParseArguments(options.rest, {"--needed", "--all"});
  if (!parsed.unknownFlag.empty()) return UsageError(command, ("unknown option " + parsed.unknownFlag).c_str());
  if (!parsed.positionals.empty()) return UsageError(command, ("unexpected argument " + parsed.positionals[0]).c_str());
  std::string manifestPath = options.Last("--manifest");
  std::string packUrl = options.Last("--pack");
  if (manifestPath.empty() || packUrl.empty()) return UsageError(command, "needs --manifest and --pack");
  if (!IsWebUrlText(packUrl)) return UsageError(command, "--pack must be an http:// or https:// URL");
  if (options.Has("--into") && options.Has("--into-pack")) return UsageError(command, "--into and --into-pack exclude each other");
  int selections = int(options.Has("--group")) + int(parsed.Has("--needed")) + int(parsed.Has("--all"));
  if (selections > 1) return UsageError(command, "choose one of --group, --needed and --all");
  long connections = 2;
  if (options.Has("--connections")) {
    std::string text = options.Last("--connections");
    char* end = nullptr;
    connections = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 0 || connections < 1 || connections > 16)
      return UsageError(command, "--connections takes 1 to 16");
  }

  QuietEngineOutput();
  InstallInterruptFlag();
  DownloadSession session;
  session.manager = CreateResourceManager();
  if (options.Has("--password")) session.manager->SetPassword(Wide(options.Last("--password")));

  session.manifest = new ResourceManifest();
  MemoryBlock block;
  if (!ReadFileToBlock(block, Wide(manifestPath)) || !session.manifest->Load(block))
    return Refuse(manifestPath, "cannot read the manifest");

  if (options.Has("--into-pack")) {
    std::string path = options.Last("--into-pack");
    IDataArchive* archive = nullptr;
    if (FileExists(Wide(path))) {
      archive = session.manager->OpenHashArchive(u"", Wide(path), true, 0, 0);
      if (archive != nullptr && archive->IsReadOnly()) return Refuse(path, "the pack cannot be written");
    } else {
      _dword slots = 64;
      while (slots < 65536 && slots < session.manifest->GetEntryCount() * 2) slots *= 2;
      archive = session.manager->CreateHashArchive(u"", Wide(path), slots);
    }
    if (archive == nullptr) return Refuse(path, "cannot open the pack");
  } else {
    std::string folder = options.Has("--into") ? options.Last("--into") : std::string(".");
    if (session.manager->CreateDiskArchive(u"", Wide(folder)) == nullptr) return Refuse(folder, "cannot use the folder");
  }

  // The pack's resources are addressed by offset: a root without "?offset" starts at 0.
  std::string root = packUrl.find('?') == std::string::npos ? packUrl + "?0" : packUrl;
  session.downloader = new ResourceDownloader();
  for (long i = 0; i < connections; ++i) session.downloader->CreateWebDownloader(Wide(root));
  session.downloader->CreateWebDownloader(u"");   // resources named by absolute URL
  session.downloader->CreateFullTask();
  session.task = session.downloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
  if (options.Has("--group"))
    session.task->AddGroup(Wide(options.Last("--group")));
  else if (parsed.Has("--needed"))
    session.task->AddNeeded();
  else
    session.task->AddAll();
  DownloadTask* task = static_cast<DownloadTask*>(session.task);
  std::size_t alreadyPresent = 0;
  for (DownloadRes* res : task->Resources()) alreadyPresent += res->IsComplete() && res->mLength == 0 && res->mInfo.IsZero() ? 1 : 0;

  auto start = std::chrono::steady_clock::now();
  session.task->Resume();
  StatusLine status;
  bool interrupted = false;
  while (session.task->GetProgress() != 1.0f) {
    if (Interrupted()) {
      interrupted = true;
      break;
    }
    char line[160];
    std::snprintf(line, sizeof line, "%u/%u resources  %s / %s  %s/s", session.task->GetFinishedCount(),
                  session.task->GetResourceCount(), ByteText(session.task->GetFinishedBytes()).c_str(),
                  ByteText(session.task->GetTotalBytes()).c_str(),
                  ByteText(session.downloader->GetSpeed(3) * 1024.0).c_str());
    status.Show(line);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Stop every transfer before the records are checked and freed.
  session.downloader->DeleteAllDownloaders();
  status.Finish();
  if (interrupted) return Refuse(packUrl, "interrupted");

  std::size_t missing = 0;
  for (DownloadRes* res : task->Resources())
    if (!session.manager->Exists(res->mName)) {
      if (missing++ < 10) std::fprintf(stderr, "zpack download: %s: not stored\n", res->mName.ToUtf8().c_str());
    }
  _dword fetched = session.downloader->GetTotalBytes();
  std::printf("%zu of %u resources verified and stored (%zu already present), %s fetched in %.2f s",
              std::size_t(session.task->GetResourceCount()) - missing, session.task->GetResourceCount(), alreadyPresent,
              ByteText(fetched).c_str(), seconds);
  if (BadChecksumLines() > 0) std::printf(", %d refetched after a bad checksum", BadChecksumLines());
  std::printf("\n");
  if (missing > 0) return Refuse(packUrl, std::to_string(missing) + " resources could not be stored");
  return kExitOk;
}

} // namespace ZPack
