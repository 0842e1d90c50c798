// Decisions over code-page-936 path bytes, composed commands and identifiers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/install_dir/path_logic.h"
#include "startup/run_form.h"

namespace {

// "乗" is 0x81 0x5C in code page 936: its second byte is the backslash.
const char kTrail5C[] = "\x81\x5c";

PathA Path(const char* text) {
  PathA p;
  EXPECT_TRUE(p.assign(text)) << text;
  return p;
}

TEST(RunForm, TableOfArgumentCounts) {
  struct Case {
    int argc;
    bool silent;
    RunForm form;
  } cases[] = {
      {1, false, RunForm::kInteractive}, {2, false, RunForm::kInteractive},
      {2, true, RunForm::kSD},           {3, true, RunForm::kSD},
      {4, true, RunForm::kS4},           {5, true, RunForm::kS5},
      {6, true, RunForm::kS6},           {7, true, RunForm::kSD},
      {8, true, RunForm::kSD},           {6, false, RunForm::kInteractive},
      {0, true, RunForm::kInteractive},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SelectRunForm(c.argc, c.silent), c.form) << "argc " << c.argc << " silent " << c.silent;
}

TEST(RunForm, IntegerArgumentsReadLikeWcstol) {
  struct Case {
    const wchar_t* text;
    long value;
  } cases[] = {{L"1", 1},     {L" 1", 1},   {L"+1", 1},  {L"-1", -1}, {L"1abc", 1},
               {L"abc", 0},   {L"", 0},     {L"\t 01", 1}, {L"0x1", 0}, {L"12", 12},
               {nullptr, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(ReadIntArgument(c.text), c.value) << (c.text ? "text" : "null");
}

// A share's root is "\\server\share", which no file call makes or opens as a
// folder: the directory chain starts below it as it starts below "C:\".
TEST(RootLength, DriveAndShare) {
  EXPECT_EQ(RootLength(L"C:\\Games\\DroVan"), 3u);
  EXPECT_EQ(RootLength(L"C:"), 2u);
  EXPECT_EQ(RootLength(L"\\\\server\\share\\DroVan"), 14u);
  EXPECT_EQ(RootLength(L"//server/share/DroVan"), 14u);
  EXPECT_EQ(RootLength(L"\\\\server\\share"), 14u);
  EXPECT_EQ(RootLength(L"\\Games"), 0u);
}

TEST(QuestionMarks, BecomeBlanks) {
  char text[] = "C:\\Program?Files\\DroVan?";
  EXPECT_EQ(QuestionMarksToSpaces(text), 24);
  EXPECT_STREQ(text, "C:\\Program Files\\DroVan ");
  char empty[] = "";
  EXPECT_EQ(QuestionMarksToSpaces(empty), 0);
  EXPECT_EQ(QuestionMarksToSpaces(nullptr), 0);
}

TEST(TrimTrailingBlanks, KeepsTheFirstByte) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"C:\\Games\\DroVan   ", "C:\\Games\\DroVan"},
               {"C:\\a b ", "C:\\a b"},
               {"   ", " "},
               {"", ""},
               {"C:\\x", "C:\\x"}};
  for (const Case& c : cases) {
    PathA p = Path(c.in);
    TrimTrailingBlanks(p);
    EXPECT_STREQ(p.c_str(), c.out) << c.in;
  }
}

TEST(Separators, NormaliseToSlashesKeepsTrailByteAndBuildsBackslashCopy) {
  std::string in = std::string("C:\\Games/") + kTrail5C + "\\sub";
  PathA dir = Path(in.c_str());
  PathA copy;
  NormaliseToSlashes(dir, copy);
  EXPECT_EQ(std::string(dir.c_str()), std::string("C:/Games/") + kTrail5C + "/sub");
  EXPECT_EQ(std::string(copy.c_str()), std::string("C:\\Games\\") + kTrail5C + "\\sub");
  // Bytes after the terminator are carried over unchanged.
  EXPECT_EQ(copy[dir.length()], 0);
}

