// The window's helper library: the table of SDL2 functions (sdl_functions.h), linked here and
// nowhere else.
#include "platform/frontend/window/sdl_functions.h"

extern "C" const pc::SdlFunctions* kestrelwick_sdl_functions() {
  static const pc::SdlFunctions functions{
      .SetHint = &SDL_SetHint,
      .GetError = &SDL_GetError,
      .InitSubSystem = &SDL_InitSubSystem,
      .QuitSubSystem = &SDL_QuitSubSystem,
      .GetCurrentVideoDriver = &SDL_GetCurrentVideoDriver,
      .CreateWindow = &SDL_CreateWindow,
      .DestroyWindow = &SDL_DestroyWindow,
      .CreateRenderer = &SDL_CreateRenderer,
      .DestroyRenderer = &SDL_DestroyRenderer,
      .GetRendererOutputSize = &SDL_GetRendererOutputSize,
      .CreateTexture = &SDL_CreateTexture,
      .DestroyTexture = &SDL_DestroyTexture,
      .UpdateTexture = &SDL_UpdateTexture,
      .SetRenderDrawColor = &SDL_SetRenderDrawColor,
      .RenderClear = &SDL_RenderClear,
      .RenderFillRect = &SDL_RenderFillRect,
      .RenderCopy = &SDL_RenderCopy,
      .RenderPresent = &SDL_RenderPresent,
      .PollEvent = &SDL_PollEvent,
      .PushEvent = &SDL_PushEvent,
      .StartTextInput = &SDL_StartTextInput,
  };
  return &functions;
}
