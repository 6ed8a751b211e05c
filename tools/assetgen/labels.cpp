// The pictures that carry words or numbers: logo, prompt, menu entries, row labels,
// seat signs, countdown numerals, banners, verdicts, forecast notices and timer digits.
#include <algorithm>
#include <cmath>

#include "shell/asset_table.h"
#include "shell/texts.h"
#include "tools/assetgen/pictures.h"
#include "tools/assetgen/text.h"

namespace assetgen {

namespace files = shell::files;
using shell::Language;
using shell::Text;

namespace {

const Rgba White{255, 255, 255}, Navy{28, 40, 96}, Cream{255, 250, 225};

// Shrinks a picture to fit a box, keeping its proportions; never enlarges.
Image Fit(const Image& im, int maxW, int maxH) {
  // The tighter side decides for both: 512x100 in a 256x56 box gives min(1, 0.5, 0.56) = 0.5, so
  // 256x50. The picture must not be empty, and the result is kept at least one pixel each way.
  float s = std::min({1.0f, float(maxW) / im.w, float(maxH) / im.h});
  if (s >= 1.0f) return im;
  return Resize(im, std::max(1, int(std::lround(im.w * s))), std::max(1, int(std::lround(im.h * s))));
}

// Squeezes only the width, as condensed lettering does, to fit a narrow slot.
Image FitWidth(const Image& im, int maxW) {
  if (im.w <= maxW) return im;
  return Resize(im, maxW, im.h);
}

Image Logo() {
  // Each letter in a seat colour, bouncing on its own baseline, thick ink outline.
  const char* letters[] = {"K", "o", "l", "b", "r", "i", "n"};
  std::vector<Image> glyphs;
  // Glyphs are rendered first because the row's width depends on theirs. Each one advances 8
  // pixels less than its width, so neighbours overlap; the same 8 must be used when placing them
  // below.
  int width = 0;
  for (int i = 0; i < 7; ++i) {
    TextStyle st;
    st.size = 104;
    Rgba c = SeatShades[i % 4];
    st.top = Shade(c, 1.45f);
    st.bottom = c;
    st.outline = 5;
    st.outlineColour = White;
    glyphs.push_back(RenderText(letters[i], st));
    width += glyphs.back().w - 8;
  }
  Image row = MakeImage(width + 40, 170);
  int x = 12;
  for (int i = 0; i < 7; ++i) {
    const Image& g = glyphs[i];
    int lift = (i % 2 ? 6 : -4);
    // Glyph bottoms rest on y 132 for even letters and 142 for odd ones, while the first letter's
    // extra 8 puts it at 140.
    Blit(row, g, x, 150 - g.h - 14 + lift + (i == 0 ? 8 : 0));
    x += g.w - 8;
  }
  // The ink goes around the finished word, outside the white outlines. Trimming first drops the
  // slack of the row, and fitting last shrinks letters, outline and shadow together.
  Image out = WithOutline(Trim(row), 4.5f, Ink, 5, 6, {0, 0, 0, 90});
  return Fit(out, 420, 150);
}

Image SelectBar() {
  Image im = MakeImage(280, 60);
  FillRoundRect(im, 1, 3, 279, 57, 26, {255, 255, 255});
  FillRoundRect(im, 4, 6, 276, 54, 23, {255, 170, 40});
  for (int y = 6; y < 54; ++y)  // a glossy top half
    for (int x = 0; x < 280; ++x)
      if (At(im, x, y).a > 0 && y < 30) Blend(im, x, y, {255, 240, 150}, 0.55f * (30 - y) / 24.0f);
  // Arrowheads at both ends point at the entry.
  for (int side = 0; side < 2; ++side) {
    // The left head has its tip at x 22 and its open end at 34, the right one at 258 and 246, so
    // both tips lie on the outer side.
    float tip = side ? 258 : 22, back = side ? 246 : 34;
    // Both arms are drawn in ink 5 wide, then in white 3 wide, which leaves an ink rim of one
    // pixel and no dark seam where the arms meet.
    for (int k = 0; k < 2; ++k) {
      float y0 = 30;
      Line(im, back, y0 - 10, tip, y0, 5 - k * 2, k ? Rgba{255, 255, 255} : Ink);
      Line(im, back, y0 + 10, tip, y0, 5 - k * 2, k ? Rgba{255, 255, 255} : Ink);
    }
  }
  return im;
}

Image MenuLabel(const std::string& text) {
  TextStyle st;
  st.size = 34;
  st.top = White;
  st.bottom = {200, 230, 255};
  st.outline = 3.5f;
  st.outlineColour = Navy;
  st.shadow = 3;
  // The box is a little smaller than the 280x60 of SelectBar. A long entry shrinks as a whole.
  return Fit(RenderText(text, st), 256, 56);
}

Image RowLabel(const std::string& text) {
  TextStyle st;
  st.size = 17;
  st.outline = 2;
  st.outlineColour = Navy;
  // A long word is narrowed to 70 but keeps its height, so a long label has letters as tall as
  // those of a short one.
  return FitWidth(RenderText(text, st), 70);
}

// seat counts from 0 and must be a valid index into SeatShades; the sign shows seat + 1, so seat 0
// reads "1P".
Image SeatSign(int seat) {
  Image im = MakeImage(200, 90);
  Rgba c = SeatShades[seat];
  FillRoundRect(im, 2, 2, 198, 88, 40, Ink);
  // Each layer's radius drops by as much as its inset, 40 to 34 for 6 pixels and 34 to 29 for 5,
  // which keeps the borders even around the corners.
  FillRoundRect(im, 8, 8, 192, 82, 34, White);
  FillRoundRect(im, 13, 13, 187, 77, 29, c);
  FillRoundRect(im, 20, 17, 180, 42, 12, WithAlpha(Shade(c, 1.4f), 150));  // shine
  TextStyle st;
  st.size = 78;
  st.top = White;
  st.bottom = White;
  st.outline = 6;
  st.outlineColour = Ink;
  Image t = RenderText(std::to_string(seat + 1) + "P", st);
  t = Fit(t, 170, 84);
  Blit(im, t, (200 - t.w) / 2, (90 - t.h) / 2);
  return im;
}

// n must be 1 to 3, as it picks a colour by n - 1.
Image Numeral(int n) {
  const Rgba colours[3] = {{60, 220, 90}, {255, 210, 40}, {255, 80, 70}};  // 1 go-green, 3 red
  TextStyle st;
  st.size = 260;
  st.top = Shade(colours[n - 1], 1.6f);
  st.bottom = colours[n - 1];
  st.outline = 8;
  st.outlineColour = White;
  Image t = RenderText(std::to_string(n), st);
  // Adds an ink outline around the white one from the text style, so the numeral keeps an edge on
  // light and dark grounds.
  return WithOutline(t, 5, Ink, 8, 8, {0, 0, 0, 110});
}

// A wide ribbon carrying a line of text, used for the finish banner.
Image Ribbon(const std::string& text, Rgba colour, int size, int maxW) {
  TextStyle st;
  st.size = size;
  st.top = White;
  st.bottom = Cream;
  st.outline = 4;
  st.outlineColour = Ink;
  Image t = RenderText(text, st);
  // Sized from the unscaled text. Text 300 wide gives a ribbon of 390; text 500 wide is held to
  // maxW, here 420 for the finish banner, and is later fitted into 360.
  int w = std::min(maxW, t.w + 90), h = t.h + 30;
  Image im = MakeImage(w, h);
  // Folded tails at both ends, then the band.
  Rgba dark = Shade(colour, 0.6f);
  // The tails must come before the band, which covers them from 20 pixels inwards and ends 10 rows
  // higher, so they seem to hang behind it.
  for (int side = 0; side < 2; ++side) {
    int x0 = side ? w - 44 : 0;
    FillRect(im, x0, 14, x0 + 44, h - 2, dark);
    for (int y = 14; y < h - 2; ++y) {  // notch
      // The cut is 16 deep at the middle row and shrinks to 0 at the ends. With h 100 the middle
      // is row 56, and row 35 gives 16 - 21 * 16 / 42 = 8. Put is needed to clear pixels, because
      // Blend ignores a colour with no alpha.
      int depth = 16 - std::abs(y - (h + 12) / 2) * 16 / ((h - 16) / 2);
      for (int k = 0; k < depth; ++k) Put(im, side ? w - 1 - k : k, y, {0, 0, 0, 0});
    }
  }
  FillRoundRect(im, 20, 2, w - 20, h - 12, 6, Ink);
  FillRoundRect(im, 24, 6, w - 24, h - 16, 4, colour);
  FillRect(im, 24, 6, w - 24, 6 + (h - 22) / 3, WithAlpha(Shade(colour, 1.35f), 200));
  Image tf = Fit(t, w - 60, h - 8);
  Blit(im, tf, (w - tf.w) / 2, (h - 12 - tf.h) / 2 + 2);
  return im;
}

Image Verdict(bool winner, Language language) {
  TextStyle st;
  st.size = 60;
  st.outline = 5;
  if (winner) {
    st.top = {255, 250, 180};
    st.bottom = {255, 170, 20};
    st.outlineColour = {120, 40, 10};
  } else {
    st.top = {220, 230, 255};
    st.bottom = {120, 140, 190};
    st.outlineColour = {30, 34, 70};
  }
  st.shadow = 4;
  Image t = RenderText(shell::Say(winner ? Text::Winner : Text::Loser, language), st);
  // The winner's picture gets 34 rows above the word for the crown. The word is placed from the
  // bottom, so the same line below serves both cases.
  Image im = MakeImage(t.w + 20, t.h + (winner ? 34 : 6));
  if (winner) {  // a small crown over the word
    float cx = im.w / 2.0f;
    Rgba crown{255, 206, 40};
    FillRect(im, int(cx - 26), 22, int(cx + 26), 34, Ink);
    // All ink goes down before the gold, so no rim cuts across a neighbouring spike.
    for (int k = -1; k <= 1; ++k) FillDisc(im, cx + k * 22, 10, 6, Ink);
    FillRect(im, int(cx - 24), 24, int(cx + 24), 32, crown);
    for (int k = -1; k <= 1; ++k) {
      for (int y = 12; y < 26; ++y) {
        // Spikes widen downwards, from 2 pixels at row 12 to 14 at row 25, where they run into the
        // base.
        int half = (y - 12) / 2 + 1;
        FillRect(im, int(cx + k * 22 - half), y, int(cx + k * 22 + half), y + 1, crown);
      }
      FillDisc(im, cx + k * 22, 10, 4, {255, 90, 90});
    }
  }
  Blit(im, t, 10, im.h - t.h);
  return Trim(im);
}

// A long banner that slides across the screen: a tag, the event's name, what it does.
Image Notice(int type, Language language) {
  // type must be 0 to 5. The same number picks the tone, the name and the detail text, so the
  // three have to stay in the same order.
  const Rgba tones[6] = {{140, 150, 170}, {170, 90, 230}, {255, 120, 30}, {40, 170, 90}, {60, 160, 255}, {240, 70, 130}};
  const int W = 960, H = 92;
  Image im = MakeImage(W, H);
  Rgba tone = tones[type];
  FillRoundRect(im, 2, 6, W - 2, H - 4, 20, Ink);
  FillRoundRect(im, 6, 10, W - 6, H - 8, 16, {255, 253, 240});
  // Stripes in the seat colours along the bottom edge.
  for (int x = 22; x < W - 22; ++x) {
    // Stripes are 24 pixels wide and repeat after 96. They are counted from x 0, so the first one
    // shows just 2 pixels.
    Rgba c = SeatShades[(x / 24) % 4];
    for (int y = H - 20; y < H - 13; ++y) Put(im, x, y, c);
  }
  // The tag on the left.
  FillRoundRect(im, 14, 16, 214, H - 24, 12, tone);
  TextStyle tag;
  tag.size = 30;
  tag.outline = 3;
  tag.outlineColour = Ink;
  Image t1 = Fit(RenderText(shell::Say(Text::NoticeTag, language), tag), 190, 50);
  // 114 is the middle of the tag, which runs from 14 to 214.
  Blit(im, t1, 114 - t1.w / 2, (H - 8 - t1.h) / 2 + 2);
  TextStyle name;
  name.size = 40;
  name.top = Shade(tone, 1.3f);
  name.bottom = Shade(tone, 0.8f);
  name.outline = 3.5f;
  name.outlineColour = Ink;
  Image t2 = RenderText(shell::Say(shell::Nth(Text::NoticeName0, type), language), name);
  // Latin capitals stand on the baseline; the Japanese brackets leave their own gap.
  const int nameX = language == Language::English ? 240 : 226, gap = language == Language::English ? 22 : 10;
  Blit(im, t2, nameX, (H - 8 - t2.h) / 2 + 2);
  TextStyle detail;
  detail.size = 28;
  detail.top = {50, 56, 90};
  detail.bottom = {30, 34, 60};
  detail.outline = 2;
  detail.outlineColour = White;
  // The name is not fitted, so a longer one leaves less room for the detail, which shrinks to
  // suit. An English name 300 wide puts the detail at 562 and leaves it 920 - 562 = 358.
  const int detailX = nameX + t2.w + gap;
  Image t3 = Fit(RenderText(shell::Say(shell::Nth(Text::NoticeDetail0, type), language), detail), W - 40 - detailX, 60);
  Blit(im, t3, detailX, (H - 8 - t3.h) / 2 + 4);
  return im;
}

// Digits cut from one strip: each glyph centred in its frame, no wider than the frame.
Image DigitStrip(int frames, int fw, int fh, const TextStyle& st, bool separator) {
  // Frame i starts at i * fw and shows the digit i, so a reader can find a digit by its value. A
  // glyph 14 wide in frames of 20 puts digit 3 at 60 + 3 = 63.
  Image strip = MakeImage(fw * frames, fh);
  for (int i = 0; i < frames; ++i) {
    // The colon takes the frame after 9, so it appears when the strip has at least 11 frames.
    std::string s = (separator && i == 10) ? ":" : std::to_string(i);
    Image g = Fit(RenderText(s, st), fw, fh);
    Blit(strip, g, i * fw + (fw - g.w) / 2, (fh - g.h) / 2);
  }
  return strip;
}

// Every picture that carries words, in one language.
void AddWordPictures(std::vector<Picture>& out, Language language) {
  // Looks up the file for the chosen language, so that each pass of this function fills its own
  // set of paths.
  auto path = [language](shell::PictureFile f) { return std::string(shell::PicturePath(f, language)); };
  {
    TextStyle st;
    st.size = 30;
    st.top = White;
    st.bottom = {255, 240, 170};
    st.outline = 3.5f;
    st.outlineColour = Navy;
    st.shadow = 3;
    out.push_back({path(files::TitlePause), RenderText(shell::Say(Text::TitlePrompt, language), st)});
  }
  // Files and texts are paired by position, counting from MenuStart. Reordering one list alone
  // would put words into the wrong picture; the loops below depend on the same pairing.
  for (int i = 0; i < 4; ++i)
    out.push_back({path(files::Menus[i]), MenuLabel(shell::Say(shell::Nth(Text::MenuStart, i), language))});
  {
    TextStyle st;
    st.size = 44;
    st.top = {255, 250, 225};
    st.bottom = {255, 200, 90};
    st.outline = 4;
    st.outlineColour = Navy;
    st.shadow = 3;
    out.push_back({path(files::OnlineTitle), Fit(RenderText(shell::Say(Text::OnlineTitle, language), st), 420, 70)});
  }
  for (int i = 0; i < files::OnlineEntryCount; ++i)
    out.push_back({path(files::OnlineEntries[i]), MenuLabel(shell::Say(shell::Nth(Text::OnlineHost, i), language))});
  for (int i = 0; i < 4; ++i)
    out.push_back({path(files::ConfigRows[i]), RowLabel(shell::Say(shell::Nth(Text::RowDecide, i), language))});
  out.push_back({path(files::GameFinish), Ribbon(shell::Say(Text::Finish, language), {235, 60, 60}, 54, 420)});
  out.push_back({path(files::Winner), Verdict(true, language)});
  out.push_back({path(files::Loser), Verdict(false, language)});
  for (int t = 0; t < 6; ++t) out.push_back({path(files::Notices[t]), Notice(t, language)});
}

}  // namespace

// Appends to out without clearing it. Pictures with words are made once per language; the logo,
// seat signs and numerals are made once.
void AddLabelPictures(std::vector<Picture>& out) {
  out.push_back({files::Logo.path, Logo()});
  AddWordPictures(out, Language::Japanese);
  AddWordPictures(out, Language::English);
  out.push_back({files::Select.path, SelectBar()});
  for (int s = 0; s < 4; ++s) out.push_back({files::PlayerSigns[s].path, SeatSign(s)});
  // Numerals count from 1 and their files from 0, hence n - 1.
  for (int n = 1; n <= 3; ++n) out.push_back({files::Numbers[n - 1].path, Numeral(n)});
  {
    TextStyle st;  // dark on the white timer box
    st.size = 46;
    st.top = {40, 50, 90};
    st.bottom = {10, 16, 40};
    st.outline = 0;
    // Frame count and size come from the asset table, so a change there reshapes the strip without
    // an edit here.
    out.push_back({files::Digits.path, DigitStrip(files::Digits.frames, files::Digits.frameWidth, files::Digits.frameHeight, st, true)});
  }
  {
    TextStyle st;  // light with a dark outline, over any cell colour
    st.size = 19;
    st.top = White;
    st.bottom = {255, 246, 190};
    st.outline = 1.6f;
    st.outlineColour = Ink;
    out.push_back({files::SmallDigits.path, DigitStrip(files::SmallDigits.frames, files::SmallDigits.frameWidth, files::SmallDigits.frameHeight, st, false)});
  }
}

}  // namespace assetgen
