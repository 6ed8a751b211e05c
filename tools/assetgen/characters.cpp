// The four characters, one per seat, as small pixel art: row 0 walks towards the
// viewer, rows 1 to 3 walk left, right and away; four frames per row.
#include <algorithm>
#include <cmath>

#include "shell/asset_table.h"
#include "tools/assetgen/pictures.h"

namespace assetgen {

namespace {

// The first character's size serves all four. The drawing below uses fixed coordinates, centred on
// x = 10 with the shoes on rows 26 and 27, so it does not scale when the table changes.
constexpr int FrameW = shell::files::Characters[0].frameWidth, FrameH = shell::files::Characters[0].frameHeight;

// Picks more than the hat: DrawBody also gives Cap a broader body and overall straps.
enum Headwear { WizardHat, Cap, LongHair, Hood };

struct Look {
  Headwear headwear;
  Rgba cloth, clothDark, accent, hair, skin;
  bool robe;  // long garment that hides most of the legs
};

const Rgba Skin{255, 214, 170}, Shoe{70, 48, 40}, Eye{30, 24, 40}, Blush{255, 150, 150};

// The seat colour dresses the character, and a darker shade of it does the shadows, sleeves and
// trousers. seat indexes SeatShades before the switch, so the default case is no guard against a
// bad seat. The values follow the field order of Look.
Look LookOf(int seat) {
  Rgba c = SeatShades[seat], d = Shade(c, 0.68f);
  switch (seat) {
    case 0: return {WizardHat, c, d, {255, 230, 80}, {90, 60, 40}, Skin, true};
    case 1: return {Cap, c, d, {250, 250, 250}, {50, 36, 30}, Skin, false};
    case 2: return {LongHair, c, d, {255, 120, 40}, {190, 90, 40}, Skin, true};
    default: return {Hood, c, d, {255, 250, 200}, d, Skin, false};
  }
}

// The right and bottom ends are exclusive, and a width or height of 0 draws nothing, which
// DrawHead relies on for the long hair.
void Rect(Image& im, int x, int y, int w, int h, Rgba c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) Put(im, i, j, c);
}

void Oval(Image& im, float cx, float cy, float rx, float ry, Rgba c) {
  for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
    for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
      // Tests the pixel's centre, which keeps shapes around a whole-number centre symmetric: with
      // cx 10 and rx 5 the middle rows cover columns 5 to 14.
      float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
      if (dx * dx + dy * dy <= 1.0f) Put(im, x, y, c);
    }
}

// A filled triangle, for hats and ears.
void Tri(Image& im, float ax, float ay, float bx, float by, float cx, float cy, Rgba c) {
  for (int y = int(std::min({ay, by, cy})); y <= int(std::max({ay, by, cy})); ++y)
    for (int x = int(std::min({ax, bx, cx})); x <= int(std::max({ax, bx, cx})); ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      // The sign of each value tells on which side of one edge the pixel centre lies. A pixel is
      // left out only when the signs disagree, so the corners may come in either winding order and
      // points on an edge count as inside.
      float d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by);
      float d2 = (px - cx) * (by - cy) - (bx - cx) * (py - cy);
      float d3 = (px - ax) * (cy - ay) - (cx - ax) * (py - ay);
      bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
      if (!(neg && pos)) Put(im, x, y, c);
    }
}

// Legs and shoes. step: -1, 0 or +1 for which leg leads; side views spread them.
void DrawLegs(Image& im, const Look& k, int dir, int step, int bob) {
  Rgba leg = k.robe ? Shade(k.cloth, 0.5f) : k.clothDark;
  // The bob lowers the hips but not the ground: the legs get shorter by a row while a standing
  // shoe stays on row 26.
  int top = 21 + bob;
  if (dir == 0 || dir == 3) {
    // Seen from the front or back, a step lifts one foot by a row: -1 the left one on screen, +1
    // the right one.
    int lift[2] = {step < 0 ? 1 : 0, step > 0 ? 1 : 0};
    int xs[2] = {6, 11};
    for (int i = 0; i < 2; ++i) {
      int bottom = 26 - lift[i];
      Rect(im, xs[i], top, 3, bottom - top, leg);
      Rect(im, xs[i] - (i == 0 ? 1 : 0), bottom, 4, 2 - (lift[i] ? 0 : 0), Shoe);
    }
  } else {
    // Standing, both legs share column 8. In a step they stand at columns 6 and 10, and the sign
    // of step decides which of them is the darker, far leg.
    int spread = step == 0 ? 0 : 2;
    int facing = dir == 1 ? -1 : 1;
    for (int i = 0; i < 2; ++i) {
      int off = (i == 0 ? -spread : spread) * (step >= 0 ? 1 : -1);
      int x = 8 + off;
      Rect(im, x, top, 3, 26 - top, i == 0 ? Shade(leg, 0.8f) : leg);
      Rect(im, facing < 0 ? x - 1 : x, 26, 4, 2, Shoe);
    }
  }
}