TEST(Separators, TrailByteSurvivesTheWholeRoundTrip) {
  // A directory whose last character ends in 0x5C keeps that byte through the
  // slash pass, the backslash pass and the trailing-separator removal.
  std::string in = std::string("C:\\Games\\") + kTrail5C;
  PathA dir = Path(in.c_str());
  PathA copy;
  NormaliseToSlashes(dir, copy);
  EXPECT_EQ(std::string(dir.c_str()), std::string("C:/Games/") + kTrail5C);
  ASSERT_TRUE(dir.append('/'));
  SlashesToBackslashes(dir);
  EXPECT_EQ(std::string(dir.c_str()), std::string("C:\\Games\\") + kTrail5C + "\\");
  DropTrailingBackslash(dir);
  EXPECT_EQ(std::string(dir.c_str()), std::string("C:\\Games\\") + kTrail5C);
  DropTrailingBackslash(dir);  // the final 0x5C is a trail byte: it stays
  EXPECT_EQ(std::string(dir.c_str()), std::string("C:\\Games\\") + kTrail5C);
}

TEST(Separators, RealSeparatorAfterDoubleByteCharacterIsASeparator) {
  // "云" (D4 C6) followed by a real separator: the walk from the start knows
  // C6 is a trail byte, so the following 0x5C is a separator.
  PathA dir = Path("C:\\\xd4\xc6\\");
  DropTrailingBackslash(dir);
  EXPECT_STREQ(dir.c_str(), "C:\\\xd4\xc6");
  EXPECT_FALSE(IsGbkTrailByte("C:\\\xd4\xc6\\", 5));
  EXPECT_TRUE(IsGbkTrailByte("\x81\x5c", 1));
  EXPECT_FALSE(IsGbkTrailByte("\x81", 1));
  EXPECT_TRUE(EndsWithSeparator("C:\\\xd4\xc6\\"));
  EXPECT_TRUE(EndsWithSeparator("\\"));
  EXPECT_FALSE(EndsWithSeparator("C:\\Games\\\x81\x5c"));
  EXPECT_FALSE(EndsWithSeparator(""));
  EXPECT_FALSE(EndsWithSeparator(nullptr));
}

TEST(Separators, TrailingBackslashRules) {
  struct Case {
    const char* in;
    const char* normal;
    const char* enterForm;
  } cases[] = {
      {"C:\\Program Files\\DroVan_Intl\\", "C:\\Program Files\\DroVan_Intl",
       "C:\\Program Files\\DroVan_Intl"},
      {"C:\\", "C:", "C:\\"},
      {"\\", "", "\\"},
      {"D:\\a\\", "D:\\a", "D:\\a"},
      {"C:\\x", "C:\\x", "C:\\x"},
      // A final 0x5C that is the second byte of a character stays in both forms.
      {"C:\\Games\x81\x5c", "C:\\Games\x81\x5c", "C:\\Games\x81\x5c"},
      {"C:\\Games\x81\x5c\\", "C:\\Games\x81\x5c", "C:\\Games\x81\x5c"},
  };
  for (const Case& c : cases) {
    PathA a = Path(c.in), b = Path(c.in);
    DropTrailingBackslash(a);
    DropTrailingBackslashLong(b);
    EXPECT_STREQ(a.c_str(), c.normal) << c.in;
    EXPECT_STREQ(b.c_str(), c.enterForm) << c.in;
  }
}

