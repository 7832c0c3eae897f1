// pack and manifest: the hashed pack and the resource manifest on files.
//   zpack pack create|add|extract|delete|merge|verify|list ...
//   zpack manifest to-text|to-bin|list ...
#include "Command.h"
#include "OutputFile.h"
#include "ToolSupport.h"

#include "Storage/HashArchive.h"
#include "Storage/ResourceManager.h"
#include "Storage/ResourceManifest.h"
#include "Storage/ResourceNames.h"
#include "Common/Compression.h"
#include "Common/Digest.h"
#include "Common/MemoryBlock.h"
#include "Platform/FileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
// Progress uses these to ask whether stderr is a terminal; the Windows C runtime spells both names
// with a leading underscore.
#define ZPACK_ISATTY _isatty
#define ZPACK_FILENO _fileno
#else
#include <unistd.h>
#define ZPACK_ISATTY isatty
#define ZPACK_FILENO fileno
#endif

namespace ZPack {

using namespace Zolva;

namespace {

// Declared ahead so that the command table below can name the run functions, which are defined
// further down.
int RunPack(const Arguments& arguments);
int RunManifest(const Arguments& arguments);

// PackCommand reads entry 0 and ManifestCommand entry 1, so the order of entries matters; the
// fourth field is the text that --help prints after the summary.
const Command kCommands[] = {
    {"pack", "SUBCOMMAND PACK ... [--password P]", "make, fill, inspect and merge hashed packs",
     "  create PACK [--slots N]          a new empty pack (64 to 65536 slots, default 1024)\n"
     "  add PACK NAME FILE [--compress|--lzma]\n"
     "                                   store FILE as NAME; a folder adds every file in it\n"
     "                                   as NAME\\<relative path>\n"
     "  extract PACK NAME OUT [--raw]    write one resource (expanded unless --raw)\n"
     "  delete PACK NAME                 remove one resource\n"
     "  merge SRC DST                    copy every resource of SRC into DST, expanded\n"
     "  verify PACK                      re-digest every resource that carries a digest\n"
     "  list PACK                        key, size and digest of every resource\n"
     "\n  --password P   the pack password (scrambles resource data) for every subcommand\n"
     "                 that reads or writes data.\n"
     "NAME may also be a key name: \"<\" followed by the 32 digits that list prints.\n"
     "extract and merge check every resource that carries a digest (a wrong or missing\n"
     "password fails there); verify and list report damaged slots and then exit with 1.\n",
     RunPack},
    {"manifest", "SUBCOMMAND IN [OUT]", "convert and list resource manifests",
     "  to-text IN OUT   write the text form (IN in either form, compressed or not)\n"
     "  to-bin IN OUT    write the binary form\n"
     "  list IN          name, length, offset, digest and group of every entry\n",
     RunManifest},
};

const Command& PackCommand() { return kCommands[0]; }

// A failure whose reason is not an engine message.
int Refuse(const std::string& subject, const std::string& problem) {
  // Clearing first keeps Fail from appending an earlier engine line that has nothing to do with
  // this problem.
  ClearEngineMessage();
  return Fail("pack", subject, problem);
}
const Command& ManifestCommand() { return kCommands[1]; }

// "\r<what> i/n" on a terminal, nothing otherwise.
class Progress {
public:
  // Whether to draw is decided once: when stderr goes to a file or a pipe, no carriage-return
  // lines end up in it.
  Progress(const char* what, size_t total)
      : mWhat(what), mTotal(total), mShown(ZPACK_ISATTY(ZPACK_FILENO(stderr)) != 0) {}
  // Ends the line the counter was redrawn on, but only if Step ever drew it, so a quiet run prints
  // no stray newline.
  ~Progress() {
    if (mShown && mStarted) std::fprintf(stderr, "\n");
  }
  void Step(size_t done) {
    // Draws only every 64th step and the last one: with a total of 130, the counter shows 64, 128
    // and 130.
    if (!mShown || (done % 64 != 0 && done != mTotal)) return;
    mStarted = true;
    std::fprintf(stderr, "\r%s %zu/%zu", mWhat, done, mTotal);
    std::fflush(stderr);
  }

private:
  const char* mWhat;
  size_t mTotal;
  bool mShown;
  bool mStarted = false;
};

// The manager of one command; it owns the opened packs and closes them when done.
class Session {
public:
  // The manager is created with the session and released in its destructor after every archive it
  // opened is closed, so each return path of a subcommand closes its packs.
  Session() : mManager(CreateResourceManager()) {}
  ~Session() {
    mManager->CloseAllArchives();
    mManager->Release();
  }
  void SetPassword(const std::string& password) {
    mPassword = password;
    mManager->SetPassword(Wide(password));
  }
  // Returns null when the pack cannot be opened, or when writing was asked for but the manager
  // opened it read-only; that archive is closed first, so the caller only has to report that it
  // cannot open for writing.
  IDataArchive* Open(const std::string& path, bool writable) {
    ClearEngineMessage();
    IDataArchive* archive = mManager->OpenHashArchive(u"", Wide(path), writable, 0, 0);
    if (archive != nullptr && writable && archive->IsReadOnly()) {
      mManager->CloseArchive(archive);
      return nullptr;
    }
    return archive;
  }
  IResourceManager* Manager() { return mManager; }

private:
  IResourceManager* mManager = nullptr;
  std::string mPassword;
};

// Enumerate callback: user is the vector that Names passes in, and each name is appended to it.
bool CollectName(const char16_t* name, void* user, void*) {
  static_cast<std::vector<WString>*>(user)->emplace_back(name);
  return true;
}

std::vector<WString> Names(IDataArchive* archive) {
  std::vector<WString> names;
  archive->Enumerate(CollectName, &names, nullptr);
  return names;
}

// The digest a resource's info carries: of its content, expanded when stored compressed.
ResourceInfo ContentDigest(const MemoryBlock& block) {
  // The block is copied before expanding so the caller's stored bytes stay as they are; if
  // expansion fails, the digest of the stored bytes is returned instead.
  MemoryBlock expanded;
  if (IsCompressed(block.Data(), block.Size())) {
    expanded.Assign(block.Data(), block.Size(), true);
    if (ExpandBlock(expanded)) return DigestBuffer(expanded.Data(), expanded.Size());
  }
  return DigestBuffer(block.Data(), block.Size());
}

// Whether the stored bytes (as read, not expanded) match the info: the digest of the content
// (what this tool records) or of the stored bytes themselves (what a download records). An
// all-zero info carries no digest.
bool MatchesDigest(const MemoryBlock& stored, const ResourceInfo& info) {
  // No digest recorded means nothing to compare, so such a resource passes.
  if (info.IsZero()) return true;
  // The digest of the stored bytes is tried first; only when it differs is the content digest
  // computed, which may expand a copy.
  return DigestBuffer(stored.Data(), stored.Size()) == info || ContentDigest(stored) == info;
}

// Prints every slot the pack refused when it was opened; returns how many.
size_t ReportRefusedSlots(IDataArchive* archive, const std::string& path) {
  // Only a HashArchive keeps a list of refused slots; any other archive counts as having none.
  auto* hashed = dynamic_cast<HashArchive*>(archive);
  if (hashed == nullptr) return 0;
  for (const HashArchive::RefusedSlot& refused : hashed->GetRefusedSlots()) {
    std::fprintf(stderr,
                 "zpack pack: %s: slot %u is damaged and its resource cannot be read (chunk at %u, %u bytes, "
                 "beyond the end of the file, overlapping another, or of an unknown kind)\n",
                 path.c_str(), refused.mIndex, refused.mSlot.mChunkOffset, refused.mSlot.mChunkLength);
  }
  return hashed->GetRefusedSlots().size();
}

// Reads a resource as stored and checks it against its digest; expands it unless raw.
// Returns null, or what went wrong.
const char* ReadChecked(IResourceManager* manager, IDataArchive* pack, const WString& name, bool expand,
                        MemoryBlock& block, ResourceInfo* info = nullptr) {
  // Reads the stored bytes unexpanded, so the digest check below sees exactly what the pack holds;
  // expansion happens only after the bytes have passed.
  IDataStream* stream = pack->OpenStream(name);
  if (stream == nullptr) return "no such resource";
  const ResourceInfo stored = stream->GetInfo();
  const bool read = stream->ReadAll(block, false);
  // The stream is released before any check so that none of the early returns below leaves it
  // open.
  manager->Release(stream);
  if (!read) return "cannot read (damaged data)";
  if (!MatchesDigest(block, stored)) return "does not match its digest (wrong or missing --password, or damaged data)";
  if (expand && !ExpandBlock(block)) return "damaged compressed data";
  // info is filled only on success; on any failure the caller's value is left as it was.
  if (info != nullptr) *info = stored;
  return nullptr;
}

// A name from the command line, checked before anything is written.
int CheckName(const std::string& name) {
  // The name is echoed byte by byte: anything outside printable ASCII, each byte of a multibyte
  // character included, shows as \xNN, so the error stays on one readable line (a tab prints as
  // \x09).
  if (const char* problem = ResourceNameProblem(name)) {
    ClearEngineMessage();
    std::string shown;
    for (unsigned char c : name) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02x", c);
      shown += escaped;
    }
    return Fail("pack", "resource name \"" + shown + "\"", problem);
  }
  return kExitOk;
}

bool IsRegularFile(const WString& path) {
  // Paths built by PackAdd are joined with backslashes; on other systems these become slashes
  // before the file system is asked. is_regular_file follows links, so a link to a regular file
  // passes, and any error answers false.
  std::string text = path.ToUtf8();
#ifndef _WIN32
  for (char& c : text)
    if (c == '\\') c = '/';
#endif
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::u8path(text), error);
}

