// The static tables of one release. A new release changes only this directory
// and the payload resources.
#pragma once
#include <cstdint>

constexpr int kRecordSize = 260;

// A list is a signed 32-bit record count followed by exactly that many
// zero-padded 260-byte records of code-page-936 text.
template <int N>
struct RecordList {
  int32_t count;
  char records[N][kRecordSize];  // the list layout of the release tables
};

constexpr int kRemovalCount = 33;
constexpr int kUninstallCommandCount = 5;
// kPayloadCount: the number of files of the release folder the build scanned
// (tools/gen_payload.py), 141 in this release.
#include "payload_count.h"
constexpr uint16_t kPayloadFirstId = 5000;
constexpr uint16_t kReporterId = 3001;

struct InstallManifest {
  bool createShortcutsDefault;
  char defaultTargetDir[kRecordSize];  // the 260-byte record the state starts from
  const char* installDirName;
  const char* titleString;
  const char* licenceAddress;
  const char* displayName;
  const char* shortcutName;
  const char* startInstallEvent;
  const char* cancelInstallEvent;
  const char* quickInstallEvent;
  bool autorunDefault;
  bool launchAfterInstall;
  const char* uninstallerFileName;
  const char* clientFileName;  // the client program, started after an install
  const char* iconToolFileName;    // the icon tool for 32-bit Windows
  const char* iconTool64FileName;  // ... and for 64-bit Windows
  const char* encoderLibraryFileName;  // the library that encodes the sales identifier
  const char* quietUninstallCommand;
  const wchar_t* vendorSiteAddress;  // URLInfoAbout, URLUpdateInfo, HelpLink
  const wchar_t* publisher;
  const RecordList<kRemovalCount>* removalList;
  const RecordList<kUninstallCommandCount>* uninstallCommands;
  const RecordList<1>* firstInstallCommands;
  const RecordList<1>* reinstallCommands;
  const RecordList<kPayloadCount>* payloadList;
  // Files only an install of this product leaves in its directory (null-ended):
  // the removal list runs only where one of them is found.
  const char* const* previousInstallMarkers;
  // What the installer calls itself: the description of its Authenticode signature,
  // which Windows shows as the program's name when it asks for elevation
  // (scripts/release reads it and vendorSiteAddress from manifest.cpp), and the
  // FileDescription of its version resource (resources/dvinstall.rc).
  const wchar_t* setupDescription;
};

extern const InstallManifest kManifest;

// Views over any list regardless of its record count.
struct ListView {
  int32_t count;
  const char (*records)[kRecordSize];
};
template <int N>
inline ListView View(const RecordList<N>* list) {
  return ListView{list->count, list->records};
}
