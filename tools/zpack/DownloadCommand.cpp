// zpack download: the patcher. Mounts the destination (a folder or a hashed pack), loads the
// manifest as the current one, and lets the chunked downloader fetch the chosen resources from
// the pack on the server over N connections, verifying each against the manifest's digest.
#include "NetCommands.h"
#include "ToolSupport.h"

#include "Common/Digest.h"
#include "Common/MemoryBlock.h"
#include "Storage/IDataStream.h"
#include "Storage/ResourceNames.h"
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

// Every failure after argument checking ends here. The engine's last line, when there is one, is
// added in parentheses, and the whole text passes through RedactUrl before it reaches stderr.
int Refuse(const std::string& subject, const std::string& problem) {
  ClearEngineMessage();
  std::string line = LastEngineLine();
  std::string text = "zpack download: " + subject + ": " + problem + (line.empty() ? "" : " (" + line + ")");
  std::fprintf(stderr, "%s\n", RedactUrl(text).c_str());
  return kExitFailure;
}

// The group rule of the download task: a ":" list; "needed" entries belong to every group.
bool InSelection(const char16_t* group, const char16_t* wanted) {
  // A null wanted (--all) selects every entry. Example: group "base: needed" with wanted "extra"
  // splits into "base" and "needed" after trimming; "needed" matches, so the entry is in.
  if (wanted == nullptr) return true;
  std::u16string groups(group != nullptr ? group : u"");
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = groups.find(u':', start);
    // Each part runs from start to the next colon, or to the end of the text for the last part.
    WString part(groups.substr(start, colon == std::u16string::npos ? std::u16string::npos : colon - start).c_str());
    part.Trim(u" \t");
    if (part.Equals(u"needed", false) || part.Equals(wanted, false)) return true;
    if (colon == std::u16string::npos) return false;
    start = colon + 1;
  }
}

// Resources already in the destination are checked before the downloader counts them as
// present: a copy that matches neither the manifest's digest nor the digest it was stored with
// is removed, so that it is fetched again.
struct PresentCheck {
  IResourceManager* manager;
  const char16_t* wanted;
  bool packRecordsDigests; // a pack keeps the digest it was written with; a folder computes one
  std::size_t damaged = 0;
  std::size_t unchecked = 0;

  // The Enumerate callback, called once per manifest entry; every path returns true, so the
  // enumeration always runs to the end. length is the size the manifest gives the entry.
  static bool Visit(const char16_t* name, int length, int, const ResourceInfo& info, const char16_t* group, void* user1,
                    void*) {
    PresentCheck& self = *static_cast<PresentCheck*>(user1);
    // Entries outside the selection, and entries with a zero digest that gives nothing to compare
    // against, are left alone.
    if (!InSelection(group, self.wanted) || info.IsZero()) return true;
    WString normalized = NormalizeResourceName(name);
    // Only names that normalize, stay inside the destination and are already present are checked;
    // everything else is left to the downloader.
    if (normalized.IsEmpty() || NameClimbsOut(normalized) || !self.manager->Exists(normalized)) return true;
    _dword size = 0;
    ResourceInfo stored;
    // Only a pack is asked for the digest it stored. For a folder, stored stays zero, so only the
    // manifest's digest can vouch for a copy.
    if (self.packRecordsDigests) self.manager->GetInfo(normalized, size, stored);
    MemoryBlock block;
    bool good = false;
    if (self.manager->Load(normalized, block, false)) {
      const Digest digest = DigestBuffer(block.Data(), block.Size());
      good = digest == info || (!stored.IsZero() && digest == stored);
      // A folder copy whose size differs from the manifest's length is counted as unchecked and
      // kept. A copy that cannot be loaded stays not good and is deleted.
      if (!good && stored.IsZero() && block.Size() != _dword(length)) {
        ++self.unchecked; // stored expanded in a folder: nothing to compare it with
        return true;
      }
    }
    if (!good) {
      std::fprintf(stderr, "zpack download: %s: the copy present is damaged; fetching it again\n",
                   WString(name).ToUtf8().c_str());
      // Once deleted, the copy is absent, so the downloader fetches it like any missing resource.
      self.manager->Delete(normalized);
      ++self.damaged;
    }
    return true;
  }
};

