// How long the decoded skin pictures live: a thread's pictures until it gives
// them back, so threads that come and go (the custom page, opened again and
// again) never run the table out; and a picture not drawn is always logged.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/debug_log.h"
#include "controls/png_resource.h"
#include "controls/skin_pictures.h"
#include "winui/dpi_scale.h"

namespace {

constexpr WORD kStrip = 205;         // the test strip: 4 x 2 at 96 DPI, 6 x 3 at 120 DPI
constexpr WORD kNotAPicture = 9003;  // bytes that no decoder takes
constexpr WORD kAbsent = 9999;       // no resource at all

std::mutex logLock;
std::vector<std::string> logged;

void Capture(const char* line) {
  std::lock_guard<std::mutex> hold(logLock);
  logged.emplace_back(line);
}

// The lines logged while it lives.
class LogCapture {
 public:
  LogCapture() {
    std::lock_guard<std::mutex> hold(logLock);
    logged.clear();
    previous_ = SetDebugLogSink(Capture);
  }
  ~LogCapture() { SetDebugLogSink(previous_); }
  int Count(const std::string& part) const {
    std::lock_guard<std::mutex> hold(logLock);
    int n = 0;
    for (const std::string& line : logged)
      if (line.find(part) != std::string::npos) ++n;
    return n;
  }

