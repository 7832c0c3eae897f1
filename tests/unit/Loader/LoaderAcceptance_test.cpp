/*
 * Tests AcceptLoader, which decides from a loader's signature, its digest and a trust list whether
 * the loader may run, and AcceptLoaderFile, which makes the same decision for a file on disk. A
 * signed loader is judged only by its signer name against the publisher list, and an unsigned one
 * by its digest against the accepted digests. A rejection writes a status text that names the kind
 * of failure and the support contact; an acceptance leaves the status untouched.
 */
#include "launcher/loader/LoaderAcceptance.h"

#include "unit/Platform/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using namespace Zolva;

TEST(LoaderAcceptance, SignedFilesNeedATrustedPublisherOthersAnAcceptedDigest) {
  const std::string bytes = "loader";
  Digest digest = Md5(bytes.data(), _dword(bytes.size()));
  WString digestText = DigestToText(digest);
  // The digest text with a to f raised to upper case, which shows that digest entries are matched
  // regardless of letter case.
  WString upperDigest;
  for (char16_t c : std::u16string(digestText.CStr()))
    upperDigest.AppendChar(c >= u'a' && c <= u'f' ? char16_t(c - 32) : c);

  struct Case {
    const char* what;
    LoaderSignature signature;
    Array<WString> publishers;
    Array<WString> digests;
    bool accepted;
    const char* status;
  };
  // Signer names must match exactly, including case; a listed digest does not rescue a signed
  // loader whose signer is unknown; an empty signer name fails even when the list holds an empty
  // name; an unsigned loader passes once any listed digest matches.
  const Case cases[] = {
      {"trusted signer", {true, u"Zolva Games"}, {WString(u"Other"), WString(u"Zolva Games")}, {}, true, ""},
      {"signer compared exactly",
       {true, u"zolva games"},
       {WString(u"Zolva Games")},
       {digestText},
       false,
       "Invalid signature of loader, contact support@zolva.test"},
      {"signed, digest listed, signer unknown",
       {true, u"Stranger"},
       {},
       {digestText},
       false,
       "Invalid signature of loader, contact support@zolva.test"},
      {"signed without a name",
       {true, u""},
       {WString(u"")},
       {},
       false,
       "Invalid signature of loader, contact support@zolva.test"},
      {"unsigned, digest listed", {}, {}, {WString(u"1"), upperDigest}, true, ""},
      {"unsigned, digest not listed",
       {},
       {WString(u"Zolva Games")},
       {WString(u"0123")},
       false,
       "Invalid loader, contact support@zolva.test"},
      {"both lists empty", {}, {}, {}, false, "Invalid loader, contact support@zolva.test"},
      {"both lists empty, signed",
       {true, u"Zolva Games"},
       {},
       {},
       false,
       "Invalid signature of loader, contact support@zolva.test"},
  };
  for (const Case& c : cases) {
    LoaderTrust trust{c.publishers, c.digests, u"support@zolva.test"};
    // Starting from a known text lets the check prove that acceptance writes nothing into status.
    WString status(u"unchanged");
    EXPECT_EQ(AcceptLoader(c.signature, digest, trust, status), c.accepted) << c.what;
    EXPECT_EQ(status.ToUtf8(), c.accepted ? "unchanged" : c.status) << c.what;
  }
}

// With no accepted digests the file is rejected; once the digest of its six bytes is listed it is
// accepted, and a missing file is rejected.
TEST(LoaderAcceptance, FileOnDiskCheckedByItsDigest) {
  ZolvaTest::TempFolder folder;
  ZolvaTest::WriteBytes(folder / "zolva3d.lod", "loader");
  LoaderTrust trust;
  trust.supportContact = u"help";
  WString status;
  EXPECT_FALSE(AcceptLoaderFile(folder.Text("zolva3d.lod"), trust, status));
  EXPECT_EQ(status, u"Invalid loader, contact help");
  trust.acceptedLoaderDigests.Add(DigestToText(Md5("loader", 6)));
  EXPECT_TRUE(AcceptLoaderFile(folder.Text("zolva3d.lod"), trust, status));
  EXPECT_FALSE(AcceptLoaderFile(folder.Text("missing.lod"), trust, status));
}

} // namespace
