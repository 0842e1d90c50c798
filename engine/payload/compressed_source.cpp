// The compressed payload (a `scripts/build --compress` build links this unit in
// place of stored_source.cpp): the files come out of the decoder of
// compressed_payload.h in install order, and a file the install wrote is judged
// by the SHA-256 the index keeps of its bytes.
#include "engine/payload/payload_source.h"

#include <wincrypt.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>

#include "engine/file_calls.h"
#include "engine/payload/compressed_payload.h"
#include "manifest/manifest.h"

struct PayloadSource::State {
  PayloadDecoder decoder;
};

PayloadSource::~PayloadSource() { delete state_; }

bool PayloadSource::Start(PackageVerdict& damaged) {
  damaged = {};
  if (!state_) state_ = new (std::nothrow) State();
  // The index and every frame's header are judged before the first change (the
  // directory made, an earlier install's files removed): a payload that cannot be
  // decoded whole leaves the machine as it was. Decoding starts here too, so the
  // first frames are ready when the first file is created.
  WORD resource = 0;
  if (!state_ || state_->decoder.Start(static_cast<uint32_t>(kPayloadCount)) ||
      !state_->decoder.Damaged(resource))
    return true;  // else the buffers could not be had: every file then fails with the error
  damaged.state = PackageState::kDamaged;
  char name[16];  // "IDZ 65535"
  std::snprintf(name, sizeof(name), "IDZ %u", static_cast<unsigned>(resource));
  if (!damaged.resource.assign(name)) damaged.resource.clear();
  return false;
}

bool PayloadSource::Write(uint32_t file, PayloadFileMaker& maker, FileIdentity* written) {
  if (!state_) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return state_->decoder.Next(file, &maker, written);
}

void PayloadSource::PassOver(uint32_t file) {
  if (state_ && !state_->decoder.Next(file, nullptr, nullptr)) {
    // Passing over bytes fails only on a broken stream, which the files after
    // this one report.
  }
}

void PayloadSource::Finish(long& damagedFrame, long& frames) {
  damagedFrame = -1;
  frames = 0;
  if (!state_) return;
  if (!state_->decoder.DamagedFrame(damagedFrame, frames)) damagedFrame = -1;
  state_->decoder.Stop();
}

namespace {

// The file from its current position against the SHA-256 the index keeps of its
// bytes as installed (CryptoAPI's AES provider, which has SHA-256 from Windows XP
// SP3 on).
bool SameDigest(HANDLE file, const unsigned char* expected) {
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
    return false;
  HCRYPTHASH hash = 0;
  bool ok = CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash);
  unsigned char chunk[16384];  // read buffer
  for (DWORD got = 1; ok && got > 0;) {
    ok = fileio::Read(file, chunk, sizeof(chunk), &got, nullptr) &&
         (got == 0 || CryptHashData(hash, chunk, got, 0));
  }
  unsigned char digest[32] = {};
  DWORD size = sizeof(digest);
  ok = ok && CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0) && size == sizeof(digest) &&
       std::memcmp(digest, expected, sizeof(digest)) == 0;
  if (hash) CryptDestroyHash(hash);
  CryptReleaseContext(provider, 0);
  return ok;
}

}  // namespace

WrittenCheck CheckWrittenPayload(HANDLE file, WORD id, const wchar_t* type) {
  // A compressed payload has no resource per file.
  if (std::wcscmp(type, L"IDV") != 0 || id < kPayloadFirstId ||
      id - kPayloadFirstId >= kPayloadCount)
    return WrittenCheck::kByResource;
  unsigned char digest[32];
  return CompressedPayloadDigest(id - kPayloadFirstId, digest) && SameDigest(file, digest)
             ? WrittenCheck::kSame
             : WrittenCheck::kNotSame;
}