void DrawBody(Image& im, const Look& k, int dir, int step, int bob) {
  int top = 14 + bob;
  bool side = dir == 1 || dir == 2;
  // x2 is exclusive: the body is 10 columns wide from the front and 8 from the side.
  int x1 = side ? 6 : 5, x2 = side ? 14 : 15;
  if (k.headwear == Cap && !side) x1 = 4, x2 = 16;  // the broad one
  int bottom = k.robe ? 25 + bob : 22 + bob;
  for (int y = top; y < bottom; ++y) {
    // Robes widen towards the hem: the first six rows are straight, the next three one pixel wider
    // on each side, and the last two two pixels wider.
    int flare = k.robe ? std::max(0, (y - top - 3) / 3) : 0;
    Rect(im, x1 - flare, y, x2 - x1 + 2 * flare, 1, k.cloth);
    Put(im, x2 - 1 + flare, y, k.clothDark);  // shade on the right
  }
  // The straps show from the front and the back. Seen from the side this character gets the belt
  // below, like the others.
  if (k.headwear == Cap && !side) {  // overall straps and buttons
    Rect(im, 6, top, 2, 3, k.clothDark), Rect(im, 12, top, 2, 3, k.clothDark);
    Put(im, 6, top + 3, k.accent), Put(im, 13, top + 3, k.accent);
  } else if (dir != 3) {
    Rect(im, x1 + 1, top + 5, x2 - x1 - 2, 1, k.accent);  // belt or sash
  }
  // Arms swing against the legs.
  int swing = step;
  if (!side) {
    int ax[2] = {x1 - 2, x2};
    for (int i = 0; i < 2; ++i) {
      int dy = (i == 0 ? -swing : swing);
      Rect(im, ax[i], top + 1 + std::max(dy, 0), 2, 5 - std::abs(dy), k.clothDark);
      Rect(im, ax[i], top + 6 - std::min(dy, 0) - std::abs(dy), 2, 2, k.skin);
    }
  } else {
    // From the side one arm shows, swinging two columns either way: facing left it is at 7, 9 or
    // 11 for a step of 1, 0 or -1.
    int ax = 9 + swing * (dir == 1 ? -1 : 1) * 2;
    Rect(im, ax, top + 1, 2, 5, k.clothDark);
    Rect(im, ax, top + 6, 2, 2, k.skin);
  }
}

// Painted back to front: hair or hood, head, face, then headwear. Later pixels cover earlier ones,
// so the order of the calls decides what shows.
void DrawHead(Image& im, const Look& k, int dir, int bob) {
  float cy = 9.0f + bob, cx = 10.0f;
  bool side = dir == 1 || dir == 2;
  int facing = dir == 1 ? -1 : 1;
  // Hair behind the head.
  if (k.headwear == LongHair) {
    Rect(im, 4, 6 + bob, 12, dir == 3 ? 13 : 11, k.hair);
    // Height 0 except from behind, so the longer ends of the hair show only in the back view.
    Rect(im, 5, 17 + bob, 10, dir == 3 ? 2 : 0, k.hair);
  }
  // Larger than the head drawn over it, which leaves a rim of cloth around the face.
  if (k.headwear == Hood) Oval(im, cx, cy, 6.5f, 6.5f, k.cloth);
  Oval(im, cx, cy, 5.0f, 5.0f, dir == 3 ? k.hair : k.skin);
  if (dir == 3) {
    if (k.headwear == Hood) Oval(im, cx, cy, 5.5f, 5.5f, k.cloth);
  } else if (side) {
    // Hair over the back half, face forward.
    int back = facing < 0 ? 11 : 5;
    // The hair sits opposite the eyes: facing left it fills columns 11 to 14 while the eye is at
    // column 7.
    Rect(im, back, 4 + bob, 4, 6, k.hair);
    Put(im, facing < 0 ? 7 : 12, 9 + bob, Eye), Put(im, facing < 0 ? 7 : 12, 10 + bob, Eye);
    Put(im, facing < 0 ? 8 : 11, 11 + bob, Blush);
  } else {
    Put(im, 8, 9 + bob, Eye), Put(im, 8, 10 + bob, Eye), Put(im, 11, 9 + bob, Eye), Put(im, 11, 10 + bob, Eye);
    Put(im, 7, 11 + bob, Blush), Put(im, 12, 11 + bob, Blush);
  }
  switch (k.headwear) {
    case WizardHat: {
      Rect(im, 5, 6 + bob, 10, 2, k.hair);  // fringe under the brim
      if (dir == 3) Rect(im, 5, 6 + bob, 10, 7, k.hair);
      Oval(im, 10, 6.0f + bob, 9.0f, 1.7f, k.clothDark);
      // From the side the tip leans away from the face: facing left it is at x = 15. The front and
      // back views use the same 15.
      float tipX = side ? 10.0f - facing * 5 : 15.0f;
      Tri(im, 4.5f, 6.0f + bob, 15.5f, 6.0f + bob, tipX, -0.5f + bob, k.cloth);
      Put(im, 10, 3 + bob, k.accent), Put(im, 9, 4 + bob, k.accent), Put(im, 11, 4 + bob, k.accent);
      break;
    }
    case Cap: {
      Oval(im, 10, 6.0f + bob, 5.5f, 3.5f, k.cloth);
      Rect(im, 4, 6 + bob, 12, 1, k.clothDark);
      if (dir == 0) Rect(im, 6, 7 + bob, 8, 1, k.clothDark);  // visor
      if (side) Rect(im, facing < 0 ? 2 : 14, 6 + bob, 4, 1, k.clothDark);
      Put(im, 10, 4 + bob, k.accent);
      break;
    }
    case LongHair: {
      if (dir != 3) {
        Rect(im, 5, 4 + bob, 10, 3, k.hair);  // fringe
        if (!side) Put(im, 9, 7 + bob, k.hair), Put(im, 10, 7 + bob, k.hair);
      }
      // A ribbon on one side of the head.
      Rgba bow{255, 96, 150};
      int bx = dir == 1 ? 6 : 13;
      Rect(im, bx - 2, 2 + bob, 2, 3, bow), Rect(im, bx + 1, 2 + bob, 2, 3, bow), Put(im, bx, 3 + bob, Shade(bow, 0.7f));
      break;
    }
    case Hood: {
      if (dir != 3) Rect(im, 5, 3 + bob, 10, 3, k.cloth), Put(im, 5, 6 + bob, k.cloth), Put(im, 14, 6 + bob, k.cloth);
      // The ears mirror each other about x = 10: corners at 3.5, 5 and 8.5 against 16.5, 15 and
      // 11.5.
      Tri(im, 3.5f, 6.0f + bob, 5.0f, -0.5f + bob, 8.5f, 3.5f + bob, k.cloth);
      Tri(im, 11.5f, 3.5f + bob, 15.0f, -0.5f + bob, 16.5f, 6.0f + bob, k.cloth);
      Put(im, 5, 2 + bob, k.accent), Put(im, 14, 2 + bob, k.accent);  // inner ears
      break;
    }
  }
}