TEST(Compose, QuotedCommandsAndTheirBounds) {
  PathA out;
  EXPECT_TRUE(ComposeQuotedCommand(out, "C:/Games/DroVan/", 0,
                                   "EventPost.exe BETA_INTL/4.4100.17710/0 install"));
  EXPECT_STREQ(out.c_str(), "\"C:/Games/DroVan/EventPost.exe\" BETA_INTL/4.4100.17710/0 install");
  EXPECT_TRUE(ComposeQuotedCommand(out, "C:\\Program Files\\Accel", '\\', "Uninstall.exe -s"));
  EXPECT_STREQ(out.c_str(), "\"C:\\Program Files\\Accel\\Uninstall.exe\" -s");
  EXPECT_TRUE(ComposeQuotedCommand(out, "C:/D/", 0, "unlayer.exe"));
  EXPECT_STREQ(out.c_str(), "\"C:/D/unlayer.exe\"");

  // 259 bytes fit, 260 do not; a refusal leaves nothing half-composed.
  std::string dir(259 - 2 - 5, 'd');
  EXPECT_TRUE(ComposeQuotedCommand(out, dir.c_str(), 0, "a.exe"));
  EXPECT_EQ(out.length(), 259u);
  dir += 'd';
  EXPECT_FALSE(ComposeQuotedCommand(out, dir.c_str(), 0, "a.exe"));
  EXPECT_TRUE(out.empty());
}

TEST(Compose, JoinPathRefusesWhatDoesNotFit) {
  PathA out;
  std::string a(200, 'a'), b(59, 'b');
  EXPECT_TRUE(JoinPath(out, a.c_str(), b.c_str()));
  EXPECT_EQ(out.length(), 259u);
  b += 'b';
  EXPECT_FALSE(JoinPath(out, a.c_str(), b.c_str()));
  EXPECT_TRUE(out.empty());
}

struct FakeEnv {
  const char* name;
  const char* value;  // null: unset
  bool tooLong;
};

EnvLookupResult LookupFake(const char* name, PathA& value, void* context) {
  auto* env = static_cast<FakeEnv*>(context);
  if (!env->value || std::strcmp(name, env->name) != 0) return EnvLookupResult::kUnset;
  if (env->tooLong) return EnvLookupResult::kTooLong;
  return value.assign(env->value) ? EnvLookupResult::kOk : EnvLookupResult::kTooLong;
}

TEST(TargetTemplate, Expansion) {
  std::string longCwd(254, 'c');
  longCwd = "C" + longCwd;  // no drive: still used as the current directory
  struct Case {
    const char* templ;
    FakeEnv env;
    const char* cwd;
    std::string expected;
  } cases[] = {
      {"{PROGRAMFILES}/DroVan_Intl", {"PROGRAMFILES", "C:\\Program Files", false}, "C:\\w",
       "C:\\Program Files\\DroVan_Intl"},
      {"{PROGRAMFILES}/DroVan_Intl", {"PROGRAMFILES", "D:\\Apps\\", false}, "C:\\w",
       "D:\\Apps\\DroVan_Intl"},
      // A value ending in a character whose second byte is 0x5C gets its separator.
      {"{PROGRAMFILES}/DroVan_Intl", {"PROGRAMFILES", "D:\\Apps\x81\x5c", false}, "C:\\w",
       "D:\\Apps\x81\x5c\\DroVan_Intl"},
      {"{PROGRAMFILES}/DroVan_Intl", {"PROGRAMFILES", nullptr, false}, "C:\\w",
       "C:\\program files\\drovan"},
      {"{PROGRAMFILES}/DroVan_Intl", {"PROGRAMFILES", "x", true}, "C:\\w",
       "C:\\program files\\drovan"},
      {"Games\\DroVan", {"X", nullptr, false}, "E:\\work", "E:\\work\\Games\\DroVan"},
      {"Games/DroVan", {"X", nullptr, false}, "E:\\work", "E:\\work\\Games\\DroVan"},
      {"D:/Abs/Dir", {"X", nullptr, false}, "E:\\work", "D:\\Abs\\Dir"},
      {"{PROGRAMFILES", {"PROGRAMFILES", "C:\\P", false}, "C:\\w", "C:\\program files\\drovan"},
      {"{PROGRAMFILES}", {"PROGRAMFILES", "C:\\P", false}, "C:\\w", "C:\\P\\"},
      {"Games", {"X", nullptr, false}, nullptr, "C:\\program files\\drovan"},
      {"Games", {"X", nullptr, false}, longCwd.c_str(), "C:\\program files\\drovan"},
  };
  for (Case& c : cases) {
    PathA dir = Path(c.templ);
    ExpandTargetTemplate(dir, LookupFake, &c.env, c.cwd);
    EXPECT_EQ(std::string(dir.c_str()), c.expected) << c.templ;
  }
}