// Owns what one run makes and releases it in the right order on every path.
struct DownloadSession {
  IResourceManager* manager = nullptr;
  ResourceManifest* manifest = nullptr;
  ResourceDownloader* downloader = nullptr;
  IDownloadTask* task = nullptr;
  // The task is deleted through its downloader before that downloader is released. The manifest
  // goes next, and the manager last, after its archives are closed. Every early return in
  // RunDownload relies on this order.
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
  std::vector<std::string> names = {"--manifest", "--pack",        "--into",     "--into-pack",
                                    "--group",    "--connections", "--password", "--pack-password"};
  names.insert(names.end(), kGiveUpOptions.begin(), kGiveUpOptions.end());
  // Value options are taken out first, so ParseArguments sees only the flags and the positionals;
  // any positional at all is refused.
  ValueOptions options = TakeValues(arguments, names);
  if (!options.problem.empty()) return UsageError(command, options.problem.c_str());
  GiveUpRules rules;
  if (!ReadGiveUpRules(options, rules, options.problem)) return UsageError(command, options.problem.c_str());
  ParsedArguments parsed = ParseArguments(options.rest, {"--needed", "--all"});
  if (!parsed.unknownFlag.empty()) return UsageError(command, ("unknown option " + parsed.unknownFlag).c_str());
  if (!parsed.positionals.empty()) return UsageError(command, ("unexpected argument " + parsed.positionals[0]).c_str());
  std::string manifestPath = options.Last("--manifest");
  std::string packUrl = options.Last("--pack");
  if (manifestPath.empty() || packUrl.empty()) return UsageError(command, "needs --manifest and --pack");
  if (!IsWebUrlText(packUrl)) return UsageError(command, "--pack must be an http:// or https:// URL");
  if (options.Has("--into") && options.Has("--into-pack"))
    return UsageError(command, "--into and --into-pack exclude each other");
  // At most one selection may be given. With none, the task takes every resource (AddAll), and the
  // present check gets a null group.
  int selections = int(options.Has("--group")) + int(parsed.Has("--needed")) + int(parsed.Has("--all"));
  if (selections > 1) return UsageError(command, "choose one of --group, --needed and --all");
  // The default is two connections. --connections must be a whole decimal number from 1 to 16, so
  // "4x", "" or "0" is a usage error.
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
  std::string problem;
  // The manifest is loaded before the destination is opened, because the slot count of a new pack
  // depends on its entry count.
  if (!ReadWholeInput(manifestPath, block, problem) || !session.manifest->Load(block))
    return Refuse(manifestPath, "cannot read the manifest");

  if (options.Has("--into-pack")) {
    std::string path = options.Last("--into-pack");
    IDataArchive* archive = nullptr;
    if (FileExists(Wide(path))) {
      archive = session.manager->OpenHashArchive(u"", Wide(path), true, 0, 0);
      // An existing pack that opens read-only is refused before any download starts.
      if (archive != nullptr && archive->IsReadOnly()) return Refuse(path, "the pack cannot be written");
    } else {
      // A new pack gets the smallest power of two from 64 up to 65536 that is at least twice the
      // entry count. Example: 300 entries take 64, 128, 256, 512 and stop at 1024.
      _dword slots = 64;
      while (slots < 65536 && slots < session.manifest->GetEntryCount() * 2) slots *= 2;
      archive = session.manager->CreateHashArchive(u"", Wide(path), slots);
    }
    if (archive == nullptr) return Refuse(path, "cannot open the pack");
  } else {
    // Without --into or --into-pack, the current folder is the destination.
    std::string folder = options.Has("--into") ? options.Last("--into") : std::string(".");
    if (session.manager->CreateDiskArchive(u"", Wide(folder)) == nullptr)
      return Refuse(folder, "cannot use the folder");
  }

  const std::string wantedGroup = options.Last("--group");
  const WString wanted = Wide(wantedGroup);
  // The check uses the same selection as the task built below. wanted must outlive present, which
  // keeps only a pointer into it.
  PresentCheck present{session.manager,
                       options.Has("--group")   ? wanted.CStr()
                       : parsed.Has("--needed") ? u"needed"
                                                : nullptr,
                       options.Has("--into-pack")};
  // Damaged copies are deleted before the task is built, so the task counts them as missing and
  // fetches them.
  session.manifest->Enumerate(PresentCheck::Visit, &present, nullptr);

