/*
 * Decides whether a loader file may be loaded. ReadLoaderSignature asks the platform about the
 * file's signature, AcceptLoader applies the trust lists to that answer and a digest, and
 * AcceptLoaderFile feeds both in from a file on disk.
 */
#include "launcher/loader/LoaderAcceptance.h"

#include "launcher/loader/LoaderFile.h"
#include "Platform/FileSystem.h"
#include "Platform/Signature.h"

namespace Zolva {

LoaderSignature ReadLoaderSignature(const char16_t* path) {
  LoaderSignature signature;
  signature.verified = VerifyFileSignature(path);
  // The signer's name is read only for a verified file, so an unverified one always has an empty
  // signer.
  if (signature.verified) signature.signer = GetSignerName(path);
  return signature;
}

bool AcceptLoader(const LoaderSignature& signature, const Digest& fileDigest, const LoaderTrust& trust,
                  WString& statusText) {
  // A verified file is judged by its signer alone: one from an untrusted publisher is refused even
  // when its digest is on the accepted list.
  if (signature.verified) {
    // An empty signer name never matches: a certificate without a name proves nothing.
    for (const WString& publisher : trust.trustedPublishers)
      if (!publisher.IsEmpty() && publisher == signature.signer) return true;
    statusText = WString(u"Invalid signature of loader, contact ") + trust.supportContact;
    return false;
  }
  // Empty entries are skipped. The comparison ignores letter case, so "ABC..." and "abc..." accept
  // the same file.
  for (const WString& accepted : trust.acceptedLoaderDigests)
    if (!accepted.IsEmpty() && LoaderDigestMatches(fileDigest, accepted)) return true;
  statusText = WString(u"Invalid loader, contact ") + trust.supportContact;
  return false;
}

bool AcceptLoaderFile(const char16_t* path, const LoaderTrust& trust, WString& statusText) {
  return AcceptLoader(ReadLoaderSignature(path), GetFileDigest(path), trust, statusText);
}

} // namespace Zolva
