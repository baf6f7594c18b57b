#pragma once
// Inside the platform layer only: the SDL objects behind the window roles.
struct SDL_Window;
union SDL_Event;

// The game window, or null before StartPlatform / after ShutdownPlatform.
SDL_Window* MainSdlWindow();
// Window events of our other windows (the debug window) go to this handler.
using ExtraWindowEventHandler = void (*)(const SDL_Event& event);
void SetExtraWindowEventHandler(ExtraWindowEventHandler handler);
// Input side of the message step: every pumped event passes through here.
void HandleInputEvent(const SDL_Event& event);
// Opens the game pads present at start and closes them at shutdown.
void OpenInputDevices();
void CloseInputDevices();
// Size of the back screen the window presents (the game screen).
void GetGameScreenSize(int& width, int& height);
