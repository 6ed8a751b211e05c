// Every word the game shows, in each language it speaks. The screens draw their lines
// from this table and the asset generator writes the pictures that carry words from it,
// so a word changes in one place. Japanese is the game's own; English is asked for.
#pragma once

namespace shell {

// Say and PicturePath both test for English and treat any other value as Japanese, so a further
// language needs a column in Words and a new case in both.
enum class Language { Japanese, English };

// Each enumerator's value is its row number in TextTable. None is set by hand, so inserting one
// shifts all that follow, and its row must go in at the same position.
enum class Text {
  // Pictures.
  TitlePrompt,
  // A run in the order of TitleEntry and files::Menus, so Nth(MenuStart, 2) is MenuOption,
  // matching EntryOption.
  MenuStart, MenuConfig, MenuOption, MenuExit,
  // Map comes before Recall here, while ConfigSlot has SlotRecall before SlotMap. An offset taken
  // from the slots would therefore pick the wrong word: SlotMap - SlotDecide is 3, and the third
  // after RowDecide is RowRecall.
  RowDecide, RowCancel, RowMap, RowRecall,
  Finish, Winner, Loser,
  NoticeTag,
  // Names and details are two parallel runs of six, as many as files::Notices. The same k must
  // mean the same event in both: NoticeName1 is the shuffle, and NoticeDetail1 describes it.
  NoticeName0, NoticeName1, NoticeName2, NoticeName3, NoticeName4, NoticeName5,
  NoticeDetail0, NoticeDetail1, NoticeDetail2, NoticeDetail3, NoticeDetail4, NoticeDetail5,
  // Lines drawn by the screens.
  NoPad,
  // The three seat lines each take the seat number as an int. The strengths after them run from
  // weak to strong.
  SeatJoined, SeatAbsent, SeatComputer, ComWeak, ComNormal, ComStrong,
  EnoughPlayers, PressDecideToStart, NeedTwoPlayers, KeyboardJoins, ComputerKeys,
  OptionTimeLimit, OptionEvents, OptionAccuracy, EventsOn, EventsOff,
  PadButton, KeyConfigHelp,
  RecordingsEmpty, RecordingsHelp, RecordingReport, RecordingSumming, RecordingUnreadable,
  // RecordingWon takes the winner as a string; the texts beside it take no argument.
  RecordingWon, RecordingNoResult, RecordingCutOff, RecordingComputer,
  // PlayerSpeed takes an int, but PlayerFrame is printed with %ld and so needs a long.
  PlayerPaused, PlayerSpeed, PlayerFrame, PlayerHelp, PlayerStepHelp,
  // The start-up question.
  QuestionCaption, QuestionText,
  // The online screen: its pictures, then its lines.
  OnlineTitle, OnlineHost, OnlineJoin, OnlineWatch, OnlineRecordings, OnlinePhones, OnlineBack,
  // OnlineGameRow takes a string, an int and a string, in that order in both languages, since the
  // conversions are not numbered.
  OnlineHint, OnlineLooking, OnlineTypeCode, OnlineGameRow, OnlineUnderway, OnlineWaiting,
  OnlineCodeHelp, OnlineCodeKeysHelp, OnlineConnecting, OnlineCancelHelp, OnlineInvite, OnlineNoInvite,
  OnlinePanelHelp, OnlineResume, OnlineLeave, OnlineDelete, OnlineEnter, OnlineWatchHeading, OnlineJoinHeading,
  OnlineCoordinatorRow, OnlineNoCoordinator, OnlineCoordinatorHelp,
  // Phones as pads.
  PhonesLine, PhonesConnected, PhonesHelp,
  // Must stay last, because its value is the number of texts before it. It has no row of its own,
  // so passing it to Say would read past the table.
  Count
};

// One row of the table. Lookup goes by position, so `text` is there for RowsInOrder to compare
// with the row's index.
struct Words {
  Text text;
  const char* japanese;
  const char* english;  // the same printf conversions as the Japanese
};

// A new text needs both an enumerator and a row here, at matching places; the two static_asserts
// below stop the build otherwise. The pointers are to string literals, so they stay valid for the
// whole run and nobody frees them.
constexpr Words TextTable[] = {
    {Text::TitlePrompt, "決定ボタンを押してね！", "Press decide!"},
    {Text::MenuStart, "ゲームスタート", "Start"},
    {Text::MenuConfig, "コンフィグ", "Buttons"},
    {Text::MenuOption, "オプション", "Options"},
    {Text::MenuExit, "ゲーム終了", "Quit"},
    {Text::RowDecide, "決定", "Decide"},
    {Text::RowCancel, "キャンセル", "Cancel"},
    {Text::RowMap, "マップ", "Map"},
    {Text::RowRecall, "呼び戻し", "Recall"},
    {Text::Finish, "フィニッシュ！", "Finish!"},
    {Text::Winner, "かち！", "Win!"},
    {Text::Loser, "まけ…", "Lose..."},
    {Text::NoticeTag, "イベント予報", "Forecast"},
    {Text::NoticeName0, "「おやすみ」", "Quiet"},
    {Text::NoticeName1, "「シャッフル」", "Shuffle"},
    {Text::NoticeName2, "「ラッシュ」", "Rush"},
    {Text::NoticeName3, "「新拠点」", "New bases"},
    {Text::NoticeName4, "「リーダー占領」", "Leader claim"},
    {Text::NoticeName5, "「リーダー交代」", "Leader swap"},
    {Text::NoticeDetail0, "次の1分はなにも起こらないよ", "Nothing happens next minute"},
    {Text::NoticeDetail1, "マスの色がバラバラに入れかわる！", "The cells trade colours at random!"},
    {Text::NoticeDetail2, "ユニットが大いそぎでぬりまくる！", "Units paint in a great hurry!"},
    {Text::NoticeDetail3, "全員に新しい拠点が生まれる！", "A new base for everyone!"},
    {Text::NoticeDetail4, "リーダーの足もとが自分の色に！", "Leaders paint where they stand!"},
    {Text::NoticeDetail5, "リーダーの居場所が入れかわる！", "The leaders trade places!"},
    {Text::NoPad, "ジョイパッドが接続されていません", "No joypad is connected"},
    {Text::SeatJoined, "%dP 参加", "%dP in"},
    {Text::SeatAbsent, "%dP 不参加", "%dP not playing"},
    {Text::SeatComputer, "%dP COM", "%dP COM"},
    {Text::ComWeak, "弱い", "weak"},
    {Text::ComNormal, "普通", "normal"},
    {Text::ComStrong, "強い", "strong"},
    {Text::EnoughPlayers, "必要人数を満たしています", "Enough players are in"},
    {Text::PressDecideToStart, "参加者の誰かは決定ボタンを押してください", "A player who is in presses decide to start"},
    {Text::NeedTwoPlayers, "２人以上のプレイヤーが必要です。", "Two or more players are needed."},
    {Text::KeyboardJoins, "A(ち)キーで3P,<(ね)キーで4Pが参加！", "The A key joins 3P, the comma key 4P!"},
    {Text::ComputerKeys, "Q,W,E,RキーでＣＯＭが参加！", "Q, W, E and R add computer players!"},
    {Text::OptionTimeLimit, "　制限時間", "Time"},
    {Text::OptionEvents, "　イベント", "Events"},
    {Text::OptionAccuracy, "予報的中率", "Forecasts"},
    {Text::EventsOn, "ON", "ON"},
    {Text::EventsOff, "OFF", "OFF"},
    {Text::PadButton, "ボタン%d", "Button %d"},
    {Text::KeyConfigHelp, "ボタン１で変更、ボタン２で決定！", "Button 1 to change, button 2 to finish!"},
    {Text::RecordingsEmpty, "録画はまだありません", "No recordings yet"},
    {Text::RecordingsHelp, "↑↓で選ぶ　決定で再生　キャンセルで戻る", "Up/down: choose   Decide: play   Cancel: back"},
    {Text::RecordingReport, "ずれ報告", "desync"},
    {Text::RecordingSumming, "しらべ中…", "reading..."},
    {Text::RecordingUnreadable, "読めません", "unreadable"},
    {Text::RecordingWon, "%s の勝ち", "%s won"},
    {Text::RecordingNoResult, "決着なし", "no result"},
    {Text::RecordingCutOff, "途中まで", "cut off"},
    {Text::RecordingComputer, "COM", "COM"},
    {Text::PlayerPaused, "一時停止", "paused"},
    {Text::PlayerSpeed, "%d倍速", "x%d"},
    {Text::PlayerFrame, "%ldコマ目", "frame %ld"},
    {Text::PlayerHelp, "決定:一時停止 →:早送り ←:5秒戻る ↑↓:次/前の分 キャンセル:一覧へ",
     "Decide: pause  Right: faster  Left: back 5 s  Up/Down: next/last minute  Cancel: list"},
    {Text::PlayerStepHelp, "決定:再生 →:1コマ進む ←:5秒戻る ↑↓:次/前の分 キャンセル:一覧へ",
     "Decide: play  Right: one frame  Left: back 5 s  Up/Down: next/last minute  Cancel: list"},
    {Text::QuestionCaption, "スクリーン設定", "Screen settings"},
    {Text::QuestionText, "フルスクリーンモードで起動しますか？", "Start in full screen mode?"},
    {Text::OnlineTitle, "オンライン", "Online"},
    {Text::OnlineHost, "ホストになる", "Host a game"},
    {Text::OnlineJoin, "参加する", "Join a game"},
    {Text::OnlineWatch, "観戦する", "Watch a game"},
    {Text::OnlineRecordings, "録画を見る", "Recordings"},
    {Text::OnlinePhones, "スマホをパッドに", "Phones as pads"},
    {Text::OnlineBack, "もどる", "Back"},
    {Text::OnlineHint, "Oキー・パッドのSTART：オンライン", "O key or pad Start: online"},
    {Text::OnlineLooking, "このネットワークのゲームをさがしています…", "Looking for games on this network..."},
    {Text::OnlineTypeCode, "招待コードを入力する", "Type an invite code"},
    {Text::OnlineGameRow, "%s　あき%d席　%s", "%s  %d seats free  %s"},
    {Text::OnlineUnderway, "対戦中", "match under way"},
    {Text::OnlineWaiting, "受付中", "waiting"},
    {Text::OnlineCodeHelp, "キーで打つ・Ctrl+Vで貼る・パッドで選ぶ", "Type it, paste it (Ctrl+V) or pick it with the pad"},
    {Text::OnlineCodeKeysHelp, "Enter・決定：入力　BackSpace・キャンセル：1字消す", "Return or decide: enter  Backspace or cancel: delete"},
    {Text::OnlineConnecting, "接続しています…", "Connecting..."},
    {Text::OnlineCancelHelp, "キャンセル：もどる", "Cancel: back"},
    {Text::OnlineInvite, "招待コード", "Invite code"},
    {Text::OnlineNoInvite, "同じネットワークの人は「参加する」から入れます", "On this network, friends join from \"Join a game\""},
    {Text::OnlinePanelHelp, "Oキー・START：ゲームにもどる", "O key or Start: back to the game"},
    {Text::OnlineResume, "ゲームにもどる", "Back to the game"},
    {Text::OnlineLeave, "セッションから抜ける", "Leave the session"},
    {Text::OnlineDelete, "消す", "DEL"},
    {Text::OnlineEnter, "決定", "OK"},
    {Text::OnlineWatchHeading, "観戦するゲーム", "A game to watch"},
    {Text::OnlineJoinHeading, "参加するゲーム", "A game to join"},
    {Text::OnlineCoordinatorRow, "コーディネーター：%s", "Coordinator: %s"},
    {Text::OnlineNoCoordinator, "なし", "none"},
    {Text::OnlineCoordinatorHelp, "招待コードを仲介するサーバー（名前:ポート）", "The server invite codes go through (NAME:PORT)"},
    {Text::PhonesLine, "スマホをパッドに：QRコードか下のアドレスへ", "Phones are pads: open the QR code or the address below"},
    {Text::PhonesConnected, "つながっているスマホ：%d台", "Phones connected: %d"},
    {Text::PhonesHelp, "同じWi-Fiのスマホで読み取ってね", "Open it with a phone on the same Wi-Fi"},
};

constexpr int TextCount = static_cast<int>(Text::Count);
// Catches a missing or surplus row. RowsInOrder looks at the first TextCount rows alone, so it
// would not notice an extra one at the end.
static_assert(sizeof TextTable / sizeof TextTable[0] == TextCount, "one row per text");
// Compares each row's own `text` with its index. If the rows of Winner (10) and Loser (11) were
// swapped, i = 10 would find 11 and the result would be false.
constexpr bool RowsInOrder() {
  for (int i = 0; i < TextCount; ++i)
    if (static_cast<int>(TextTable[i].text) != i) return false;
  return true;
}
// Without this, two swapped rows would still compile and Say would quietly return the wrong words.
static_assert(RowsInOrder(), "the table's rows follow Text");

// Indexes the table directly, with no search and no range check, so `text` must be below
// Text::Count. Nth does not check either, so k has to stay inside its run. For example,
// Nth(MenuStart, 1) is 1 + 1 = 2, MenuConfig, which gives "Buttons" in English.
constexpr const char* Say(Text text, Language language) {
  const Words& w = TextTable[static_cast<int>(text)];
  return language == Language::English ? w.english : w.japanese;
}

// The k-th of a run of texts (the notices, the menu entries).
constexpr Text Nth(Text first, int k) { return static_cast<Text>(static_cast<int>(first) + k); }

}  // namespace shell
