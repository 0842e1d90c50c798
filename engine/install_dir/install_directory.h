// The held places the install writes into, and the one question asked of them.
//
// JudgedDir: a folder held open as the one judged, known by what the file system
// calls it (volume and file index), not by its name. When its name no longer leads
// to the held folder (renamed, or replaced by a link to somewhere else), it has
// changed: once no, always no. The folders of links outside the install directory,
// TEMP and the install's config\ folder are held so.
//
// InstallDirectory: the install directory's door. Detect holds the directory (made
// when missing); from then on every act below it (make a folder, open a folder,
// make a new file, delete, take back, confirm a written file, run a program or
// load a library it wrote) goes through this object, which reaches the entry below
// the held directory's handle and asks whether the directory is still itself, once,
// where the answer can change what is done: when a folder is first opened, and at
// the last moment of an act that cannot be taken back (a rename aside, a delete,
// a start). A new file made below a held folder's handle lands in that folder
// whatever its name leads to meanwhile, and is not asked about. Every question is
// answered in this unit.
#pragma once
#include <windows.h>

#include "base/fixed_str.h"
#include "engine/file_ops.h"
#include "engine/install_dir/install_dirs.h"

class DirectoryPins;
class HeldFile;

class JudgedDir final {
 public:
  JudgedDir() = default;
  ~JudgedDir();
  JudgedDir(const JudgedDir&) = delete;
  JudgedDir& operator=(const JudgedDir&) = delete;

  // Holds dir, as the judgement followed it, when it exists; false (nothing held)
  // when it does not exist yet.
  bool HoldExisting(const wchar_t* dir);
  // Holds dir itself (right after the install made it, a folder a link is written
  // into), reached from the open folder `root`, which dir's first `start`
  // characters name, one folder at a time below its parent's handle
  // (OpenFolderChain): a link standing at any folder's name on the way, not only
  // at the last, is not held, and the folder counts as changed. With `make`, the
  // folders missing are made so (recorded in `made`, when not null); one that
  // cannot be made, or a file in the way, is no change: nothing is held. dir
  // and root the same folder (start its length): root itself is held.
  bool HoldBelow(HANDLE root, const wchar_t* dir, size_t start, bool make, MadeChain* made);

  // The folder's name still leads to the held folder. Before anything is held
  // there is nothing that could have changed. Once no, always no.
  bool Still();

  // A new file `name` in the open folder `folder` (this one or one below it),
  // created below the folder's handle: wherever the folder's path leads meanwhile,
  // the file is made in the folder that was opened. A plain file in the way is renamed aside through
  // its own handle (this folder asked at the last moment), the new file created,
  // the old one deleted through that handle (one in use stays aside: the install's
  // sweep, InstallDirectory::RemoveAsideOf); once the folder answered, a link in the
  // way is removed itself below the folder's handle, a folder or a read-only file
  // kept (ERROR_ACCESS_DENIED), an entry the system reached through a link left
  // alone (ERROR_CANT_ACCESS_FILE), nothing ever by its path.
  // `created` tells whether nothing stood there before (the run may take such a
  // file back).
  HANDLE CreateFileBelow(HANDLE folder, const wchar_t* name, bool& created);

  // The entry `name` (one component) of the open folder `folder` deleted; with
  // `tree`, a folder with everything below it. Each entry is opened below its
  // folder's handle without following a link and found to be that folder's own
  // (IsEntryBelow), never reached by its path again; a link is removed itself,
  // never descended; an entry reached elsewhere is left alone. Every delete asks
  // this folder at its last moment and is taken back when it answers no (nothing
  // more is deleted then). At most 32 folders deep.
  void DeleteBelow(HANDLE folder, const wchar_t* name, bool tree);

  // The open entry (opened with DELETE access) set to go when it closes, this
  // folder asked once more, and the delete taken back when it answers no. Where a
  // system deletes by the name the handle was opened with (Wine), a folder above
  // replaced since would send the delete elsewhere. True when it is set to go.
  bool DeleteOpened(HANDLE entry);

  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool changed() const { return changed_; }
  HANDLE handle() const { return handle_; }
  // The held folder's volume (what GetFileInformationByHandle calls it).
  DWORD volume() const { return identity_.volume; }

 private:
  bool Take(HANDLE handle);
  void DeleteEntryBelow(HANDLE folder, const wchar_t* name, bool tree, int depth);
  void DeleteChildren(HANDLE dir, int depth);
  HANDLE ReplaceBelow(HANDLE folder, const wchar_t* name, HANDLE old);
  DWORD ClearBelow(HANDLE folder, const wchar_t* name, DWORD heldError);

  PathW path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  FileIdentity identity_ = {};
  bool changed_ = false;
};

class InstallDirectory final {
 public:
  // The directory's forms (its judged path) and the pins of the folders above it.
  InstallDirectory(const InstallDirs& dirs, DirectoryPins& pins);
  ~InstallDirectory();
  InstallDirectory(const InstallDirectory&) = delete;
  InstallDirectory& operator=(const InstallDirectory&) = delete;

