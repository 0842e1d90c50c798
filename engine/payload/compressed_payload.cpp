#include "engine/payload/compressed_payload.h"

// Only a build with a compressed payload compiles this unit and has the decoder
// to link (CMakeLists.txt).

#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_getFrameHeader
#include <zstd.h>

#include <cstring>
#include <new>

#include "engine/file_calls.h"
#include "engine/file_ops.h"
#include "engine/payload_index.h"

namespace {

constexpr WORD kIndexId = 1;
constexpr WORD kFirstFrameId = 1000;
constexpr const wchar_t* kType = L"IDZ";
// One frame being written, the one before the next as its prefix, the next being
// decoded.
constexpr int kSlots = 3;
// The slice of a frame written at a time: the same size as the stored build's
// buffer, so a write costs what it costs there.
constexpr uint32_t kWriteChunk = 1u << 20;

bool StoredResource(WORD id, const unsigned char*& bytes, DWORD& size) {
  bytes = nullptr;
  size = 0;
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), kType);
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  bytes = loaded ? static_cast<const unsigned char*>(LockResource(loaded)) : nullptr;
  size = found ? SizeofResource(nullptr, found) : 0;
  return bytes != nullptr && size > 0;
}

// One zstd frame, exactly the stored bytes, its content checksum present, of
// the expected decoded size, decoded into `into` and checked against that
// checksum. Whatever fails (the checksum, a code the decoder cannot follow, a
// header that is not the index's) means stored bytes that are not the ones the
// build wrote: ERROR_CRC, Windows' "data error", for all of them.
// A frame as the index and the decoder need it, judged from its header and block
// headers alone (nothing decoded): one zstd frame, exactly the stored bytes, with
// its content checksum, of the expected decoded size.
bool FrameAsIndexed(const unsigned char* bytes, DWORD size, uint32_t expected) {
  ZSTD_frameHeader header;
  return ZSTD_getFrameHeader(&header, bytes, size) == 0 && header.frameType == ZSTD_frame &&
         header.checksumFlag && header.frameContentSize == expected &&
         ZSTD_findFrameCompressedSize(bytes, size) == size;
}

DWORD DecodeFrame(ZSTD_DCtx* context, const unsigned char* bytes, DWORD size, unsigned char* into,
                  uint32_t expected, const unsigned char* prefix, uint32_t prefixSize) {
  if (!FrameAsIndexed(bytes, size, expected)) return ERROR_CRC;
  // The prefix as raw content, whatever its first bytes: a frame may begin with
  // the bytes that would otherwise mark a dictionary.
  if (prefix && ZSTD_isError(ZSTD_DCtx_refPrefix(context, prefix, prefixSize))) return ERROR_CRC;
  size_t n = ZSTD_decompressDCtx(context, into, expected, bytes, size);
  return !ZSTD_isError(n) && n == expected ? ERROR_SUCCESS : ERROR_CRC;
}

// The index, decoded once per process and kept (a few kilobytes): the held-file
// checks after the extraction read its digests.
SRWLOCK indexLock = SRWLOCK_INIT;
bool indexTried = false;
unsigned char* indexBytes = nullptr;
PayloadIndex index;

