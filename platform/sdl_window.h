#pragma once
// Inside the platform layer only: the SDL objects behind the window roles.
#include "platform/window.h"

struct SDL_Window;
union SDL_Event;

// The game window, or null before StartPlatform / after ShutdownPlatform.
SDL_Window* MainSdlWindow();
// A window's rectangle on the desktop with its frame; empty for no window.
ScreenRect OuterWindowRect(SDL_Window* window);
// Window events of our other windows (the debug window) go to this handler.
using ExtraWindowEventHandler = void (*)(const SDL_Event& event);
void SetExtraWindowEventHandler(ExtraWindowEventHandler handler);
// Input side of the message step: every pumped event passes through here.
void HandleInputEvent(const SDL_Event& event);
// The active text-entry box takes its text and editing keys from the same events.
void HandleTextEntryEvent(const SDL_Event& event);
// Opens the game pads present at start and closes them at shutdown.
void OpenInputDevices();
void CloseInputDevices();
// Size of the back screen the window presents (the game screen).
void GetGameScreenSize(int& width, int& height);
