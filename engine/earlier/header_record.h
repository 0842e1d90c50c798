// The header of an earlier installation's uninstall data: "uninstall.dat" of
// this installer and Inno Setup's "unins000.dat" both begin with a 64-byte and
// a 128-byte text field. Platform-free; previous_install.cpp reads the file and
// converts the records.
#pragma once
#include <cstddef>

#include "base/fixed_str.h"

constexpr size_t kHeaderRecord1Size = 64;
constexpr size_t kHeaderRecord2Size = 128;
constexpr size_t kHeaderSize = kHeaderRecord1Size + kHeaderRecord2Size;

// The two records as code-page-936 text.
struct HeaderRecords {
  FixedStr<kHeaderRecord1Size + 1> record1;
  FixedStr<kHeaderRecord2Size + 1> record2;
};

// Takes the records from the first `size` bytes of the file (bytes past `size`
// are not read: a short file yields empty or shorter records). Each record
// ends at its first zero byte or at the end of its field.
void SplitHeaderRecords(const char* bytes, size_t size, HeaderRecords& records);

// Record 1 names a desktop link only when it is usable and does not begin with
// "Inno" (the identification text of Inno Setup's log).
bool IsDesktopLinkRecord(const wchar_t* record1);

// True when the uninstall data is what this installer writes: `size` bytes in
// all, 192 + 128 x n, beginning (`header`, its first kHeaderSize bytes) with
// record 1 exactly `linkName` and record 2 exactly `displayName`, each padded
// with zero bytes. Only such a file marks an earlier install of this product;
// a file of another shape in the directory is no sign of one.
bool IsOwnUninstallData(const char* header, size_t size, const char* linkName,
                        const char* displayName);

// True when an Inno Setup uninstall log (unins000.dat) is this product's: record
// 1 begins with Inno Setup's identification text and record 2, the application
// id whose Uninstall key is "<id>_is1", is exactly `displayName`. Another
// product's log in the directory is no sign of an earlier install of this one.
bool IsProductInnoLog(const char* header, size_t size, const char* displayName);