// The positionals and flags of one pack run, plus the two options that carry a value; an option
// not given stays empty.
struct Options {
  ParsedArguments parsed;
  std::string password;
  std::string slots;
};

// Splits "--password P" and "--slots N" (options with a value) from the rest.
bool TakeValueOptions(Arguments& arguments, Options& options, std::string& problem) {
  // Value options are removed before ParseArguments runs, so a value beginning with '-' (a
  // password such as -x) is not taken for an unknown flag. A repeated option keeps its last value.
  Arguments rest;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--password" || argument == "--slots") {
      if (i + 1 >= arguments.size()) {
        problem = argument + " needs a value";
        return false;
      }
      (argument == "--password" ? options.password : options.slots) = arguments[++i];
    } else {
      rest.push_back(argument);
    }
  }
  arguments = rest;
  return true;
}

int PackCreate(Session& session, const Options& options) {
  const Arguments& p = options.parsed.positionals;
  if (p.size() != 2) return UsageError(PackCommand(), "create needs PACK");
  // 1024 slots when --slots is absent; a value above 65536 is lowered to 65536 at creation, so
  // --slots 100000 yields 65536 slots.
  long slots = 1024;
  if (!options.slots.empty()) {
    char* end = nullptr;
    slots = std::strtol(options.slots.c_str(), &end, 10);
    // strtol must consume the whole text and give at least 1: "12x", "abc" and "0" are all
    // refused.
    if (end == options.slots.c_str() || *end != 0 || slots < 1)
      return UsageError(PackCommand(), "--slots needs a number");
  }
  ClearEngineMessage();
  std::error_code error;
  // symlink_status does not follow links, so a dangling link at PACK also counts as existing, as
  // does any path whose status cannot be read; create never writes over or through something
  // already there.
  if (FileExists(Wide(p[1])) || std::filesystem::symlink_status(std::filesystem::u8path(p[1]), error).type() !=
                                    std::filesystem::file_type::not_found)
    return Fail("pack", p[1], "already exists");
  if (session.Manager()->CreateHashArchive(u"", Wide(p[1]), _dword(slots > 65536 ? 65536 : slots)) == nullptr)
    return Fail("pack", p[1], "cannot create");
  return kExitOk;
}

