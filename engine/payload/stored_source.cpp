// The stored payload: payload file i is resource "IDV" 5000 + i, its bytes as
// installed. The package check has judged every resource before the first change,
// so there is nothing more to judge, and nothing to pass over.
#include "engine/payload/payload_source.h"

#include "manifest/manifest.h"

PayloadSource::~PayloadSource() = default;

bool PayloadSource::Start(PackageVerdict& damaged) {
  damaged = {};
  return true;
}

bool PayloadSource::Write(uint32_t file, PayloadFileMaker& maker, FileIdentity* written) {
  DWORD volume = 0;
  const bool known = maker.Volume(volume);
  HANDLE out = maker.Make();
  return out != INVALID_HANDLE_VALUE &&
         WriteResourceInto(out, static_cast<WORD>(kPayloadFirstId + file), L"IDV", written,
                           known ? &volume : nullptr);
}

void PayloadSource::PassOver(uint32_t) {}

void PayloadSource::Finish(long& damagedFrame, long& frames) {
  damagedFrame = -1;
  frames = 0;
}

WrittenCheck CheckWrittenPayload(HANDLE, WORD, const wchar_t*) { return WrittenCheck::kByResource; }
