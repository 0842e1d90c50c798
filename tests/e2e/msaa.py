"""MSAA roles and states (oleacc.h) as the tests name them, for the readings of
uiprobe.exe --accessible and of the controls test program (tests/e2e/msaa_reader.h)."""

# Roles.
CLIENT, LINK, GRAPHIC, STATIC_TEXT, EDITABLE_TEXT, PUSH_BUTTON, CHECK_BUTTON, PROGRESS_BAR = (
    10, 30, 40, 41, 42, 43, 44, 48)
# States.
UNAVAILABLE, CHECKED, READONLY, INVISIBLE, LINKED = 0x1, 0x10, 0x40, 0x8000, 0x400000
# The states a table row names; a row's set must equal the control's state in these bits.
TRACKED = UNAVAILABLE | CHECKED | READONLY | INVISIBLE | LINKED
