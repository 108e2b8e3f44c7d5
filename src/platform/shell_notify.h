#pragma once
// Telling the rest of the system that something changed, and the file-system
// redirection of a 32-bit thread on 64-bit Windows.

namespace qx::platform {

// SHChangeNotify(SHCNE_ASSOCCHANGED).
void notifyAssociationsChanged();
// WM_SETTINGCHANGE "Environment" to every top-level window (5 s, abort if hung).
void broadcastEnvironmentChange();
// WM_FONTCHANGE posted to every top-level window.
void notifyFontsChanged();
// Has the desktop picture reloaded from the user's settings (SPI_SETDESKWALLPAPER).
void reloadDesktopWallpaper();
// Plays the default system sound.
void beep();

// Switches the calling thread's file-system redirection off; false when it
// could not (always in a 64-bit process, which is never redirected).
bool disableFsRedirection(void*& previous);
void revertFsRedirection(void* previous);

}  // namespace qx::platform