TEST(TargetTemplate, OverlongVariableValueFallsBack) {
  std::string value = "C:\\" + std::string(250, 'v');
  FakeEnv env{"PROGRAMFILES", value.c_str(), false};
  PathA dir = Path("{PROGRAMFILES}/DroVan_Intl");
  ExpandTargetTemplate(dir, LookupFake, &env, "C:\\w");
  EXPECT_STREQ(dir.c_str(), "C:\\program files\\drovan");
}

TEST(SalesIdentifier, FromTheInstallersFileName) {
  struct Case {
    const char* path;
    bool found;
    const char* id;
  } cases[] = {
      {"C:\\dl\\setup+A1234.exe", true, "A1234"},
      {"C:\\dl\\setup+7.exe", true, "7"},
      {"C:\\dl\\setup+.exe", false, ""},
      {"C:\\dl\\setup.exe", false, ""},
      {"C:\\a+b\\setup.exe", false, ""},         // "+" outside the file-name part
      {"C:\\dl\\setup+x+y.z.exe", true, "x+y.z"},  // first "+" to last "."
      {"C:\\d.l\\setup+id", false, ""},            // last "." lies before the "+"
      // A 0x5C second byte in the identifier is no separator; a real separator
      // after a double-byte character is one.
      {"C:\\dl\\setup+\x81\x5c.exe", true, "\x81\x5c"},
      {"C:\\dl\\setup+A\x81\x5c" "B.exe", true, "A\x81\x5c" "B"},
      {"C:\\\xd4\xc6\\setup+A1.exe", true, "A1"},
      {"C:\\a+\xd4\xc6\\setup.exe", false, ""},
  };
  for (const Case& c : cases) {
    FixedStr<300> id;
    EXPECT_EQ(ExtractSalesIdentifier(c.path, id), c.found) << c.path;
    EXPECT_STREQ(id.c_str(), c.id) << c.path;
  }
  std::string longName = "C:\\setup+" + std::string(300, 'k') + ".exe";
  FixedStr<300> id;
  EXPECT_FALSE(ExtractSalesIdentifier(longName.c_str(), id));
  std::string fits = "C:\\setup+" + std::string(299, 'k') + ".exe";
  EXPECT_TRUE(ExtractSalesIdentifier(fits.c_str(), id));
  EXPECT_EQ(id.length(), 299u);
}

TEST(HeaderRecords, Usability) {
  EXPECT_TRUE(IsUsableRecord(L"云梭国际版.lnk"));
  EXPECT_TRUE(IsUsableRecord(L"Inno Setup Uninstall Log (b)"));
  EXPECT_FALSE(IsUsableRecord(L""));
  EXPECT_FALSE(IsUsableRecord(nullptr));
  EXPECT_FALSE(IsUsableRecord(L"..\\x"));
  EXPECT_FALSE(IsUsableRecord(L"a/b"));
}

TEST(BoundedString, RefusesInsteadOfOverflowing) {
  FixedStr<4> s;
  EXPECT_TRUE(s.assign("abc"));
  EXPECT_FALSE(s.append('d'));
  EXPECT_STREQ(s.c_str(), "abc");
  EXPECT_FALSE(s.assign("abcd"));
  EXPECT_STREQ(s.c_str(), "abc");
  s.truncate(1);
  EXPECT_STREQ(s.c_str(), "a");
  EXPECT_TRUE(s.append("bc"));
  EXPECT_EQ(s.last(), 'c');
}

}  // namespace

