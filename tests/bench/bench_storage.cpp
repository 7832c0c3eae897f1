// bench-links: sqlite3
// The storage layer against its references, measured in the same run:
//   1. random reads of 20,000 resources of 1-16 KiB from a hashed pack, from the same files in a
//      folder (plain fopen/fread, and through the folder archive) and from the same blobs in one
//      SQLite table keyed by name; warm cache.
//   2. Exists on 20,000 names against a std::unordered_map of the same names.
//   3. "zpack pack merge" of 20,000 resources (about 200 MiB) against "cp" of a file as large.
//   4. loading a 100,000-entry manifest in binary and in text form.
// Repetitions are interleaved so that a busy machine slows every side alike; the best time of
// each side is compared. Usage: bench_storage [work folder] (default: a new folder in /tmp).
#include "Storage/DiskArchive.h"
#include "Storage/HashArchive.h"
#include "Storage/IDataStream.h"
#include "Storage/DataStream.h"
#include "Storage/ResourceManifest.h"
#include "Common/Digest.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using namespace Zolva;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Wall time on the monotonic steady clock; for the merge and cp sides it includes starting the
// shell and the child process.
double Seconds(const std::function<void()>& work) {
  auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs every side `rounds` times, interleaved, and keeps the best time of each.
std::vector<double> BestOf(int rounds, const std::vector<std::function<void()>>& sides) {
  // Starting at 1e30 means the first measured time of each side always replaces it.
  std::vector<double> best(sides.size(), 1e30);
  for (int round = 0; round < rounds; ++round)
    for (size_t i = 0; i < sides.size(); ++i) best[i] = std::min(best[i], Seconds(sides[i]));
  return best;
}

std::string Bytes(std::mt19937& random, size_t size) {
  std::string data(size, '\0');
  // char() keeps only the low byte of each 32-bit draw of the generator.
  for (char& c : data) c = char(random());
  return data;
}

struct Resource {
  std::string name; // "res/dNN/fileNNNNN.bin"
  WString wide;
  std::string data;
};

// A fixed seed gives the same names, sizes and bytes on every run.
std::vector<Resource> MakeResources(size_t count, size_t minSize, size_t maxSize, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Resource> resources(count);
  for (size_t i = 0; i < count; ++i) {
    Resource& r = resources[i];
    // i % 64 spreads the names over 64 folders, e.g. i = 130 gives "res/d2/file130.bin".
    r.name = "res/d" + std::to_string(i % 64) + "/file" + std::to_string(i) + ".bin";
    r.wide = WString::FromUtf8(r.name.c_str());
    // The size is drawn inclusively between the bounds: for 1024 and 16384, random() % 15361 adds
    // 0 to 15360 to 1024.
    r.data = Bytes(random, minSize + random() % (maxSize - minSize + 1));
  }
  return resources;
}

// A shell word for a path (the bench folder holds no quotes).
std::string Quoted(const fs::path& path) {
  std::string word(1, '\'');
  word.append(path.string());
  word.push_back('\'');
  return word;
}

// Returns ok unchanged, so callers can write if (!Check(...)) return 1 and still get a message on
// stderr.
bool Check(bool ok, const char* what) {
  if (!ok) std::fprintf(stderr, "bench_storage: %s failed\n", what);
  return ok;
}

// ---- 1 and 2: reads and lookups ---------------------------------------------------------------

int ReadBench(const fs::path& work) {
  const size_t kCount = 20000;
  std::vector<Resource> resources = MakeResources(kCount, 1024, 16384, 1);
  size_t totalBytes = 0;
  for (const Resource& r : resources) totalBytes += r.data.size();

  const fs::path packPath = work / "reads.zod";
  const fs::path folder = work / "folder";
  const fs::path dbPath = work / "reads.sqlite";
  HashArchive pack(nullptr, u"");
  // The same 32768 is given to the zpack command as --slots in the merge part.
  if (!Check(pack.Create(packPath.u16string().c_str(), 32768), "pack create")) return 1;
  for (const Resource& r : resources) {
    if (!Check(pack.Write(r.wide, r.data.data(), _dword(r.data.size()),
                          DigestBuffer(r.data.data(), _dword(r.data.size()))),
               "pack write"))
      return 1;
    fs::path file = folder / r.name;
    // Each of the 64 subfolders is created on first use; later calls find it already there.
    fs::create_directories(file.parent_path());
    FILE* f = std::fopen(file.string().c_str(), "wb");
    if (!Check(f != nullptr, "folder write")) return 1;
    std::fwrite(r.data.data(), 1, r.data.size(), f);
    std::fclose(f);
  }
  sqlite3* db = nullptr;
  // A reused work folder could still hold the database of an earlier run, whose table would make
  // CREATE TABLE fail.
  fs::remove(dbPath);
  if (!Check(sqlite3_open(dbPath.string().c_str(), &db) == SQLITE_OK, "sqlite open")) return 1;
  // BEGIN opens one transaction for all 20,000 inserts, committed only after the loop, instead of
  // one commit per row.
  sqlite3_exec(db, "CREATE TABLE res(name TEXT PRIMARY KEY, data BLOB); BEGIN;", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO res VALUES(?, ?)", -1, &insert, nullptr);
  for (const Resource& r : resources) {
    // SQLITE_STATIC tells SQLite not to copy the text; the name and data live in resources, which
    // outlive each step.
    sqlite3_bind_text(insert, 1, r.name.c_str(), int(r.name.size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert, 2, r.data.data(), int(r.data.size()), SQLITE_STATIC);
    if (!Check(sqlite3_step(insert) == SQLITE_DONE, "sqlite insert")) return 1;
    // Resetting lets the one prepared statement serve every row; the next iteration binds new
    // values.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_stmt* select = nullptr;
  // The select is prepared once here and reused by every readSqlite pass, then finalized after
  // part 2.
  sqlite3_prepare_v2(db, "SELECT data FROM res WHERE name = ?", -1, &select, nullptr);

  DiskArchive disk(nullptr, u"");
  // The folder archive reads the very files written above, so it is compared on identical data
  // with plain fopen.
  if (!Check(disk.Open(folder.u16string().c_str(), u"", nullptr), "folder archive open")) return 1;

  std::vector<size_t> order(kCount);
  for (size_t i = 0; i < kCount; ++i) order[i] = i;
  // A fixed seed gives the same random order to every side and run; part 2 reuses this order for
  // its lookups.
  std::shuffle(order.begin(), order.end(), std::mt19937(2));
  // 16384 is the largest resource size, so one buffer holds any resource whole.
  std::vector<char> buffer(16384);
  size_t sink = 0;

  auto readPack = [&] {
    for (size_t i : order) {
      IDataStream* stream = pack.OpenStream(resources[i].wide);
      _dword size = stream->GetSize();
      stream->Read(buffer.data(), size, 0);
      // Folding the size and first byte into sink makes each read's result used, so the work
      // cannot be left out; sink is checked at the end.
      sink += size + _byte(buffer[0]);
      ReleaseStream(stream);
    }
  };
  auto readArchive = [&] {
    for (size_t i : order) {
      IDataStream* stream = disk.OpenStream(resources[i].wide);
      _dword size = stream->GetSize();
      stream->Read(buffer.data(), size, 0);
      sink += size + _byte(buffer[0]);
      ReleaseStream(stream);
    }
  };
  std::vector<std::string> paths(kCount);
  for (size_t i = 0; i < kCount; ++i) paths[i] = (folder / resources[i].name).string();
  auto readFolder = [&] {
    for (size_t i : order) {
      FILE* f = std::fopen(paths[i].c_str(), "rb");
      // Files are at most 16384 bytes, the buffer's size, so one fread gets the whole file.
      size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
      std::fclose(f);
      sink += n + _byte(buffer[0]);
    }
  };
  auto readSqlite = [&] {
    for (size_t i : order) {
      const std::string& name = resources[i].name;
      sqlite3_bind_text(select, 1, name.c_str(), int(name.size()), SQLITE_STATIC);
      // The row's blob is valid only until the reset below, so it is copied into buffer first.
      if (sqlite3_step(select) == SQLITE_ROW) {
        int n = sqlite3_column_bytes(select, 0);
        std::copy_n(static_cast<const char*>(sqlite3_column_blob(select, 0)), n, buffer.data());
        sink += size_t(n) + _byte(buffer[0]);
      }
      sqlite3_reset(select);
    }
  };
  // Everything read once first: the cache is warm for every side.
  readPack();
  readFolder();
  readArchive();
  readSqlite();
  // The order of the sides here fixes the indexes of t and must match the names listed below.
  std::vector<double> t = BestOf(5, {readPack, readFolder, readArchive, readSqlite});
  // MiB of 1,048,576 bytes here and in part 4, unlike the MB of 1,000,000 in part 3.
  const double mb = double(totalBytes) / 1048576.0;
  std::printf("1. random reads of %zu resources (%.1f MiB), warm cache, best of 5:\n", kCount, mb);
  const char* names[] = {"hashed pack", "folder (fopen/fread)", "folder archive", "SQLite table"};
  for (size_t i = 0; i < 4; ++i)
    std::printf("   %-22s %8.1f ms  %8.0f reads/s  %7.1f MiB/s\n", names[i], t[i] * 1e3, kCount / t[i], mb / t[i]);
  // Ratios are reference time over pack time, so above 1 means the pack is faster: folder 300 ms
  // and pack 150 ms give 2.00x.
  std::printf("   ratio pack vs folder:         %.2fx  (target >= 1.5x)\n", t[1] / t[0]);
  std::printf("   ratio pack vs folder archive: %.2fx\n", t[2] / t[0]);
  std::printf("   ratio pack vs SQLite:         %.2fx  (target >= 1.0x)\n", t[3] / t[0]);

  // 2. Exists against a hash map of the same names (as given, not normalized).
  std::unordered_map<std::u16string, size_t> map;
  // The cast gives the WString's UTF-16 text, copied into a std::u16string key.
  for (size_t i = 0; i < kCount; ++i) map.emplace((const char16_t*)resources[i].wide, i);
  std::vector<std::u16string> lookups(kCount);
  // Names are looked up in the same shuffled order as the reads of part 1.
  for (size_t i = 0; i < kCount; ++i) lookups[i] = (const char16_t*)resources[order[i]].wide;
  size_t found = 0;
  auto exists = [&] {
    for (const std::u16string& name : lookups) found += pack.Exists(name.c_str());
  };
  auto mapFind = [&] {
    for (const std::u16string& name : lookups) found += map.find(name) != map.end();
  };
  std::vector<double> e = BestOf(7, {exists, mapFind});
  std::printf("2. Exists on %zu names, best of 7:\n", kCount);
  std::printf("   hashed pack Exists     %8.2f ms  %6.0f ns/name\n", e[0] * 1e3, e[0] / kCount * 1e9);
  std::printf("   std::unordered_map     %8.2f ms  %6.0f ns/name\n", e[1] * 1e3, e[1] / kCount * 1e9);
  // A value of 0.5x means Exists takes twice as long per name as the hash map.
  std::printf("   ratio Exists vs map:   %.2fx  (target >= 0.5x)\n", e[1] / e[0]);

  sqlite3_finalize(select);
  sqlite3_close(db);
  // Reading sink and found here keeps every measured loop's result in use.
  if (sink == 0 || found == 0) std::printf("(nothing read)\n");
  return 0;
}

// ---- 3: merge ---------------------------------------------------------------------------------

int MergeBench(const fs::path& work, const fs::path& tools) {
  const fs::path zpack = tools / "zpack";
  // zpack is expected in the folder of this program (tools, from argv[0]); without it the part is
  // skipped and still returns 0, so main succeeds.
  if (!fs::exists(zpack)) {
    std::printf("3. merge: skipped, %s not built\n", zpack.string().c_str());
    return 0;
  }
  const size_t kCount = 20000;
  const fs::path source = work / "merge-source.zod";
  const fs::path target = work / "merge-target.zod";
  const fs::path plain = work / "plain.bin";
  const fs::path copy = work / "plain-copy.bin";
  size_t totalBytes = 0;
  {
    // Seed 3 and sizes of 4 to 16 KiB; the inner scope ends the HashArchive and the resources
    // before the commands below touch the file.
    std::vector<Resource> resources = MakeResources(kCount, 4096, 16384, 3);
    HashArchive pack(nullptr, u"");
    if (!Check(pack.Create(source.u16string().c_str(), 32768), "merge source create")) return 1;
    for (const Resource& r : resources) {
      if (!Check(pack.Write(r.wide, r.data.data(), _dword(r.data.size()),
                            DigestBuffer(r.data.data(), _dword(r.data.size()))),
                 "merge source write"))
        return 1;
      totalBytes += r.data.size();
    }
  }
  {
    std::mt19937 random(4);
    FILE* f = std::fopen(plain.string().c_str(), "wb");
    // One random 1 MiB block is written again and again, the last write cut short so the file is
    // exactly totalBytes: 2.5 MiB takes writes of 1, 1 and 0.5 MiB.
    std::string block = Bytes(random, 1 << 20);
    for (size_t written = 0; written < totalBytes; written += block.size())
      std::fwrite(block.data(), 1, std::min(block.size(), totalBytes - written), f);
    std::fclose(f);
  }
  // Each merge first creates an empty target pack, then merges the source into it.
  const std::string create = Quoted(zpack).append(" pack create ").append(Quoted(target)).append(" --slots 32768");
  const std::string run =
      Quoted(zpack).append(" pack merge ").append(Quoted(source)).append(" ").append(Quoted(target));
  const std::string copyRun = std::string("cp ").append(Quoted(plain)).append(" ").append(Quoted(copy));
  auto merge = [&] {
    // The target is removed first, so every round creates and fills it from nothing.
    fs::remove(target);
    if (std::system(create.c_str()) != 0 || std::system(run.c_str()) != 0) std::printf("   merge failed\n");
  };
  auto cp = [&] {
    fs::remove(copy);
    if (std::system(copyRun.c_str()) != 0) std::printf("   cp failed\n");
  };
  // One untimed run of each side first, as in part 1.
  merge(); // warm: the source is in the cache for every round
  cp();
  std::vector<double> t = BestOf(3, {merge, cp});
  const double mb = double(totalBytes) / 1e6;
  std::printf("3. zpack pack merge of %zu resources (%.0f MB) vs cp of one file as large, best of 3:\n", kCount, mb);
  std::printf("   zpack pack merge       %8.1f ms  %7.1f MB/s\n", t[0] * 1e3, mb / t[0]);
  std::printf("   cp                     %8.1f ms  %7.1f MB/s\n", t[1] * 1e3, mb / t[1]);
  std::printf("   ratio merge vs cp:     %.2fx\n", t[1] / t[0]);
  fs::remove(target);
  fs::remove(copy);
  return 0;
}

// ---- 4: manifest forms ------------------------------------------------------------------------

int ManifestBench(const fs::path& work) {
  const size_t kCount = 100000;
  std::mt19937 random(5);
  // binary and text receive the two serialized forms; the manifest that made them is discarded at
  // the end of the scope.
  MemoryBlock binary, text;
  {
    ResourceManifest manifest;
    manifest.SetVersion(u"1234");
    for (size_t i = 0; i < kCount; ++i) {
      // 200 folder names, e.g. i = 205 gives "data/set5/item205.res".
      std::string name = "data/set" + std::to_string(i % 200) + "/item" + std::to_string(i) + ".res";
      std::string content = std::to_string(random());
      // Every third entry (i % 3 == 0) is given "extra", the others "main".
      manifest.Set(WString::FromUtf8(name.c_str()), int(1000 + random() % 100000), int(i * 7),
                   DigestBuffer(content.data(), _dword(content.size())), i % 3 ? u"main" : u"extra");
    }
    if (!Check(manifest.SaveBinary(binary), "manifest binary save")) return 1;
    const fs::path textPath = work / "manifest.txt";
    if (!Check(manifest.SaveText(textPath.u16string().c_str()), "manifest text save")) return 1;
    std::string bytes;
    // The text form is read back into memory, so loadText, like loadBinary, parses from memory
    // without file access.
    if (FILE* f = std::fopen(textPath.string().c_str(), "rb")) {
      char chunk[65536];
      size_t n;
      while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) bytes.append(chunk, n);
      std::fclose(f);
    }
    text.Assign(bytes.data(), _dword(bytes.size()), true);
  }
  size_t loaded = 0;
  auto loadBinary = [&] {
    ResourceManifest manifest;
    // A failed load adds nothing, which the count check at the end reports.
    loaded += manifest.LoadBinary(binary) ? manifest.GetEntryCount() : 0;
  };
  auto loadText = [&] {
    ResourceManifest manifest;
    loaded += manifest.Load(text) ? manifest.GetEntryCount() : 0;
  };
  std::vector<double> t = BestOf(5, {loadBinary, loadText});
  std::printf("4. loading a %zu-entry manifest (binary %.1f MiB, text %.1f MiB), best of 5:\n", kCount,
              binary.Size() / 1048576.0, text.Size() / 1048576.0);
  std::printf("   binary                 %8.1f ms\n", t[0] * 1e3);
  std::printf("   text                   %8.1f ms\n", t[1] * 1e3);
  std::printf("   ratio binary vs text:  %.2fx  (target >= 5x)\n", t[1] / t[0]);
  // Each of the two sides runs 5 times, giving 10 loads of kCount entries when all succeed.
  if (loaded != 10 * kCount) std::printf("   (loaded %zu entries in all, expected %zu)\n", loaded, 10 * kCount);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  gOutputEnabled = false; // the manifest loads log their timing line
  // The random_device suffix gives a fresh folder for each run without an argument.
  fs::path work = argc > 1
                      ? fs::path(argv[1])
                      : fs::temp_directory_path() / ("zolva-bench-storage-" + std::to_string(std::random_device{}()));
  fs::create_directories(work);
  // The folder of this program, where MergeBench looks for zpack.
  const fs::path tools = fs::absolute(fs::path(argv[0])).parent_path();
  int result = ReadBench(work);
  // Parts run as reads, manifest, merge, and each later part runs only if the earlier ones
  // returned 0.
  if (result == 0) result = ManifestBench(work);
  if (result == 0) result = MergeBench(work, tools);
  // Only the generated temporary folder is removed; a folder given on the command line keeps its
  // files.
  if (argc <= 1) fs::remove_all(work);
  return result;
}
