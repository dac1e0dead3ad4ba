// A frame's graphics pixels: 0 until written, whether or not the buffer exists yet, through
// reads, comparisons and copies either way.
#include "platform/devices/frame_pixels.h"

#include <gtest/gtest.h>

namespace {

using pc::FramePixels;

TEST(FramePixels, UnwrittenPixelsAreZeroInReadsComparisonsAndCopies) {
  const FramePixels unwritten;
  EXPECT_EQ(unwritten[0], 0);
  EXPECT_EQ(unwritten[FramePixels::COUNT - 1], 0);

  FramePixels zeros;
  zeros[FramePixels::COUNT - 1] = 0;  // made, all 0
  EXPECT_EQ(zeros, unwritten);
  EXPECT_EQ(unwritten, zeros);

  FramePixels lit;
  lit[FramePixels::COUNT - 1] = 15;
  EXPECT_NE(lit, unwritten);
  EXPECT_NE(unwritten, lit);
  EXPECT_NE(lit, zeros);

  FramePixels copy = lit;
  EXPECT_EQ(copy, lit);
  EXPECT_EQ(copy[FramePixels::COUNT - 1], 15);
  copy[0] = 3;
  EXPECT_EQ(lit[0], 0) << "a copy has pixels of its own";

  copy = unwritten;
  EXPECT_EQ(copy[FramePixels::COUNT - 1], 0) << "an unwritten frame copied over a picture clears it";
  EXPECT_EQ(copy, unwritten);

  const FramePixels& same = lit;
  lit = same;
  EXPECT_EQ(lit[FramePixels::COUNT - 1], 15);
}

}  // namespace
