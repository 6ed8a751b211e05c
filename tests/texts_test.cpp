// The table of texts: every text in both languages, each language in its own script,
// and the same printf conversions in both, since the screens pass the same values.
#include <gtest/gtest.h>

#include <string>

#include "shell/texts.h"

namespace {

using shell::Language;
using shell::Text;

std::u32string Decode(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// Kana, CJK ideographs and punctuation, and the full-width forms.
bool IsJapanese(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// The conversions of a printf format, in order: "%d" and "%%" of "%dP %%" give "d%".
std::string Conversions(const std::string& format) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    size_t j = i + 1;
    while (j < format.size() && std::string("-+ #0123456789.").find(format[j]) != std::string::npos) ++j;
    if (j < format.size()) out += format[j];
    i = j;
  }
  return out;
}

TEST(Texts, EveryTextIsInBothLanguages) {
  for (int i = 0; i < shell::TextCount; ++i) {
    const Text text = static_cast<Text>(i);
    const std::string ja = shell::Say(text, Language::Japanese), en = shell::Say(text, Language::English);
    SCOPED_TRACE(ja);
    EXPECT_FALSE(ja.empty());
    EXPECT_FALSE(en.empty());
    for (char32_t c : Decode(en)) EXPECT_FALSE(IsJapanese(c)) << "untranslated in the English: " << en;
    EXPECT_EQ(Conversions(ja), Conversions(en)) << en;
  }
}

TEST(Texts, JapaneseIsTheGamesOwnAndEnglishIsAskedFor) {
  EXPECT_STREQ(shell::Say(Text::MenuStart, Language::Japanese), "ゲームスタート");
  EXPECT_STREQ(shell::Say(Text::SeatAbsent, Language::Japanese), "%dP 不参加");
  EXPECT_STREQ(shell::Say(Text::NoticeName5, Language::English), "Leader swap");
  EXPECT_EQ(shell::Nth(Text::NoticeDetail0, 3), Text::NoticeDetail3);
  EXPECT_EQ(shell::Language{}, Language::Japanese) << "a machine that asks for nothing speaks Japanese";
}

}  // namespace