namespace {

TEST(EndsWithSeparator, TrailByteIsNoSeparator) {
  struct Case {
    const char* dir;
    bool ends;
  } cases[] = {
      {"C:\\Games\\", true},       {"C:/Games/", true},   {"C:\\Games", false}, {"", false},
      {"C:\\Games\\DV\x81\x5c", false},  // "乗" ends in 0x5C
      {"C:\\Games\\DV\x81\x5c\\", true},  {"\\", true},
  };
  for (const Case& c : cases) EXPECT_EQ(EndsWithSeparator(c.dir), c.ends) << c.dir;
  EXPECT_FALSE(EndsWithSeparator(nullptr));
}

TEST(JudgeInstallDir, TableOfDirectories) {
  const char* windows = "C:\\windows";
  struct Case {
    const char* text;
    const char* full;
    InstallDirVerdict verdict;
  } cases[] = {
      {"C:\\Games\\DroVan", "C:\\Games\\DroVan", InstallDirVerdict::kAllowed},
      {"C:/Games/DroVan/", "C:\\Games\\DroVan\\", InstallDirVerdict::kAllowed},
      {"rel", "C:\\Downloads\\rel", InstallDirVerdict::kAllowed},
      {"\\\\server\\share\\dir", "\\\\server\\share\\dir", InstallDirVerdict::kAllowed},
      {"C:\\Games\\DV\x81\x5c", "C:\\Games\\DV\x81\x5c", InstallDirVerdict::kAllowed},
      {"C:\\windowsX", "C:\\windowsX", InstallDirVerdict::kAllowed},
      {"C:\\Program Files\\windows", "C:\\Program Files\\windows", InstallDirVerdict::kAllowed},
      // Nothing, blanks, drive roots in their spellings.
      {"", "", InstallDirVerdict::kEmpty},
      {"   ", "C:\\", InstallDirVerdict::kEmpty},
      {"C:", "C:\\Downloads", InstallDirVerdict::kDriveRoot},
      {"C:\\", "C:\\", InstallDirVerdict::kDriveRoot},
      {"C:/", "C:\\", InstallDirVerdict::kDriveRoot},
      {"d:\\\\", "D:\\", InstallDirVerdict::kDriveRoot},
      {"C:\\Games\\..", "C:\\", InstallDirVerdict::kDriveRoot},
      {"\\", "C:\\", InstallDirVerdict::kDriveRoot},
      {"\\\\server\\share", "\\\\server\\share", InstallDirVerdict::kDriveRoot},
      {"\\\\server\\share\\", "\\\\server\\share\\", InstallDirVerdict::kDriveRoot},
      {"\\\\server", "\\\\server", InstallDirVerdict::kDriveRoot},
      // The Windows directory and below, in any case.
      {"C:\\windows", "C:\\windows", InstallDirVerdict::kWindowsDir},
      {"c:\\WINDOWS\\system32", "C:\\WINDOWS\\system32", InstallDirVerdict::kWindowsDir},
      {"C:\\Windows\\", "C:\\Windows\\", InstallDirVerdict::kWindowsDir},
      // Devices.
      {"C:\\Games\\CON", "\\\\.\\CON", InstallDirVerdict::kDeviceName},
      {"C:\\Games\\nul.txt\\x", "C:\\Games\\nul.txt\\x", InstallDirVerdict::kDeviceName},
      {"C:\\com1 \\x", "C:\\com1 \\x", InstallDirVerdict::kDeviceName},
      {"C:\\LPT9", "C:\\LPT9", InstallDirVerdict::kDeviceName},
      {"\\\\?\\C:\\x", "\\\\?\\C:\\x", InstallDirVerdict::kDeviceName},
      {"C:\\COM10", "C:\\COM10", InstallDirVerdict::kAllowed},
      {"C:\\CONSOLE", "C:\\CONSOLE", InstallDirVerdict::kAllowed},
      // Characters no file name holds; "?" is what a lossy conversion leaves.
      {"x", "C:\\Prog\\?\\DroVan_Intl", InstallDirVerdict::kIllegalCharacter},
      {"x", "C:\\a|b", InstallDirVerdict::kIllegalCharacter},
      {"x", "C:\\a:b", InstallDirVerdict::kIllegalCharacter},
      {"x", "C:\\a\tb", InstallDirVerdict::kIllegalCharacter},
      {"x", "C:\\\x81\x7c", InstallDirVerdict::kAllowed},  // 0x7C as a second byte
      // What no resolution gives: not absolute, empty or dot components.
      {"x", "Games\\x", InstallDirVerdict::kNotAbsolute},
      {"x", "C:\\a\\\\b", InstallDirVerdict::kNotAbsolute},
      {"x", "C:\\a\\..\\b", InstallDirVerdict::kNotAbsolute},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JudgeInstallDir(c.text, c.full, windows), c.verdict) << c.text << " -> " << c.full;
  // The directory and its separator fit 259 bytes: 258 bytes at most.
  std::string longPath = "C:\\" + std::string(257, 'L');
  EXPECT_EQ(JudgeInstallDir("x", longPath.c_str(), windows), InstallDirVerdict::kTooLong);
  EXPECT_EQ(JudgeInstallDir("x", longPath.substr(0, 259).c_str(), windows),
            InstallDirVerdict::kTooLong);
  EXPECT_EQ(JudgeInstallDir("x", longPath.substr(0, 258).c_str(), windows),
            InstallDirVerdict::kAllowed);
  EXPECT_EQ(JudgeInstallDir("x", (longPath.substr(0, 258) + "\\").c_str(), windows),
            InstallDirVerdict::kAllowed);
  // With the longest payload path below it (43 bytes): directory, separator and
  // that path fit 259 bytes, or none of those files could be written.
  EXPECT_EQ(JudgeInstallDir("x", longPath.substr(0, 215).c_str(), windows, 43),
            InstallDirVerdict::kAllowed);
  EXPECT_EQ(JudgeInstallDir("x", (longPath.substr(0, 215) + "\\").c_str(), windows, 43),
            InstallDirVerdict::kAllowed);
  EXPECT_EQ(JudgeInstallDir("x", longPath.substr(0, 216).c_str(), windows, 43),
            InstallDirVerdict::kTooLong);
  EXPECT_EQ(JudgeInstallDir(nullptr, "C:\\x", windows), InstallDirVerdict::kEmpty);
  // Without a known Windows directory only that test is skipped.
  EXPECT_EQ(JudgeInstallDir("C:\\windows", "C:\\windows", ""), InstallDirVerdict::kAllowed);
}

TEST(JudgeInstallDir, SecondBytesAreNeitherFoldedNorSeparators) {
  // 0x81 0x57 and 0x81 0x77 are two different characters; 0x81 0x5C is "乗".
  EXPECT_EQ(JudgeInstallDir("x", "C:\\\x81\x77", "C:\\\x81\x57"), InstallDirVerdict::kAllowed);
  EXPECT_EQ(JudgeInstallDir("x", "C:\\\x81\x57\\sub", "C:\\\x81\x57"),
            InstallDirVerdict::kWindowsDir);
  // "\\server\乗x" has one separator after the server: still a share root.
  EXPECT_EQ(JudgeInstallDir("x", "\\\\server\\\x81\x5cx", ""), InstallDirVerdict::kDriveRoot);
}

TEST(IsPathInside, SeparatorsCaseAndBoundaries) {
  struct Case {
    const wchar_t* path;
    const wchar_t* dir;
    bool inside;
  } cases[] = {
      {L"C:\\Games\\D\\drovan.exe", L"C:\\Games\\D", true},
      {L"C:\\Games\\D", L"C:\\Games\\D\\", true},
      {L"c:/games/d/x", L"C:\\GAMES\\D", true},
      {L"\"C:\\Games\\D\\Uninstall.exe\" -s", L"C:\\Games\\D", false},  // callers unquote
      {L"C:\\Games\\DX\\a", L"C:\\Games\\D", false},
      {L"C:\\Games", L"C:\\Games\\D", false},
      {L"D:\\Games\\D\\a", L"C:\\Games\\D", false},
      {L"C:\\x", L"", false},
      {L"C:\\x", L"\\", false},
      {L"C:\\Ä\\x", L"C:\\ä", false},  // only ASCII folds
  };
  for (const Case& c : cases) EXPECT_EQ(IsPathInside(c.path, c.dir), c.inside) << c.path;
  EXPECT_FALSE(IsPathInside(nullptr, L"C:\\x"));
}

// A key or link of an earlier install counts only where it names the install
// directory itself or a file directly in it: a parent of the target (a product
// in C:\Games when this one goes to C:\Games\D) or a folder below it is another
// product's.
TEST(IsSameDir, BothDirectionsAndNothingElse) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  } cases[] = {
      {L"C:\\Games\\D", L"c:/games/d/", true},
      {L"C:\\Games", L"C:\\Games\\D", false},
      {L"C:\\Games\\D", L"C:\\Games", false},
      {L"C:\\Games\\D\\x", L"C:\\Games\\D", false},
      {L"C:\\Games\\DX", L"C:\\Games\\D", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSameDir(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(IsSameDir(c.b, c.a), c.same) << c.b << " " << c.a;
  }
}

TEST(IsDirectlyIn, OnlyANameRightBelowTheDirectory) {
  struct Case {
    const wchar_t* path;
    const wchar_t* dir;
    bool in;
  } cases[] = {
      {L"C:\\Games\\D\\Uninstall.exe", L"C:\\Games\\D", true},
      {L"c:/games/d/drovan.exe", L"C:\\GAMES\\D\\", true},
      {L"C:\\Games\\D\\OtherGame\\Uninstall.exe", L"C:\\Games\\D", false},
      {L"C:\\Games\\D", L"C:\\Games\\D", false},
      {L"C:\\Games\\D\\", L"C:\\Games\\D", false},
      {L"C:\\Games\\D\\\\x.exe", L"C:\\Games\\D", false},
      {L"C:\\Games\\Uninstall.exe", L"C:\\Games\\D", false},
      {L"C:\\Games\\DX\\a.exe", L"C:\\Games\\D", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDirectlyIn(c.path, c.dir), c.in) << c.path;
  EXPECT_FALSE(IsDirectlyIn(nullptr, L"C:\\x"));
}

TEST(IsAsideNameOf, TheNameTheSuffixAndOneToFiveDigits) {
  struct Case {
    const wchar_t* entry;
    const wchar_t* name;
    bool aside;
  } cases[] = {
      {L"dvcore.dll.dvold12345", L"dvcore.dll", true},
      {L"DVCORE.DLL.DVOLD7", L"dvcore.dll", true},
      {L"dvcore.dll.dvold", L"dvcore.dll", false},
      {L"dvcore.dll.dvold123456", L"dvcore.dll", false},
      {L"dvcore.dll.dvold12x", L"dvcore.dll", false},
      {L"dvcore.dll", L"dvcore.dll", false},
      {L"xdvcore.dll.dvold1", L"dvcore.dll", false},
      {L"dvcore.dl.dvold1", L"dvcore.dll", false},
      {L"drovan.exe.dvold1", L"dvcore.dll", false},
      {L"dvcore.dll.dvold1", L"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAsideNameOf(c.entry, c.name), c.aside) << c.entry;
  EXPECT_FALSE(IsAsideNameOf(nullptr, L"dvcore.dll"));
}

}  // namespace
