// The SDL2 functions the window uses, as a table handed out by the window's helper library
// (libkestrelwick-sdl.so, built from sdl_functions_entry.cpp), which alone links SDL2: a program
// that opens no window never loads SDL2 and what it brings (X11, Wayland, the sound servers).
#pragma once

#include <SDL2/SDL.h>

namespace pc {

struct SdlFunctions {
  decltype(&SDL_SetHint) SetHint;
  decltype(&SDL_GetError) GetError;
  decltype(&SDL_InitSubSystem) InitSubSystem;
  decltype(&SDL_QuitSubSystem) QuitSubSystem;
  decltype(&SDL_GetCurrentVideoDriver) GetCurrentVideoDriver;
  decltype(&SDL_CreateWindow) CreateWindow;
  decltype(&SDL_DestroyWindow) DestroyWindow;
  decltype(&SDL_CreateRenderer) CreateRenderer;
  decltype(&SDL_DestroyRenderer) DestroyRenderer;
  decltype(&SDL_GetRendererOutputSize) GetRendererOutputSize;
  decltype(&SDL_CreateTexture) CreateTexture;
  decltype(&SDL_DestroyTexture) DestroyTexture;
  decltype(&SDL_UpdateTexture) UpdateTexture;
  decltype(&SDL_SetRenderDrawColor) SetRenderDrawColor;
  decltype(&SDL_RenderClear) RenderClear;
  decltype(&SDL_RenderFillRect) RenderFillRect;
  decltype(&SDL_RenderCopy) RenderCopy;
  decltype(&SDL_RenderPresent) RenderPresent;
  decltype(&SDL_PollEvent) PollEvent;
  decltype(&SDL_PushEvent) PushEvent;
  decltype(&SDL_StartTextInput) StartTextInput;
};

inline constexpr const char* SDL_HELPER_LIBRARY = "libkestrelwick-sdl.so";
inline constexpr const char* SDL_HELPER_ENTRY = "kestrelwick_sdl_functions";

}  // namespace pc
