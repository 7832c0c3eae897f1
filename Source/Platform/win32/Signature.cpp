/*
 * Checks Authenticode signatures of files and reads the signer's display name. VerifyFileSignature
 * asks WinVerifyTrust for the generic verify action, with no UI and no revocation checks, and then
 * closes that state. GetSignerName reads the file's embedded PKCS#7 message, takes its first
 * signer and finds that signer's certificate in the message's store. It returns the certificate's
 * simple display name, or an empty string on any failure, tracing the error code.
 */
#include "Platform/Signature.h"

#include "Common/Memory.h"
#include "Common/Output.h"

#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

namespace Zolva {

namespace {
constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
// The size of the name buffer in wide characters.
constexpr DWORD kNameUnits = 1024;
} // namespace

bool VerifyFileSignature(const char16_t* path) {
  if (path == nullptr || *path == 0) return false;
  WINTRUST_FILE_INFO file{};
  file.cbStruct = sizeof(file);
  file.pcwszFilePath = reinterpret_cast<LPCWSTR>(path);

  WINTRUST_DATA data{};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwProvFlags = WTD_REVOCATION_CHECK_NONE;
  // An explicit verify-then-close pair rather than the cached state action: some
  // implementations of the trust provider do not support the cached action and then answer
  // success for every file, which would let any file pass.
  data.dwStateAction = WTD_STATEACTION_VERIFY;

  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  // INVALID_HANDLE_VALUE as the window tells WinVerifyTrust there is no interactive user.
  HWND noWindow = static_cast<HWND>(INVALID_HANDLE_VALUE);
  LONG result = WinVerifyTrust(noWindow, &action, &data);
  // The close step runs even when verification failed, releasing the state the verify step set up.
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(noWindow, &action, &data);
  // Only a zero result counts as trusted; an unsigned file or any error gives false.
  return result == 0;
}

WString GetSignerName(const char16_t* path) {
  if (path == nullptr || *path == 0) return WString();
  HCERTSTORE store = nullptr;
  HCRYPTMSG message = nullptr;
  if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, path, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                        CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr, nullptr, &store, &message, nullptr)) {
    OutputTrace(u"[QX] CryptQueryObject fail %x", unsigned(GetLastError()));
    return WString();
  }

  WString name;
  CMSG_SIGNER_INFO* signer = nullptr;
  DWORD size = 0;
  // The first call only asks for the size of the signer information, which the second call then
  // fills.
  if (!CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size)) {
    OutputTrace(u"[QX] CryptMsgGetParam size fail %x", unsigned(GetLastError()));
  } else if ((signer = static_cast<CMSG_SIGNER_INFO*>(Allocate(size))) == nullptr) {
    // The allocator reports its own failure.
  } else if (!CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, signer, &size)) {
    OutputTrace(u"[QX] CryptMsgGetParam fail %x", unsigned(GetLastError()));
  } else {
    // The signer's issuer and serial number identify its certificate in the store.
    CERT_INFO wanted{};
    wanted.Issuer = signer->Issuer;
    wanted.SerialNumber = signer->SerialNumber;
    PCCERT_CONTEXT certificate =
        CertFindCertificateInStore(store, kEncoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr);
    if (certificate == nullptr) {
      OutputTrace(u"[QX] CertFindCertificateInStore fail %x", unsigned(GetLastError()));
    } else {
      wchar_t buffer[kNameUnits] = {};
      // The returned count includes the terminating zero, so a result of 1 means an empty name and
      // is ignored.
      if (CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, buffer, kNameUnits) > 1)
        name = WString(reinterpret_cast<const char16_t*>(buffer));
      CertFreeCertificateContext(certificate);
    }
  }
  Free(signer);
  CertCloseStore(store, 0);
  CryptMsgClose(message);
  return name;
}

} // namespace Zolva