int PackAdd(Session& session, const Options& options) {
  const Arguments& p = options.parsed.positionals;
  if (p.size() != 4) return UsageError(PackCommand(), "add needs PACK NAME FILE");
  // --lzma alone implies compression; with both flags given, LZMA is used.
  const bool compress = options.parsed.Has("--compress") || options.parsed.Has("--lzma");
  const bool lzma = options.parsed.Has("--lzma");
  // A folder source is not refused here: its NAME may be empty, and every name built from it is
  // checked in the loop below instead.
  if (int status = CheckName(p[2]); status != kExitOk && !DirectoryExists(Wide(p[3]))) return status;
  IDataArchive* pack = session.Open(p[1], true);
  if (pack == nullptr) return Fail("pack", p[1], "cannot open for writing");
  WString source = Wide(p[3]);
  std::vector<std::pair<WString, WString>> files; // resource name, file path
  // Every file below the folder becomes NAME\<relative path>; with an empty NAME the relative path
  // alone is the resource name.
  if (DirectoryExists(source)) {
    std::vector<WString> relative;
    EnumerateFiles(
        source,
        [](const char16_t* name, void* context, void*) {
          static_cast<std::vector<WString>*>(context)->emplace_back(name);
        },
        &relative, true);
    for (const WString& name : relative) {
      WString resource = Wide(p[2]);
      if (!resource.IsEmpty()) resource.AppendChar(u'\\');
      resource.Append(name);
      WString path = source;
      path.AppendChar(u'\\');
      path.Append(name);
      files.emplace_back(resource, path);
    }
  } else {
    files.emplace_back(Wide(p[2]), source);
  }
  // A FIFO or a device inside a folder would block or never end: refused before anything is written.
  for (const auto& [resource, path] : files) {
    // Only a lone FILE given directly may be a pipe or a device, which ReadWholeInput reads to its
    // end; files found inside a folder must be regular.
    if (files.size() > 1 || DirectoryExists(source)) {
      if (!IsRegularFile(path)) return Refuse(path.ToUtf8(), "is not a regular file");
    }
    // All names are checked before the first write, so a bad name deep in a folder leaves the pack
    // unchanged.
    if (int status = CheckName(resource.ToUtf8()); status != kExitOk) return status;
  }
  Progress progress("add", files.size());
  size_t done = 0;
  for (const auto& [resource, path] : files) {
    MemoryBlock block;
    std::string problem;
    if (!ReadWholeInput(path.ToUtf8(), block, problem)) return Refuse(path.ToUtf8(), problem);
    // The digest is taken before compression so that it records the content, which MatchesDigest
    // accepts later.
    ResourceInfo info = ContentDigest(block);
    if (compress && !CompressBlock(block, lzma)) return Fail("pack", path.ToUtf8(), "compression failed");
    ClearEngineMessage();
    if (!pack->Write(resource, block.Data(), block.Size(), info))
      return Fail("pack", resource.ToUtf8(), "cannot write (the pack is full or damaged)");
    // A write into a damaged pack must be readable afterwards, or the command fails.
    MemoryBlock back;
    // Read back unexpanded and compared by size with what was just written, so the check covers
    // the stored form.
    if (ReadChecked(session.Manager(), pack, resource, false, back) != nullptr || back.Size() != block.Size())
      return Refuse(resource.ToUtf8(), "was written but does not read back (the pack is damaged)");
    progress.Step(++done);
  }
  return kExitOk;
}

