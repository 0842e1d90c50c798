// Finding a running client by its window mark and asking it to close.
#pragma once
#include <windows.h>

constexpr const wchar_t* kClientWindowMark = L"{7D3E91A4-C25B-4f06-8E1D-3B9A60F2C847}";

enum class ClientCheckForm { kWelcome, kCustomPage };

HWND FindRunningClient();
// Shows text with two buttons (kind MB_YESNO) owned by owner; answers IDYES or
// IDNO. The wizard passes its skinned message box.
using ClientPrompt = int (*)(const wchar_t* text, int kind, HWND owner);

// True: the installer stops (the user declined); false: go on.
bool AskToCloseRunningClient(ClientCheckForm form, ClientPrompt prompt);