  // Detect: the directory held as the judgement followed it when it exists;
  // otherwise made now and held as itself, before anything reads or deletes below
  // its name, reached from the deepest folder pinned one folder at a time (a link
  // put at the directory's name, or at a folder made on the way, is never held:
  // the directory then counts as changed). A directory that cannot be made is the
  // payload's to try again and to log; a plain file at the name stays the
  // payload's too.
  void Hold();

  // The question of the plan's gates and of Verify: the directory's name still
  // leads to the held directory. Once no, always no.
  bool Still() { return place_.Still(); }
  bool changed() const { return place_.changed(); }
  bool held() const { return place_.held(); }
  // The directory's volume, which every file made below it lies on; false while
  // nothing is held.
  bool Volume(DWORD& volume) const {
    volume = place_.volume();
    return place_.held();
  }

  // The removal list's entry at path (below the directory; a folder when `tree`):
  // its folders opened below the held directory, each its parent's own (a folder
  // on the way that is a link leads outside: nothing is deleted), the entry deleted
  // below its folder's handle (JudgedDir::DeleteBelow).
  void RemoveEntry(const PathW& path, bool tree);

  // The payload folder path[0, folderEnd) (a payload file's path up to its last
  // separator), made and held: the directory asked first; each folder made or opened
  // below its parent's handle and found its parent's own, a link standing where one
  // belongs removed itself through its parent's handle and a real folder made in
  // its place, the folders made recorded for taking back; then opened for its files
  // and proved once more. The handle stays the door's (the last folders are kept
  // open: a folder proved once is not proved again for its next file) until
  // CloseFolders. INVALID_HANDLE_VALUE, `error` telling why, when it cannot be had.
  HANDLE PayloadFolder(const PathW& path, size_t folderEnd, DWORD& error);
  // The folders kept open by PayloadFolder closed.
  void CloseFolders();

  // A new file `name` below `folder` (a folder the door opened, or null for the
  // directory itself), path its full path (JudgedDir::CreateFileBelow). A
  // directory that could never be held: by path, as a folder outside the install's
  // hold would be.
  HANDLE NewFile(HANDLE folder, const wchar_t* name, const wchar_t* path, bool& created);

  // A folder below the directory (config\, which the sales identifier goes into),
  // path[start, end) made or opened below the held directory one folder at a time,
  // each found its parent's own entry, and held as `folder`; the directory asked.
  bool HoldFolder(JudgedDir& folder, const PathW& path, size_t start);
  // The file written through `file` in `folder` (HoldFolder) stays only while the
  // folder and the directory are both still themselves and it was written whole.
  bool KeepWritten(JudgedDir& folder, HANDLE file, bool whole);

  // The files left renamed aside ("<name>.dvold<digits>") beside the file at path,
  // each opened below its folder held as itself, found its own plain entry and
  // deleted through that handle; one still in use stays for the next sweep.
  void RemoveAsideOf(const PathW& path);

  // The payload file at path, written by this run as `identity`, is still that file
  // where its path leads.
  bool FileStill(const PathW& path, const FileIdentity& identity);

  // The directory changed under the install: the file this run made at path taken
  // back while its path still leads to the very entry made; then the folders this
  // run made, deepest first (a folder that still holds something stays).
  void TakeBackFile(const PathW& path, const FileIdentity& identity);
  void TakeBackFolders();

  // A program this run wrote at path (resource id of "IDV") started, held as those
  // bytes (RunWrittenProgram), the directory asked first. A program that is not
  // there, or is a folder, is passed over (true) when `passOverMissing`. False only
  // when it was not run for being another file than the one written.
  bool RunProgram(const PathW& path, WORD id, const wchar_t* commandLine, DWORD waitMs,
                  bool passOverMissing);

  // The library this run wrote at path held as the bytes of resource id of "IDV"
  // (HeldFile), the directory asked first; it is loaded while `held` holds it.
  bool HoldLibrary(HeldFile& held, const wchar_t* path, WORD id);

 private:
  static constexpr int kKeptFolders = 8;

  enum class LinkAt { kNone, kRemoved, kStays };

  void HoldFromPins(bool make);
  void RecordMade(const PathW (&missing)[16], int count);
  void RecordMade(const PathW& path, size_t end, HANDLE folder);
  LinkAt RemoveLinkBelow(HANDLE folder, const wchar_t* name);
  HANDLE MakeBelow(HANDLE from, const PathW& path, size_t start, size_t end);
  HANDLE KeptAbove(const PathW& path, size_t folderEnd, size_t& length) const;

  const InstallDirs& dirs_;
  DirectoryPins& pins_;
  JudgedDir place_;
  size_t base_;  // the directory's part, in UTF-16 units, of every path below it

  // The payload folders last opened and proved, by path[0, length).
  PathW keptPath_[kKeptFolders];
  HANDLE kept_[kKeptFolders];
  int keptCount_ = 0;
  int keptNext_ = 0;
};