int PackExtract(Session& session, const Options& options) {
  const Arguments& p = options.parsed.positionals;
  if (p.size() != 4) return UsageError(PackCommand(), "extract needs PACK NAME OUT");
  if (int status = CheckName(p[2]); status != kExitOk) return status;
  IDataArchive* pack = session.Open(p[1], false);
  if (pack == nullptr) return Fail("pack", p[1], "cannot open");
  MemoryBlock block;
  if (const char* problem = ReadChecked(session.Manager(), pack, Wide(p[2]), !options.parsed.Has("--raw"), block)) {
    // A missing resource may sit in a damaged slot; listing the refused slots explains why it
    // cannot be found.
    ReportRefusedSlots(pack, p[1]);
    return Refuse(p[2], problem);
  }
  // Through OutputFile, a failure part way leaves an existing regular OUT untouched.
  OutputFile output;
  if (!output.Create(p[3]) || !output.Write(block.Data(), block.Size()) || !output.Commit())
    return Refuse(p[3], "cannot write");
  return kExitOk;
}

int PackDelete(Session& session, const Options& options) {
  const Arguments& p = options.parsed.positionals;
  if (p.size() != 3) return UsageError(PackCommand(), "delete needs PACK NAME");
  if (int status = CheckName(p[2]); status != kExitOk) return status;
  IDataArchive* pack = session.Open(p[1], true);
  if (pack == nullptr) return Fail("pack", p[1], "cannot open for writing");
  // The existence check comes first, so a missing name is reported as such instead of as a failed
  // delete.
  if (!pack->Exists(Wide(p[2]))) return Refuse(p[2], "no such resource");
  if (!pack->Delete(Wide(p[2]))) return Fail("pack", p[2], "cannot delete");
  return kExitOk;
}

