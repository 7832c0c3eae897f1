/*
 * Checks signature verification and signer lookup on an unsigned stub, on a missing file, and on a
 * fixture signed with an untrusted certificate, which is loaded from the program's resources into
 * a temporary file. The unsigned case routes the process-wide trace output into a local string to
 * see what was logged.
 */
#include "Platform/Signature.h"

#include "Common/MemoryBlock.h"
#include "Common/Output.h"
#include "Platform/Resources.h"
#include "unit/Platform/TempFolder.h"

#include <gtest/gtest.h>

#ifdef ZOLVA_WINDOWS
#include <windows.h>
#endif

using namespace Zolva;

namespace {

// Trace hook: appends each piece to the std::u16string passed as user, adds a newline at each line
// end, and returns 0.
int CaptureTrace(const char16_t* text, void* user, bool lineEnd) {
  static_cast<std::u16string*>(user)->append(text);
  if (lineEnd) static_cast<std::u16string*>(user)->append(u"\n");
  return 0;
}

} // namespace

TEST(Signature, UnsignedFileIsRejectedAndHasNoSigner) {
  ZolvaTest::TempFolder folder;
  ZolvaTest::WriteBytes(folder / "plain.exe", "MZ not really a program");
  WString path = folder.Text("plain.exe");

  OutputSettings& settings = GetOutputSettings();
  // The output settings and gOutputEnabled are process-wide. They are restored right after the two
  // calls, because the hook points at the local trace string, which must not outlive the test.
  OutputSettings saved = settings;
  bool enabled = gOutputEnabled;
  std::u16string trace;
  settings.traceHook = CaptureTrace;
  settings.traceUser = &trace;
  gOutputEnabled = true;

  bool verified = VerifyFileSignature(path);
  WString signer = GetSignerName(path);

  settings = saved;
  gOutputEnabled = enabled;

  EXPECT_FALSE(verified);
  EXPECT_TRUE(signer.IsEmpty());
#ifdef ZOLVA_WINDOWS
  // The failed query is traced with the system's error code.
  EXPECT_NE(trace.find(u"[QX] CryptQueryObject fail "), std::u16string::npos);
#else
  // Outside Windows the failed check logs nothing.
  EXPECT_TRUE(trace.empty());
#endif
}

TEST(Signature, MissingFileIsRejected) {
  EXPECT_FALSE(VerifyFileSignature(u"no such file.exe"));
  EXPECT_TRUE(GetSignerName(u"").IsEmpty());
}

// A real signature by a certificate no one trusts (fixtures/make-signed-fixture.sh).
TEST(Signature, SignerOfAnUntrustedSignature) {
  MemoryBlock program;
  ASSERT_TRUE(LoadResourceBlock(nullptr, u"signed-tiny.exe", program));
  ZolvaTest::TempFolder folder;
  ZolvaTest::WriteBytes(folder / "signed.exe",
                        std::string(reinterpret_cast<const char*>(program.Data()), program.Size()));
  WString path = folder.Text("signed.exe");

#ifdef ZOLVA_WINDOWS
  // Wine's trust provider accepts signatures from untrusted roots; only Windows is asked.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // The rejection is checked only when ntdll has no wine_get_version export; the signer name is
  // checked on either system.
  if (GetProcAddress(ntdll, "wine_get_version") == nullptr) {
    EXPECT_FALSE(VerifyFileSignature(path));
  }
  EXPECT_EQ(GetSignerName(path).ToUtf8(), "Zolva Test Signer");
#else
  // Outside Windows no signature is verified and no signer is read.
  EXPECT_FALSE(VerifyFileSignature(path));
  EXPECT_TRUE(GetSignerName(path).IsEmpty());
#endif
}