// dir is 0 for towards the viewer, 1 for left, 2 for right and 3 for away. Frames 0 and 2 stand, 1
// and 3 step with opposite legs and sit one pixel lower, so the four played in a loop make a walk.
Image DrawFrame(const Look& k, int dir, int frame) {
  Image im = MakeImage(FrameW, FrameH);
  int step = frame == 1 ? -1 : frame == 3 ? 1 : 0;
  int bob = (frame == 1 || frame == 3) ? 1 : 0;
  DrawLegs(im, k, dir, step, bob);
  DrawBody(im, k, dir, step, bob);
  DrawHead(im, k, dir, bob);
  // A one-pixel dark outline keeps the figure readable over any cell colour.
  Image out = MakeImage(FrameW, FrameH);
  for (int y = 0; y < FrameH; ++y)
    for (int x = 0; x < FrameW; ++x) {
      // The outline goes into out while im is the one tested. Inking im itself would make fresh
      // outline pixels count as figure and spread the ink along the scan. Diagonal neighbours do
      // not count, and a figure touching the frame's border has no room for ink there.
      if (At(im, x, y).a) continue;
      bool edge = (x > 0 && At(im, x - 1, y).a) || (x + 1 < FrameW && At(im, x + 1, y).a) ||
                  (y > 0 && At(im, x, y - 1).a) || (y + 1 < FrameH && At(im, x, y + 1).a);
      if (edge) At(out, x, y) = Ink;
    }
  Blit(out, im, 0, 0);
  return out;
}

Image Mirror(const Image& src) {
  Image out = MakeImage(src.w, src.h);
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) At(out, src.w - 1 - x, y) = At(src, x, y);
  return out;
}

}  // namespace

// The sheet is four frames wide and four rows high. Rows 0, 1 and 3 are drawn directly as
// directions 0, 1 and 3; row 2 flips the whole finished frame, so the shading and the ribbon
// change sides with it.
Image MakeCharacterSheet(int seat) {
  Look k = LookOf(seat);
  Image sheet = MakeImage(FrameW * 4, FrameH * 4);
  for (int row = 0; row < 4; ++row)
    for (int f = 0; f < 4; ++f) {
      // Right-facing frames are the left-facing ones mirrored, so both sides match.
      Image frame = row == 2 ? Mirror(DrawFrame(k, 1, f)) : DrawFrame(k, row == 1 ? 1 : row == 3 ? 3 : 0, f);
      Copy(sheet, frame, f * FrameW, row * FrameH);
    }
  return sheet;
}

}  // namespace assetgen
