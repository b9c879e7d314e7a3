// The arithmetic of the window design that both front-ends rely on: twips
// to pixels, centring, the splash gradient row by row, and the faces that
// stand in for missing ones.
#include <gtest/gtest.h>

#include <cstring>

#include "windows/design/design.h"
#include "windows/design/splash_gradient.h"
#include "windows/design/twips.h"

namespace {

using azl::design::Rgb;

TEST(Twips, ConvertAtTheSystemsDpiRoundingToTheNearestPixel) {
  EXPECT_EQ(azl::design::TwipsToPixels(7395, 96), 493);   // 15 twips a pixel
  EXPECT_EQ(azl::design::TwipsToPixels(7395, 144), 740);  // 739.5 rounds up
  EXPECT_EQ(azl::design::TwipsToPixels(8, 96), 1);        // 0.53 of a pixel
  EXPECT_EQ(azl::design::TwipsToPixels(7, 96), 0);
  EXPECT_EQ(azl::design::PixelsToTwips(240, 96), 3600);
  EXPECT_EQ(azl::design::PixelsToTwips(240, 120), 2880);
}

TEST(Twips, CentringRoundsTheDifferenceHalfToEvenThenTruncates) {
  EXPECT_EQ(azl::design::CentredTwips(15360, 6600), 4380);
  EXPECT_EQ(azl::design::CentredTwips(15360.5, 6600), 4380);  // 8760.5 -> 8760
  EXPECT_EQ(azl::design::CentredTwips(15361.5, 6600), 4381);  // 8761.5 -> 8762
  EXPECT_EQ(azl::design::CentredTwips(6600, 6601), 0);        // -1 \ 2 truncates to 0
  EXPECT_EQ(azl::design::CentredTwips(6600, 6603), -1);
}

struct GradientCase {
  double height;  // client height in pixels
  int row;
  int green, blue;  // red is always 96
};

// Worked out by hand: step = (rounded height div 256) + 1, blue = 256 -
// (row div step), green = height - row rounded half to even, both capped at
// 255.
const GradientCase kGradient[] = {
    {248, 0, 248, 255},    // under 256 rows: step 1, blue 256 capped
    {248, 1, 247, 255},
    {248, 100, 148, 156},
    {248, 247, 1, 9},      // the last visible row
    {248, 248, 0, 8},      // the row past it, still computed
    {256, 1, 255, 255},    // step 2: blue stays 255 for rows 0 to 3
    {256, 2, 254, 255},
    {256, 4, 252, 254},
    {600, 0, 255, 255},    // step 3, green capped
    {600, 299, 255, 157},
    {600, 400, 200, 123},
    {600, 600, 0, 56},
    {300.5, 100, 200, 206},  // 200.5 rounds down to the even 200
    {300.5, 101, 200, 206},  // 199.5 rounds up to the even 200
    {300.5, 102, 198, 205},
};

TEST(SplashGradient, RowColoursFollowTheSixteenBitRules) {
  for (const GradientCase& c : kGradient) {
    SCOPED_TRACE(testing::Message() << "height " << c.height << " row " << c.row);
    const std::vector<Rgb> rows = azl::design::SplashGradientRows(c.height);
    ASSERT_LT(static_cast<std::size_t>(c.row), rows.size());
    EXPECT_EQ(rows[static_cast<std::size_t>(c.row)], (Rgb{96, c.green, c.blue}));
  }
}

TEST(SplashGradient, RowsRunFromZeroToTheRoundedHeight) {
  EXPECT_EQ(azl::design::SplashGradientRows(248).size(), 249u);
  EXPECT_EQ(azl::design::SplashGradientRows(300.5).size(), 301u);  // 300.5 rounds to 300
  EXPECT_EQ(azl::design::SplashGradientRows(301.5).size(), 303u);  // 301.5 rounds to 302
}

TEST(StandInFamily, NamesAFreeFaceForEachWindowsFaceOfTheDesign) {
  for (const char* face : {"Arial", "MS Sans Serif", "Courier New", "Small Fonts",
                           "Comic Sans MS"}) {
    SCOPED_TRACE(face);
    EXPECT_NE(azl::design::StandInFamily(face), nullptr);
  }
  EXPECT_STREQ(azl::design::StandInFamily("Courier New"), "Liberation Mono");
  EXPECT_EQ(azl::design::StandInFamily("Liberation Sans"), nullptr);
}

}  // namespace