bool LoadIndex(PayloadIndex& out) {
  AcquireSRWLockExclusive(&indexLock);
  if (!indexTried) {
    indexTried = true;
    const unsigned char* stored = nullptr;
    DWORD size = 0;
    unsigned long long decoded = 0;
    ZSTD_DCtx* context = nullptr;
    if (StoredResource(kIndexId, stored, size)) decoded = ZSTD_getFrameContentSize(stored, size);
    // The largest index a 16-bit resource space allows, with room to spare.
    if (decoded > 0 && decoded < (8u << 20)) {
      indexBytes = static_cast<unsigned char*>(
          VirtualAlloc(nullptr, static_cast<SIZE_T>(decoded), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
      context = indexBytes ? ZSTD_createDCtx() : nullptr;
    }
    if (context && DecodeFrame(context, stored, size, indexBytes, static_cast<uint32_t>(decoded),
                               nullptr, 0) == ERROR_SUCCESS &&
        ParsePayloadIndex(indexBytes, static_cast<size_t>(decoded), index) == IndexVerdict::kOk) {
      // kept
    } else {
      index = PayloadIndex();
      if (indexBytes) VirtualFree(indexBytes, 0, MEM_RELEASE);
      indexBytes = nullptr;
    }
    if (context) ZSTD_freeDCtx(context);
  }
  out = index;
  bool ok = indexBytes != nullptr;
  ReleaseSRWLockExclusive(&indexLock);
  return ok;
}

}  // namespace

struct PayloadDecoder::State {
  PayloadIndex index;
  ZSTD_DCtx* context = nullptr;
  unsigned char* slot[kSlots] = {};
  DWORD slotError[kSlots] = {};
  HANDLE freeSlots = nullptr;   // counts slots the decoder may fill
  HANDLE readySlots = nullptr;  // counts frames decoded, in order
  HANDLE thread = nullptr;
  volatile LONG stopping = 0;
  uint32_t decodedFrames = 0;   // the decoder's next frame
  // The writer's side.
  uint32_t nextFile = 0;
  uint32_t frame = 0;           // the frame being read: frames before it are done
  bool haveFrame = false;
  uint32_t offset = 0;          // into the frame being read
  DWORD broken = ERROR_SUCCESS; // once set, no byte more is taken
  long damagedFrame = -1;
  WORD damagedResource = 0;     // Start's: the index or a frame not as the index says

  // Every frame the index counts is there and is what the index says, judged
  // from its headers before the first byte is decoded: a payload that cannot be
  // decoded whole is known before the install changes anything.
  bool FramesAsIndexed() {
    for (uint32_t k = 0; k < index.frameCount; ++k) {
      const unsigned char* stored = nullptr;
      DWORD size = 0;
      if (k + kFirstFrameId > 0xFFFF ||
          !StoredResource(static_cast<WORD>(kFirstFrameId + k), stored, size) ||
          !FrameAsIndexed(stored, size, FrameDecodedSize(index, k))) {
        damagedResource = static_cast<WORD>(k + kFirstFrameId > 0xFFFF ? kIndexId
                                                                        : kFirstFrameId + k);
        return false;
      }
    }
    return true;
  }

  // Decodes the decoder's next frame into its slot; false when it failed.
  bool DecodeNext() {
    const uint32_t k = decodedFrames++;
    const int s = static_cast<int>(k % kSlots);
    const unsigned char* stored = nullptr;
    DWORD size = 0;
    const bool chained = (index.flags & kIndexFlagChained) && k > 0;
    if (k + kFirstFrameId > 0xFFFF || !StoredResource(static_cast<WORD>(kFirstFrameId + k), stored, size)) {
      slotError[s] = ERROR_CRC;  // a frame the index counts is missing
    } else {
      slotError[s] = DecodeFrame(context, stored, size, slot[s], FrameDecodedSize(index, k),
                                 chained ? slot[(k + kSlots - 1) % kSlots] : nullptr,
                                 chained ? FrameDecodedSize(index, k - 1) : 0);
    }
    return slotError[s] == ERROR_SUCCESS;
  }

  static DWORD WINAPI Run(LPVOID self) {
    State* state = static_cast<State*>(self);
    while (state->decodedFrames < state->index.frameCount) {
      WaitForSingleObject(state->freeSlots, INFINITE);
      if (InterlockedCompareExchange(&state->stopping, 0, 0)) break;
      bool ok = state->DecodeNext();
      ReleaseSemaphore(state->readySlots, 1, nullptr);
      // Every later frame refers back to this one: nothing more can be decoded.
      if (!ok) break;
    }
    return 0;
  }

  // The next frame, decoded and checked, for the writer; false (broken set)
  // when it could not be had.
  bool TakeFrame() {
    if (haveFrame) {
      ++frame;
      // The slot of the frame just finished. Without a thread there is no
      // semaphore, and the call fails harmlessly: nobody waits for the slot.
      ReleaseSemaphore(freeSlots, 1, nullptr);
    }
    haveFrame = false;
    offset = 0;
    if (frame >= index.frameCount) {
      broken = ERROR_INVALID_DATA;
      return false;
    }
    if (thread) {
      WaitForSingleObject(readySlots, INFINITE);
    } else {
      DecodeNext();  // no thread: the writer decodes in turn
    }
    haveFrame = true;
    DWORD error = slotError[frame % kSlots];
    if (error != ERROR_SUCCESS) {
      broken = error;
      damagedFrame = static_cast<long>(frame);
      return false;
    }
    return true;
  }

  // Passes `size` bytes of the stream to `file` (or over them, when file is
  // INVALID_HANDLE_VALUE or a write failed). The error of the first failure.
  DWORD Pass(HANDLE file, uint32_t size) {
    DWORD error = broken;
    while (size > 0 && broken == ERROR_SUCCESS) {
      if ((!haveFrame || offset == FrameDecodedSize(index, frame)) && !TakeFrame()) break;
      uint32_t left = FrameDecodedSize(index, frame) - offset;
      uint32_t n = size < left ? size : left;
      if (n > kWriteChunk) n = kWriteChunk;
      if (file != INVALID_HANDLE_VALUE && error == ERROR_SUCCESS &&
          !fileio::WriteWhole(file, slot[frame % kSlots] + offset, n))
        error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
      offset += n;
      size -= n;
    }
    if (error == ERROR_SUCCESS && size > 0) error = broken;
    return error;
  }
};

PayloadDecoder::~PayloadDecoder() { Stop(); }

bool PayloadDecoder::Start(uint32_t fileCount) {
  if (state_) return false;
  state_ = new (std::nothrow) State();
  if (!state_) return false;
  State& s = *state_;
  if (!LoadIndex(s.index) || s.index.fileCount != fileCount) {
    // An index that fails its checksum or does not add up: no file can be had.
    s.index = PayloadIndex();
    s.broken = ERROR_CRC;
    s.damagedResource = kIndexId;
    return false;
  }
  if (!s.FramesAsIndexed()) {
    s.index = PayloadIndex();
    s.broken = ERROR_CRC;
    return false;
  }
  s.context = ZSTD_createDCtx();
  for (int i = 0; i < kSlots && s.context; ++i) {
    s.slot[i] = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, s.index.frameCapacity, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!s.slot[i]) {
      s.broken = ERROR_NOT_ENOUGH_MEMORY;
      return false;
    }
  }
  if (!s.context) {
    s.broken = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  // No maximum in reach: a release beyond it would be refused and lost.
  s.freeSlots = CreateSemaphoreW(nullptr, kSlots, 0x7FFFFFFF, nullptr);
  s.readySlots = CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, nullptr);
  if (s.freeSlots && s.readySlots)
    s.thread = CreateThread(nullptr, 0, State::Run, &s, 0, nullptr);
  // Without the thread the frames are decoded in turn by the writer: slower,
  // the same bytes.
  return true;
}