// The preload-pack merge: every source entry read whole with expansion and written with its
// info into the destination.
int PackMerge(Session& session, const Options& options) {
  const Arguments& p = options.parsed.positionals;
  if (p.size() != 3) return UsageError(PackCommand(), "merge needs SRC DST");
  // SRC is opened read-only and DST writable in the same session, which closes both on every
  // return.
  IDataArchive* source = session.Open(p[1], false);
  if (source == nullptr) return Fail("pack", p[1], "cannot open");
  IDataArchive* destination = session.Open(p[2], true);
  if (destination == nullptr) return Fail("pack", p[2], "cannot open for writing");
  std::vector<WString> names = Names(source);
  Progress progress("merge", names.size());
  // Refused slots of SRC count as failures from the start, so a damaged source fails the merge
  // even when every readable entry copies.
  size_t done = 0, failed = ReportRefusedSlots(source, p[1]);
  for (const WString& name : names) {
    MemoryBlock block;
    ResourceInfo info;
    // A resource that does not match its digest (a wrong password, damaged data) is not copied.
    const char* problem = ReadChecked(session.Manager(), source, name, true, block, &info);
    // A failing entry is reported and counted and the loop goes on; the exit status reflects the
    // total after all entries.
    if (problem != nullptr) {
      std::fprintf(stderr, "zpack pack: %s: %s %s\n", p[1].c_str(), name.ToUtf8().c_str(), problem);
      ++failed;
    } else if (!destination->Write(name, block.Data(), block.Size(), info)) {
      std::fprintf(stderr, "zpack pack: %s: %s cannot be written\n", p[2].c_str(), name.ToUtf8().c_str());
      ++failed;
    }
    progress.Step(++done);
  }
  if (failed > 0) return Refuse(p[2], std::to_string(failed) + " resources could not be merged");
  return kExitOk;
}

int PackVerify(Session& session, const Options& options) {
  const Arguments& p = options.parsed.positionals;
  if (p.size() != 2) return UsageError(PackCommand(), "verify needs PACK");
  IDataArchive* pack = session.Open(p[1], false);
  if (pack == nullptr) return Fail("pack", p[1], "cannot open");
  std::vector<WString> names = Names(pack);
  Progress progress("verify", names.size());
  size_t done = 0, bad = 0;
  // Refused slots are printed before any mismatch lines and, together with the mismatch count,
  // decide the final message.
  const size_t refused = ReportRefusedSlots(pack, p[1]);
  for (const WString& name : names) {
    progress.Step(++done);
    MemoryBlock block;
    // A raw read: only the stored digest is checked and nothing is expanded.
    if (ReadChecked(session.Manager(), pack, name, false, block) != nullptr) {
      ++bad;
      std::printf("%s\tmismatch\n", name.ToUtf8().c_str() + 1);
    }
  }
  // Exit 1 whenever a slot was refused or a resource mismatched; 2 refused and 3 bad give "2
  // damaged slots and 3 resources that do not match their digest".
  if (refused > 0)
    return Refuse(p[1],
                  std::to_string(refused) + " damaged slots" +
                      (bad > 0 ? " and " + std::to_string(bad) + " resources that do not match their digest" : ""));
  if (bad > 0) return Refuse(p[1], std::to_string(bad) + " resources do not match their digest");
  return kExitOk;
}

int PackList(Session& session, const Options& options) {
  const Arguments& p = options.parsed.positionals;
  if (p.size() != 2) return UsageError(PackCommand(), "list needs PACK");
  IDataArchive* pack = session.Open(p[1], false);
  if (pack == nullptr) return Fail("pack", p[1], "cannot open");
  for (const WString& name : Names(pack)) {
    _dword size = 0;
    ResourceInfo info;
    pack->GetInfo(name, size, info);
    std::printf("%s\t%u\t%s\n", name.ToUtf8().c_str() + 1, size, DigestToText(info).ToUtf8().c_str());
  }
  // stdout is flushed before the refused-slot lines go to stderr, so on a terminal the listing
  // appears before them.
  std::fflush(stdout);
  if (size_t refused = ReportRefusedSlots(pack, p[1]); refused > 0)
    return Refuse(p[1], std::to_string(refused) + " damaged slots are not listed");
  return kExitOk;
}