 private:
  DebugLogSink previous_;
};

// Runs fn on a thread of its own, as the custom page runs, and waits for its end.
template <typename Fn>
void OnThread(Fn fn) {
  struct Call {
    static DWORD WINAPI Run(LPVOID self) {
      HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      (*static_cast<Fn*>(self))();
      if (SUCCEEDED(com)) CoUninitialize();
      return 0;
    }
  };
  HANDLE thread = CreateThread(nullptr, 0, Call::Run, &fn, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

class SkinPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CoInitialize(nullptr); }
  static void TearDownTestSuite() { CoUninitialize(); }
};

// Far more threads than the table has room for if none gave its pictures
// back; every one draws its whole set, at three DPIs and in both forms.
TEST_F(SkinPictures, ThreadsThatComeAndGoEachGetTheirPictures) {
  struct Want {
    UINT dpi;
    int width, height;
  } const wants[] = {{96, 4, 2}, {110, 4, 2}, {120, 6, 3}};
  LogCapture log;
  int threadsDrawnWhole = 0;
  constexpr int kThreads = 120;  // 120 x 6 pictures: nearly twice the table
  for (int i = 0; i < kThreads; ++i) {
    OnThread([&] {
      bool whole = true;
      for (const Want& want : wants)
        for (PictureForm form : {PictureForm::kAsDecoded, PictureForm::kPremultiplied}) {
          const winui::Image& picture = SkinPicture(kStrip, form, want.dpi);
          whole = whole && !picture.IsNull() && picture.GetWidth() == want.width &&
                  picture.GetHeight() == want.height;
        }
      if (whole) ++threadsDrawnWhole;
      ReleaseThreadPictures();
    });
  }
  EXPECT_EQ(threadsDrawnWhole, kThreads);
  EXPECT_EQ(log.Count("DVInstall: "), 0);
}

// What a thread gives back is freed (its bitmap is gone); another thread's
// pictures, here the test's own, stay as they were.
TEST_F(SkinPictures, AnEndedThreadsPicturesAreFreedAndNoOtherThreads) {
  winui::Image& mine = SkinPicture(kStrip, PictureForm::kPremultiplied, kBaseDpi);
  ASSERT_FALSE(mine.IsNull());
  const HBITMAP mineBitmap = mine.GetBitmap();
  HBITMAP theirs = nullptr;
  DWORD theirsTypeBefore = 0;
  OnThread([&] {
    const winui::Image& picture = SkinPicture(kStrip, PictureForm::kPremultiplied, kBaseDpi);
    theirs = picture.GetBitmap();
    theirsTypeBefore = GetObjectType(theirs);
    ReleaseThreadPictures();
  });
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(theirs, mineBitmap);  // a thread has its own copy
  EXPECT_EQ(theirsTypeBefore, static_cast<DWORD>(OBJ_BITMAP));
  EXPECT_EQ(GetObjectType(theirs), 0u) << "the ended thread's picture was not freed";
  EXPECT_EQ(&SkinPicture(kStrip, PictureForm::kPremultiplied, kBaseDpi), &mine);
  EXPECT_EQ(mine.GetBitmap(), mineBitmap);
  EXPECT_EQ(GetObjectType(mineBitmap), static_cast<DWORD>(OBJ_BITMAP));
}

// A picture that cannot be drawn comes back empty and says so, once per
// thread however often it is asked for.
TEST_F(SkinPictures, APictureNotDecodedIsLoggedOnce) {
  struct Case {
    WORD id;
    UINT dpi;
    const char* line;
  } const cases[] = {
      {kNotAPicture, 96, "DVInstall: picture 9003 (as decoded, 96 dpi) not decoded"},
      {kAbsent, 96, "DVInstall: picture 9999 (as decoded, 96 dpi) not decoded"},
      // Between two scales the picture is made from two that are missing.
      {kAbsent, 110, "DVInstall: picture 9999 (as decoded, 110 dpi) not decoded"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    OnThread([&] {
      for (int again = 0; again < 3; ++again)
        EXPECT_TRUE(SkinPicture(c.id, PictureForm::kAsDecoded, c.dpi).IsNull()) << c.id;
      ReleaseThreadPictures();
    });
    EXPECT_EQ(log.Count(c.line), 1) << c.line;
  }
}

// The same pixels as the picture decoded on its own: every thread's, in a bitmap
// of its own.
bool SamePixels(const winui::Image& a, const winui::Image& b) {
  if (a.IsNull() || b.IsNull() || a.GetWidth() != b.GetWidth() ||
      a.GetHeight() != b.GetHeight() || a.HasAlphaChannel() != b.HasAlphaChannel())
    return false;
  for (int y = 0; y < a.GetHeight(); ++y)
    if (std::memcmp(static_cast<const uint8_t*>(a.GetBits()) + a.GetPitch() * y,
                    static_cast<const uint8_t*>(b.GetBits()) + b.GetPitch() * y,
                    a.GetWidth() * 4) != 0)
      return false;
  return true;
}

TEST_F(SkinPictures, EveryThreadDrawsThePixelsAsDecoded) {
  struct Case {
    UINT dpi;
    WORD resource;  // the set drawn for that scale
  } const cases[] = {{96, kStrip}, {120, 12505}};
  for (const Case& c : cases)
    for (PictureForm form : {PictureForm::kAsDecoded, PictureForm::kPremultiplied}) {
      winui::Image reference;
      ASSERT_TRUE(LoadPngResource(&reference, c.resource, L"PNG"));
      if (form == PictureForm::kPremultiplied) PremultiplyAlpha(&reference);
      const winui::Image& mine = SkinPicture(kStrip, form, c.dpi);
      EXPECT_TRUE(SamePixels(mine, reference)) << c.dpi;
      bool same = false;
      HBITMAP theirs = nullptr;
      OnThread([&] {
        const winui::Image& picture = SkinPicture(kStrip, form, c.dpi);
        theirs = picture.GetBitmap();
        same = SamePixels(picture, reference);
        ReleaseThreadPictures();
      });
      EXPECT_TRUE(same) << c.dpi << " " << static_cast<int>(form);
      EXPECT_NE(theirs, mine.GetBitmap()) << c.dpi;
    }
}

// A thread that fills its table is refused the next picture, and the refusal is
// logged; once it gives its pictures back there is room again. The shared
// pixels, full long before, leave a thread to decode a picture for itself: drawn
// all the same, and said.
TEST_F(SkinPictures, AFullTableRefusesAndLogs) {
  LogCapture log;
  OnThread([&] {
    int taken = 0;
    // Each DPI is another picture; an absent one decodes to nothing at once.
    while (taken < 1000 && log.Count("no room for picture") == 0)
      SkinPicture(kAbsent, PictureForm::kAsDecoded, 1000 + taken++);
    EXPECT_GT(taken, 300);
    EXPECT_EQ(log.Count("DVInstall: no room for picture 9999 (as decoded, "), 1);
    EXPECT_GE(log.Count(" decoded for this thread alone: "), 1);
    EXPECT_TRUE(SkinPicture(kStrip, PictureForm::kAsDecoded, 115).IsNull());
    EXPECT_EQ(log.Count("DVInstall: no room for picture 205 (as decoded, 115 dpi)"), 1);
    ReleaseThreadPictures();
    const winui::Image& alone = SkinPicture(kStrip, PictureForm::kAsDecoded, 115);
    EXPECT_FALSE(alone.IsNull());
    EXPECT_EQ(alone.GetHeight(), 2);  // the 125 % strip cut down
    EXPECT_EQ(log.Count("DVInstall: picture 205 (as decoded, 115 dpi) decoded for this thread "
                        "alone"),
              1);
    ReleaseThreadPictures();
  });
}

}  // namespace
