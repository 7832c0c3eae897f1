#pragma once
// Whether a loader file may run: a signed file must come from a trusted publisher; an unsigned
// one must have a digest on the accepted list. With both lists empty nothing runs.
#include "Common/Array.h"
#include "Common/Digest.h"
#include "Common/WString.h"

namespace Zolva {

struct LoaderTrust {
  Array<WString> trustedPublishers; // signer names, compared exactly
  Array<WString> acceptedLoaderDigests; // 32-digit digest texts, any letter case
  WString supportContact; // appended to every refusal text
};

struct LoaderSignature {
  bool verified = false; // the system accepts the file's embedded signature
  WString signer; // the signing certificate's name when verified
};

// The platform's view of the file's signature.
LoaderSignature ReadLoaderSignature(const char16_t* path);

// True when the file may be loaded; otherwise statusText gets the refusal shown to the player.
bool AcceptLoader(const LoaderSignature& signature, const Digest& fileDigest, const LoaderTrust& trust,
                  WString& statusText);

// AcceptLoader for a file on disk.
bool AcceptLoaderFile(const char16_t* path, const LoaderTrust& trust, WString& statusText);

} // namespace Zolva