bool PayloadDecoder::Next(uint32_t file, PayloadFileMaker* maker, FileIdentity* written) {
  if (!state_) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  State& s = *state_;
  if (file != s.nextFile || file >= s.index.fileCount) {
    // Out of order: the stream cannot say where this file's bytes are.
    SetLastError(s.broken != ERROR_SUCCESS ? s.broken : ERROR_INVALID_DATA);
    return false;
  }
  ++s.nextFile;
  const uint32_t size = PayloadFileSize(s.index, file);
  if (!maker) {
    s.Pass(INVALID_HANDLE_VALUE, size);
    return true;
  }
  // A file that cannot have its bytes is not created at all.
  if (s.broken != ERROR_SUCCESS) {
    SetLastError(s.broken);
    return false;
  }
  HANDLE out = maker->Make();
  if (out == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    s.Pass(INVALID_HANDLE_VALUE, size);  // the stream goes on to the next file
    SetLastError(error);
    return false;
  }
  DWORD error = s.Pass(out, size);
  DWORD volume = 0;
  if (error == ERROR_SUCCESS && written &&
      !(maker->Volume(volume) ? IdentifyFileOn(out, volume, *written) : IdentifyFile(out, *written)))
    error = GetLastError();
  // A cut or damaged file is no payload file: it goes, through its own handle.
  if (error != ERROR_SUCCESS) fileio::DeleteOnClose(out);
  CloseHandle(out);
  SetLastError(error);
  return error == ERROR_SUCCESS;
}

bool PayloadDecoder::DamagedFrame(long& frame, long& frames) const {
  frame = state_ ? state_->damagedFrame : -1;
  frames = state_ ? static_cast<long>(state_->index.frameCount) : 0;
  return frame >= 0;
}

bool PayloadDecoder::Damaged(WORD& resource) const {
  resource = state_ ? state_->damagedResource : 0;
  return resource != 0;
}

void PayloadDecoder::Stop() {
  if (!state_) return;
  State& s = *state_;
  if (s.thread) {
    InterlockedExchange(&s.stopping, 1);
    ReleaseSemaphore(s.freeSlots, kSlots, nullptr);  // wakes a decoder waiting for a slot
    WaitForSingleObject(s.thread, INFINITE);
    CloseHandle(s.thread);
  }
  if (s.freeSlots) CloseHandle(s.freeSlots);
  if (s.readySlots) CloseHandle(s.readySlots);
  for (unsigned char* p : s.slot)
    if (p) VirtualFree(p, 0, MEM_RELEASE);
  if (s.context) ZSTD_freeDCtx(s.context);
  delete state_;
  state_ = nullptr;
}

bool CompressedPayloadDigest(uint32_t file, unsigned char digest[32]) {
  PayloadIndex checked;
  const unsigned char* d = LoadIndex(checked) ? PayloadFileDigest(checked, file) : nullptr;
  if (!d) return false;
  std::memcpy(digest, d, kFileDigestSize);
  return true;
}
