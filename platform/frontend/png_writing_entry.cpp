// The PNG helper library: the table of its encoder (png_writing.h), linked with libpng here and
// nowhere else in the PC.
#include "platform/frontend/png_writing.h"
#include "platform/frontend/rgb_png.h"

extern "C" const pc::PngWriting* kestrelwick_png_writing() {
  static const pc::PngWriting writing{.rgb = &pc::encode_rgb_png};
  return &writing;
}