  // The pack's resources are addressed by offset: a root without "?offset" starts at 0.
  std::string root = packUrl.find('?') == std::string::npos ? packUrl + "?0" : packUrl;
  session.downloader = new ResourceDownloader();
  // The served pack's scrambling is its own; --password belongs to the pack written here.
  session.downloader->SetSourcePassword(Wide(options.Last("--pack-password")));
  // Each connection is a separate web downloader on the same pack root.
  for (long i = 0; i < connections; ++i) session.downloader->CreateWebDownloader(Wide(root));
  session.downloader->CreateWebDownloader(u""); // resources named by absolute URL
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
  // A resource that is complete before Resume, with no length and a zero digest, is counted as
  // already present.
  for (DownloadRes* res : task->Resources())
    alreadyPresent += res->IsComplete() && res->mLength == 0 && res->mInfo.IsZero() ? 1 : 0;

  auto start = std::chrono::steady_clock::now();
  session.task->Resume();
  StatusLine status;
  bool interrupted = false;
  std::string gaveUp;
  StallWatch stall(rules.stallSeconds);
  // Polls every 100 ms until progress is exactly 1.0. An interrupt, too many bad-checksum
  // refetches or a stall ends the wait early.
  while (session.task->GetProgress() != 1.0f) {
    if (Interrupted()) {
      interrupted = true;
      break;
    }
    // Giving up starts only once the refetch count goes past rules.retries; reaching it is still
    // allowed.
    if (BadChecksumLines() > rules.retries) {
      gaveUp = "gave up after " + std::to_string(BadChecksumLines()) +
               " re-fetches after a bad checksum (the served bytes do not match the manifest)";
      break;
    }
    // The stall watch is fed the running byte total, so a transfer that keeps moving is never cut
    // off however long it takes.
    if (stall.Stalled(double(session.downloader->GetTotalBytes()))) {
      gaveUp = "gave up: less than 1 KiB arrived in " + std::to_string(rules.stallSeconds) + " s";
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
  // The time measured starts at Resume, so the present check and the manifest load are not part of
  // it.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Stop every transfer before the records are checked and freed.
  session.downloader->DeleteAllDownloaders();
  status.Finish();
  if (interrupted) return Refuse(packUrl, "interrupted");
  if (!gaveUp.empty()) return Refuse(packUrl, gaveUp);

  std::size_t missing = 0;
  // Names refused for leaving the destination count as missing. Only the first ten missing names
  // are printed, but every one is counted.
  for (const WString& name : task->RefusedNames()) {
    if (missing++ < 10)
      std::fprintf(stderr, "zpack download: %s: refused: the name would leave the destination\n",
                   name.ToUtf8().c_str());
  }
  for (DownloadRes* res : task->Resources())
    if (!session.manager->Exists(res->mName)) {
      if (missing++ < 10) std::fprintf(stderr, "zpack download: %s: not stored\n", res->mName.ToUtf8().c_str());
    }
  _dword fetched = session.downloader->GetTotalBytes();
  // Refused names are not among the task's resources, so they are added to give the full number
  // listed.
  const std::size_t listed = std::size_t(session.task->GetResourceCount()) + task->RefusedNames().size();
  std::printf("%zu of %zu resources verified and stored (%zu already present", listed - missing, listed,
              alreadyPresent);
  if (present.unchecked > 0) std::printf(", %zu of them stored expanded and not checked", present.unchecked);
  if (present.damaged > 0) std::printf(", %zu damaged copies fetched again", present.damaged);
  std::printf("), %s fetched in %.2f s", ByteText(fetched).c_str(), seconds);
  if (BadChecksumLines() > 0) std::printf(", %d refetched after a bad checksum", BadChecksumLines());
  std::printf("\n");
  // The summary is printed first. Any missing resource then makes the exit status 1.
  if (missing > 0) return Refuse(packUrl, std::to_string(missing) + " resources could not be stored");
  return kExitOk;
}

} // namespace ZPack
