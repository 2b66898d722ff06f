#include "text/spoken_numbers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/unicode.hpp"

namespace qv {
namespace {

constexpr std::optional<int> kNone = std::nullopt;

TEST(SpokenNumbers, LookupHoldsEveryFormOnce) {
  std::size_t forms = 0;
  for (const auto& row : NUMBER_WORDS) forms += row.forms.size();
  EXPECT_EQ(forms, 132u);
  EXPECT_EQ(num_lookup_size(), 132u);
  EXPECT_EQ(num_lookup("ایک"), 1);
  EXPECT_EQ(num_lookup("aik"), 1);
  EXPECT_EQ(num_lookup("बारह"), 12);
  EXPECT_EQ(num_lookup("thirteen"), 0);
}

TEST(SpokenNumbers, ReadsMenuNumbers) {
  struct Case {
    const char* text;
    int count;
    std::optional<int> want;
  };
  const Case cases[] = {
      // bare digits: returned whatever the count
      {"2", 5, 2},
      {" ٣ ", 5, 3},
      {"١٢", 12, 12},
      {"007", 5, 7},
      {"0", 5, 0},
      {"7", 3, 7},
      {"2", 0, 2},
      {"৩", 5, 3},  // a decimal digit of another script counts too
      // digit groups
      {"1234", 5, kNone},
      {"12345", 5, kNone},
      {"option 2", 5, 2},
      {"number 2 aur 3", 5, 2},
      {"2 pizza", 5, 2},
      {"2 pizza", 1, kNone},
      {"I want 2 pizzas", 5, kNone},
      {"1st", 5, 1},
      {"2.", 5, 2},
      {"#2", 5, 2},
      {"2nd", 5, 2},
      {"no3", 5, 3},
      {"نمبر٣", 5, 3},
      // digits inside a word are letters of Arabic written in Latin
      {"3andkom tawseel?", 5, kNone},
      {"shu 3andkom?", 5, kNone},
      {"emta btefta7o?", 9, kNone},
      {"ab3atli el menu", 5, kNone},
      {"item2", 5, kNone},
      {"2a3", 5, kNone},
      // a number with an hour, a length of time or a weight beside it
      {"6 bje ke baad kis number pe rabta karun", 9, kNone},
      {"kal 5 bje wali appointment cancel", 9, kNone},
      {"5 baje?", 9, kNone},
      {"2 kg wala", 9, kNone},
      {"3 सीटर सोफा चाहिए, क्या ऑप्शन हैं", 9, kNone},
      {"3 piece suit wala", 9, kNone},
      {"موعد بكرة الساعة 5", 9, kNone},
      {"کل 5 بجے والا", 9, kNone},
      {"number 5 wala", 9, 5},
      // ... or the times a thing happened: "first time" is no option 1
      {"menu please, first time", 9, kNone},
      {"MENU PLEASE, FIRST TIME", 9, kNone},
      {"pehli baar menu dekhna hai", 9, kNone},
      {"menu number 2 times", 9, kNone},
      {"پہلی بار مینو", 9, kNone},
      {"पहली बार मेन्यू देखना है", 9, kNone},
      {"menu first", 9, 1},
      // a cue in a sentence numbers a gate, a house or an order, no choice
      {"मैं मेट्रो स्टेशन के गेट नंबर 2 पर हूँ, यहाँ से कैसे आऊँ?", 9, kNone},
      {"house number 5 gali 3 mein delivery karte ho kya", 9, kNone},
      {"platform no 4 pe khara hun rasta bata do", 9, kNone},
      {"میں گیٹ نمبر 2 پر کھڑا ہوں یہاں سے کیسے آؤں", 9, kNone},
      // ... also in a short message, where the numbered thing stands just before
      {"gali number 4 mein delivery hai?", 9, kNone},
      {"order number 2 kab aayega", 9, kNone},
      {"گلی نمبر 4 میں ڈیلیوری ہے؟", 9, kNone},
      {"सेक्टर नंबर 5 में आते हो?", 9, kNone},
      // a digit away from every cue numbers a branch, a road or a sector
      {"contact number of the sector 4 branch pls", 9, kNone},
      {"number for the Al Barsha 1 branch?", 9, kNone},
      {"phone number of your shop on road 7 please", 9, kNone},
      {"r u open 24/7 or no", 9, kNone},
      {"menu se 3 bhej do", 9, 3},
      // a few words beside a cued digit still choose
      {"menu number 4 wala burger bhej do", 9, 4},
      {"option 3 please", 9, 3},
      {"mujhe option 3 chahiye", 9, 3},
      // number words
      {"dusra", 5, 2},
      {"dusra wala", 5, 2},
      {"dusri wali", 5, 2},
      {"mujhe dusra chahiye", 5, kNone},
      {"mujhe dusra wala chahiye", 5, 2},
      {"teesra wala please", 5, 3},
      // an ordinal in a sentence is no choice
      {"yeh number call pe nahi lag raha, doosra number hai?", 5, kNone},
      {"یہ نمبر کال پر نہیں لگ رہا، دوسرا نمبر ہے؟", 5, kNone},
      {"यह नंबर कॉल पर नहीं लग रहा, दूसरा नंबर है?", 5, kNone},
      // "dusra number" in a request: another phone number; alone, option 2
      {"dusra number hai", 5, kNone},
      {"doosra number de do", 5, kNone},
      {"दूसरा नंबर है क्या", 5, kNone},
      {"آپ کا دوسرا نمبر کون سا ہے", 5, kNone},
      {"dusra number", 5, 2},
      // words after a question or an exclamation: a question or a story
      {"dusra number hai? ye wala call nahi uthata", 5, kNone},
      {"doosra number hai? ye nahi lagta", 5, kNone},
      {"دوسرا نمبر ہے؟ یہ والا بند ہے", 5, kNone},
      {"दूसरा नंबर है? ये वाला बंद है", 5, kNone},
      {"teesra wala! jaldi", 5, kNone},
      {"dusra wala?", 5, 2},
      {"no. 3", 5, 3},
      // "any" beside a number word: another one, or any one
      {"dusra koi number hai?", 5, kNone},
      {"koi dusra number hai", 5, kNone},
      {"کوئی دوسرا نمبر ہے؟", 5, kNone},
      {"कोई दूसरा नंबर है?", 5, kNone},
      {"koi ek number do", 5, kNone},
      {"any second number?", 5, kNone},
      // "which" before a cue asks for a number
      {"raat 9 ke baad kis number pe call karun", 12, kNone},
      {"which number 2 call?", 5, kNone},
      {"رات 9 کے بعد کس نمبر پر کال کروں", 12, kNone},
      {"रात 9 के बाद किस नंबर पर कॉल करूँ", 12, kNone},
      {"one two", 5, kNone},
      {"number one", 5, 1},
      // "no one" is nobody
      {"no one came", 9, kNone},
      {"No one picked up", 9, kNone},
      {"no one", 9, kNone},
      {"no 1", 9, 1},
      {"no 3", 5, 3},
      {"Teesra", 5, 3},
      {"ایک", 5, 1},
      {"तीसरा", 5, 3},
      {"नंबर 2", 5, 2},
      {"۳ نمبر", 5, 3},
      {"menu 7", 5, kNone},
      {"bara", 12, 12},
      {"bara", 10, kNone},
      {"option", 5, kNone},
      {"menu", 5, kNone},
      // nothing to read
      {"", 5, kNone},
      {"   ", 5, kNone},
      {"🙂🙂", 5, kNone},
      {"\xff\xfe", 5, kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(spoken_number(c.text, c.count), c.want) << c.text;
}

TEST(SpokenNumbers, LongMessageDoesNotHang) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "dusra 123 ";
  EXPECT_EQ(spoken_number(text, 5), kNone);
}

const std::string kHintHead =
    "Roman Urdu / English. menu number 1, option 2, number 3, wapas, back, menu. Options: ";

TEST(SpokenNumbers, VoiceHintNamesRules) {
  EXPECT_EQ(voice_hint(Json::object(), false), kHintHead);
  EXPECT_EQ(voice_hint(Json::parse(R"({"faqs": "broken"})"), true),
            kHintHead + "complaint shikayat");

  Json d = {{"faqs", Json::array()}};
  for (int i = 1; i <= 50; ++i) d["faqs"].push_back({{"question", "Q" + std::to_string(i)}});
  d["faqs"][1].erase("question");  // a rule without a question gives an empty name
  std::string hint = voice_hint(d, true);
  EXPECT_EQ(hint.substr(0, kHintHead.size() + 8), kHintHead + "Q1, , Q3");
  EXPECT_NE(hint.find("Q40, complaint shikayat"), std::string::npos);
  EXPECT_EQ(hint.find("Q41"), std::string::npos);
  EXPECT_EQ(voice_hint(d, false).find("complaint"), std::string::npos);
}

TEST(SpokenNumbers, VoiceHintIsCutAt900Characters) {
  Json d = {{"faqs", Json::array()}};
  for (int i = 0; i < 40; ++i) d["faqs"].push_back({{"question", "قیمت کی فہرست اور ڈیلیوری"}});
  std::string hint = voice_hint(d, false);
  EXPECT_EQ(char_count(hint), 900u);
  EXPECT_TRUE(is_valid_utf8(hint));  // cut between characters, not bytes
}

}  // namespace
}  // namespace qv
