#include "startup/running_client.h"

#include "manifest/manifest.h"
#include "startup/usage_event.h"

namespace {
struct Search {
  HWND found;
};

BOOL CALLBACK CheckWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  // Only a window whose mark holds its own handle is the client.
  if (GetPropW(window, kClientWindowMark) == window) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

HWND FindRunningClient() {
  Search search = {nullptr};
  EnumWindows(CheckWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool AskToCloseRunningClient(ClientCheckForm form, ClientPrompt prompt) {
  HWND client = FindRunningClient();
  if (!client) return false;
  const wchar_t* text = form == ClientCheckForm::kWelcome
                            ? L"安装程序检测到国际版云梭正在运行\n是否关闭程序继续安装？"
                            : L"安装程序检测到云梭正在运行\n是否关闭程序继续安装？";
  if (prompt(text, MB_YESNO, GetActiveWindow()) == IDYES) {
    PostMessageW(client, WM_CLOSE, 1, 0);
    return false;
  }
  // The pages judge the package before they ask: the reporter is not refused here.
  if (form == ClientCheckForm::kWelcome) (void)ReportUsageEvent(kManifest.cancelInstallEvent);
  return true;
}