int RunPack(const Arguments& raw) {
  // A copy, since TakeValueOptions rewrites the list it is given.
  Arguments arguments = raw;
  Options options;
  std::string problem;
  if (!TakeValueOptions(arguments, options, problem)) return UsageError(PackCommand(), problem.c_str());
  // Only these three flags are known; any other argument starting with '-' is an unknown option
  // and stops the run before a session exists.
  options.parsed = ParseArguments(arguments, {"--compress", "--lzma", "--raw"});
  if (!options.parsed.unknownFlag.empty())
    return UsageError(PackCommand(), ("unknown option " + options.parsed.unknownFlag).c_str());
  if (options.parsed.positionals.empty()) return UsageError(PackCommand(), "needs a subcommand");
  const std::string& sub = options.parsed.positionals[0];
  // The session is created only after the arguments are accepted, and the password is set before
  // any pack is opened.
  Session session;
  if (!options.password.empty()) session.SetPassword(options.password);
  if (sub == "create") return PackCreate(session, options);
  if (sub == "add") return PackAdd(session, options);
  if (sub == "extract") return PackExtract(session, options);
  if (sub == "delete") return PackDelete(session, options);
  if (sub == "merge") return PackMerge(session, options);
  if (sub == "verify") return PackVerify(session, options);
  if (sub == "list") return PackList(session, options);
  return UsageError(PackCommand(), ("unknown subcommand " + sub).c_str());
}

// ---- manifest -------------------------------------------------------------------------------

bool LoadManifest(const std::string& path, ResourceManifest& manifest) {
  MemoryBlock block;
  std::string problem;
  // The read problem is dropped; the caller reports a generic failure.
  if (!ReadWholeInput(path, block, problem)) return false;
  return manifest.Load(block);
}

// Enumerate callback for manifest list: one tab-separated line per entry, in the order the
// manifest enumerates them.
bool ListEntry(const char16_t* name, int length, int offset, const ResourceInfo& info, const char16_t* group, void*,
               void*) {
  std::printf("%s\t%d\t%d\t%s\t%s\n", WString(name).ToUtf8().c_str(), length, offset,
              DigestToText(info).ToUtf8().c_str(), WString(group).ToUtf8().c_str());
  return true;
}

int RunManifest(const Arguments& arguments) {
  const ParsedArguments parsed = ParseArguments(arguments, {});
  if (!parsed.unknownFlag.empty())
    return UsageError(ManifestCommand(), ("unknown option " + parsed.unknownFlag).c_str());
  const Arguments& p = parsed.positionals;
  if (p.empty()) return UsageError(ManifestCommand(), "needs a subcommand");
  const std::string& sub = p[0];
  // list takes IN only, to-text and to-bin take IN and OUT, so the expected count with the
  // subcommand is 2 or 3.
  const bool listing = sub == "list";
  if (!listing && sub != "to-text" && sub != "to-bin")
    return UsageError(ManifestCommand(), ("unknown subcommand " + sub).c_str());
  if (p.size() != (listing ? 2u : 3u))
    return UsageError(ManifestCommand(), listing ? "list needs IN" : "needs IN and OUT");
  ResourceManifest manifest;
  // Cleared so that only a failure from this load can be quoted.
  ClearEngineMessage();
  if (!LoadManifest(p[1], manifest)) return Fail("manifest", p[1], "cannot read a manifest with entries");
  // Cleared again so that nothing logged while loading is quoted by a later failure.
  ClearEngineMessage();
  if (listing) {
    manifest.Enumerate(ListEntry, nullptr, nullptr);
    return kExitOk;
  }
  MemoryBlock block;
  if (sub == "to-text") {
    // An empty text leaves the block empty, and OUT is then written with no bytes.
    const std::string text = manifest.FormatText();
    if (!text.empty() && !block.Assign(text.data(), _dword(text.size()), true))
      return Fail("manifest", p[2], "out of memory");
  } else if (!manifest.SaveBinary(block)) {
    return Fail("manifest", p[1],
                "an entry has an empty name, a name or group longer than 1023 units or one with a zero unit, "
                "which the binary form cannot hold (nothing written)");
  }
  OutputFile output;
  if (!output.Create(p[2]) || !output.Write(block.Data(), block.Size()) || !output.Commit())
    return Fail("manifest", p[2], "cannot write");
  return kExitOk;
}

} // namespace

// The count comes from the array itself, so a command added to kCommands is listed without any
// other change.
CommandGroup StorageCommands() { return CommandGroup{kCommands, sizeof(kCommands) / sizeof(kCommands[0])}; }

} // namespace ZPack
