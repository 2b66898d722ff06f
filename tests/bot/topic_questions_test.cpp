// Customers' first questions through the whole bot, on the example rules of a
// business topic in each set language: the question opens the entry it asks
// for, or asks with that entry numbered among the options, never another one.
#include "support/topic_questions.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/values.hpp"
#include "bot/chain/brain.hpp"
#include "rules/topics.hpp"
#include "support/bot_account_test.hpp"
#include "text/bot_msgs.hpp"
#include "text/languages.hpp"
#include "text/spoken_numbers.hpp"

namespace {

using qv::Json;
using namespace qvtest;

struct Case {
  std::string lang, topic, kind, text;
};

class TopicQuestionsTest : public BotAccountTest {
 protected:
  void TearDown() override {
    qv::set_current_lang("en");
    BotAccountTest::TearDown();
  }
  // The example rules of `topic` built in `lang`, with that language's messages.
  void use(const std::string& lang, const std::string& topic) {
    if (lang == lang_ && topic == topic_) return;
    lang_ = lang;
    topic_ = topic;
    qv::set_current_lang(lang);
    edit([&](Json& d) {
      qv::apply_lang_messages(d, lang);
      d["settings"]["otp_enabled"] = false;
      d["settings"]["business_topic"] = topic;
      d["faqs"] = qv::build_topic_rules(d, topic);
    });
  }
  // One message from a new customer each time.
  qv::ReplyResult first(const std::string& text, const std::string& jid = "") {
    clock.advance(std::chrono::seconds(30));
    return brain->handle_incoming(
        jid.empty() ? "9231100" + std::to_string(serial_++) + "@s.whatsapp.net" : jid, text,
        "Customer", "whatsapp", "", 0);
  }
  Outcome judge(const Case& c, std::string* seen) {
    use(c.lang, c.topic);
    const Json d = doc();
    return judge_reply(d, d["faqs"], {c.lang, c.kind, c.text}, first(c.text), seen);
  }
  // Every case opens the entry its kind asks for, or asks with it among
  // numbered options.
  void expect_opens(const std::vector<Case>& cases) {
    expect_each(cases, [](Outcome o) { return o == Outcome::hit || o == Outcome::ask_listed; });
  }
  // Every case opens its entry outright.
  void expect_hits(const std::vector<Case>& cases) {
    expect_each(cases, [](Outcome o) { return o == Outcome::hit; });
  }
  // No case opens another entry (asking, or not understanding, is no wrong answer).
  void expect_never_wrong(const std::vector<Case>& cases) {
    expect_each(cases, [](Outcome o) { return o != Outcome::wrong; });
  }
  template <class Fits>
  void expect_each(const std::vector<Case>& cases, Fits&& fits) {
    for (const Case& c : cases) {
      std::string seen;
      const Outcome o = judge(c, &seen);
      EXPECT_TRUE(fits(o)) << outcome_name(o) << ": " << c.lang << " " << c.topic << " " << c.kind
                           << ": " << c.text << "\n  -> " << seen;
    }
  }
  std::string entry_title(const std::string& kind) { return qv::tr(entry_of_kind(kind)); }

 private:
  std::string lang_, topic_;
  int serial_ = 1000;
};

// "do" (give) after "number" ends a request; it is a number only as a choice.
TEST_F(TopicQuestionsTest, GiveAtTheEndIsNoMenuNumber) {
  expect_opens({{"ro", "restaurant", "wallet", "jazzcash number do"},
                {"ro", "pizza", "contact", "contact number do"},
                {"en", "grocery", "bank", "bank account number do"},
                {"ur", "bakery", "contact", "whatsapp number do"},
                {"ro", "home_kitchen", "wallet", "jazzcash no. bhej do"}});
  EXPECT_EQ(qv::spoken_number("jazzcash number do", 10), std::nullopt);
  EXPECT_EQ(qv::spoken_number("menu bhej do", 10), std::nullopt);
  for (const char* choice : {"2", "do", "number do", "menu number do", "dusra wala", "do wala"})
    EXPECT_EQ(qv::spoken_number(choice, 10), 2) << choice;
  // A polite word after it asks for something: "give the number, please".
  for (const char* ask : {"NUMBER DO PLZ", "number do please", "number do bhai"})
    EXPECT_EQ(qv::spoken_number(ask, 10), std::nullopt) << ask;
  expect_opens({{"ro", "pizza", "contact", "NUMBER DO PLZ"}});
  EXPECT_EQ(qv::spoken_number("no 3", 10), 3);
  EXPECT_EQ(qv::spoken_number("number 2 aur 3", 10), 2);
}

// Opening hours, the address and cash on delivery in the words customers use.
TEST_F(TopicQuestionsTest, HoursAddressAndCashOnDelivery) {
  expect_opens({{"en", "restaurant", "hours", "what time do you open"},
                {"en", "pizza", "hours", "closing time?"},
                {"ro", "grocery", "hours", "kab tak khula hai"},
                {"ro", "bakery", "hours", "dukaan kitne baje band hoti hai"},
                {"ur", "restaurant", "hours", "آپ کب کھلتے ہیں"},
                {"hi", "pharmacy", "hours", "दुकान कब खुलती है"},
                {"ar", "restaurant", "hours", "هل انتم مفتوحين الان"},
                {"ar", "cafe", "hours", "متى تفتحون"},
                {"en", "restaurant", "address", "where are you located"},
                {"ro", "pizza", "address", "aap kahan ho"},
                {"en", "bakery", "address", "can you send me your location on maps?"},
                {"en", "fast_food", "cash", "cash on delivery?"},
                {"ro", "restaurant", "cash", "COD hai?"},
                {"ur", "grocery", "cash", "cash on delivery hai?"}});
}

// Entries that shared words: cash / delivery / delivery time, wallet / contact
// number, how to order / cancel.
TEST_F(TopicQuestionsTest, InformationEntriesDoNotCollide) {
  expect_opens({{"en", "restaurant", "cash", "cash on delivery available"},
                {"en", "restaurant", "delivery_time", "how long will delivery take"},
                {"ro", "restaurant", "delivery", "home delivery milegi"},
                {"ro", "fast_food", "wallet", "easypaisa account number"},
                {"en", "pizza", "contact", "whatsapp number"},
                {"ro", "pizza", "cancel", "order cancel karna hai"},
                {"en", "bakery", "cancel", "how to cancel order"},
                {"en", "bakery", "how_order", "how to order"},
                {"ur", "restaurant", "cancel", "آرڈر کینسل کرنا ہے"}});
}

// A word another entry meets only through likeness ("accept" and "receipt"), or
// a rule with no keyword hit far behind the first, does not hold the first back;
// of two keyword hits the longer phrase wins.
TEST_F(TopicQuestionsTest, TheClearFirstEntryOpens) {
  const std::vector<Case> cases = {{"en", "restaurant", "cash", "do you accept cash"},
                                   {"en", "restaurant", "cash", "do u take cash"},
                                   {"ro", "restaurant", "cash", "naqad payment"},
                                   {"en", "restaurant", "wallet", "easy paisa number"},
                                   {"en", "pizza", "wallet", "mobile wallet payment?"},
                                   {"en", "restaurant", "contact", "how can i contact you"},
                                   {"en", "grocery", "complaint", "order not received"},
                                   {"ro", "restaurant", "delivery_time", "kab milega order"},
                                   {"ro", "bakery", "delivery_time", "khana kab tak aayega"},
                                   {"ur", "restaurant", "cancel", "بکنگ کینسل"},
                                   {"ur", "pizza", "cancel", "cancel booking"},
                                   {"ro", "restaurant", "person", "kisi se rabta karwa do"},
                                   {"hi", "restaurant", "person", "किसी से संपर्क करवा दो"},
                                   {"ar", "restaurant", "person", "تحويل لموظف"}};
  expect_hits(cases);
}

// An ambiguity reply numbers every option, and the digit opens that option.
TEST_F(TopicQuestionsTest, AnAskNumbersEveryOptionAndTheDigitAnswersIt) {
  use("en", "restaurant");
  const std::string jid = "923119990001@s.whatsapp.net";
  qv::ReplyResult r = first("payment", jid);
  const std::string text = reply_text(r);
  const Json d = doc();
  const std::string pick = qv::text_of(qv::setting(d, "pick_option_msg"));
  const std::string head = pick.substr(0, pick.find("{options}"));
  ASSERT_NE(text.find(head), std::string::npos) << text;
  std::vector<std::string> lines;
  {
    std::istringstream in(text.substr(text.find(head) + head.size()));
    for (std::string line; std::getline(in, line) && !line.empty();) lines.push_back(line);
  }
  ASSERT_GE(lines.size(), 2u) << text;
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(lines[i].starts_with("*" + std::to_string(i + 1) + ".*")) << lines[i];
  // The customer answers with the second line's number: its rule opens.
  const std::string second = lines[1].substr(lines[1].find(' ') + 1);
  qv::ReplyResult picked = first("2", jid);
  const qv::Json* f = opened_rule(d["faqs"], picked, reply_text(picked));
  ASSERT_NE(f, nullptr) << reply_text(picked);
  EXPECT_NE(second.find(qv::text_of((*f)["question"])), std::string::npos)
      << second << " / " << reply_text(picked);
}

// A misspelt word that is only like an item's word asks instead of opening it.
TEST_F(TopicQuestionsTest, AFuzzyLikenessAloneOpensNoItem) {
  expect_never_wrong({{"en", "home_kitchen", "address", "ur adres?"},
                      {"en", "restaurant", "person", "real person please"},
                      {"en", "restaurant", "person", "any person available?"},
                      {"ro", "restaurant", "person", "malik se baat"},
                      {"en", "juice", "menu", "rates?"},
                      {"en", "restaurant", "menu", "price list"},
                      // Outlines alike, words apart: "کٹوائے" and "وقت",
                      // "मँगाया" and "टाइमिंग".
                      {"ur", "pizza", "complaint", "بال کٹوائے"},
                      {"ur", "beauty_parlor", "menu", "ہیئر کٹ"},
                      {"hi", "pizza", "complaint", "साइज़ मँगाया था"}});
}

// The Hindi and Arabic sets know their own wallets.
TEST_F(TopicQuestionsTest, EachSetKnowsItsOwnWallets) {
  expect_opens({{"hi", "restaurant", "wallet", "UPI chalega?"},
                {"hi", "grocery", "wallet", "paytm number do"},
                {"hi", "pharmacy", "wallet", "यूपीआई आईडी भेजो"},
                {"hi", "pizza", "wallet", "gpay number bhej do"},
                {"ar", "restaurant", "wallet", "stc pay?"},
                {"ar", "cafe", "wallet", "تقبلون ابل باي"},
                {"ar", "grocery", "wallet", "تقبلون مدى"}});
  use("hi", "restaurant");
  EXPECT_NE(entry_title("wallet").find("UPI"), std::string::npos) << entry_title("wallet");
  EXPECT_EQ(entry_title("wallet").find("JazzCash"), std::string::npos) << entry_title("wallet");
  use("ar", "restaurant");
  EXPECT_NE(entry_title("wallet").find("STC Pay"), std::string::npos) << entry_title("wallet");
}

// Whole sentences asking for the menu show the main menu in every language.
TEST_F(TopicQuestionsTest, RequestsForTheMenuShowIt) {
  expect_hits({{"en", "restaurant", "menu", "pls send menu card pic"},
               {"ro", "grocery", "menu", "menu card ki pic bhej do"},
               {"ur", "restaurant", "menu", "ریٹ لسٹ بھیجیں"},
               {"hi", "pharmacy", "menu", "मेन्यू कार्ड की फोटो भेज दो"},
               {"ar", "cafe", "menu", "ابي اشوف الاسعار"},
               {"ar", "bakery", "menu", "كم الاسعار"},
               {"en", "grocery", "menu", "wht r ur prices"},
               {"en", "boutique", "menu", "any new arrivals?"},
               {"ro", "restaurant", "menu", "pura menu rates ke sath bhej do"},
               {"ar", "restaurant", "menu", "ممكن المنيو بالأسعار"},
               // "send me", "how much", "I need" beside the menu's words.
               {"ar", "grocery", "menu", "أرسل لي قائمة المنتجات والأسعار"},
               {"ur", "grocery", "menu", "کیا کیا ملتا ہے اور کتنے کا؟"},
               {"hi", "restaurant", "menu", "मेन्यू चाहिए"}});
}

// Delivery times asked in days, hours or "the same day" are the delivery time,
// not the areas; a complaint about the rider is no delivery question.
TEST_F(TopicQuestionsTest, DaysHoursAndRidersFindTheirEntries) {
  expect_opens({{"en", "grocery", "delivery_time", "how many days for delivery to peshawar"},
                {"en", "pharmacy", "delivery_time", "is same day delivery possible"},
                {"ro", "pharmacy", "delivery_time", "kitne din mein delivery hogi"},
                {"ur", "restaurant", "delivery_time", "کتنے دن میں ڈیلیوری ہو گی"},
                {"hi", "grocery", "delivery_time", "कितने दिन में डिलीवरी होगी"},
                {"ar", "cafe", "delivery_time", "فيه توصيل بنفس اليوم؟"},
                {"ro", "restaurant", "cash", "delivery boy ko paise de dein?"},
                {"en", "restaurant", "cash", "can i give cash to the delivery guy"},
                {"hi", "restaurant", "complaint", "डिलीवरी बॉय ने बदतमीजी की"},
                {"ur", "restaurant", "cancel", "بکنگ کینسل کرنی ہے"},
                {"ar", "grocery", "bank", "رقم الايبان"}});
}

// Words the entries did not list: bent forms, the way to the shop, complaints
// that never say "complaint", requests for what the shop sells.
TEST_F(TopicQuestionsTest, UnlistedFormsFindTheirEntries) {
  expect_opens({{"ro", "restaurant", "delivery_time", "order kab tak pohnchegi"},
                {"ro", "grocery", "delivery_time", "delivery kitne roz mein hogi"},
                {"ur", "restaurant", "delivery_time", "ڈیلیوری ٹائم کیا ہے"},
                {"ro", "restaurant", "address", "main road se aap ki taraf kaise aana hai"},
                {"hi", "grocery", "address", "आपकी दुकान किस गली में है"},
                {"ro", "restaurant", "complaint", "mera parcel toota hua mila"},
                {"ur", "grocery", "complaint", "آپ نے ڈبل پیسے کاٹ لیے"},
                {"en", "pharmacy", "complaint", "this is cheating, you overcharged me"},
                {"ar", "restaurant", "menu", "إيش تبيعون"},
                {"ur", "restaurant", "menu", "آپ کیا بیچتے ہیں"},
                {"hi", "grocery", "menu", "आप क्या बेचते हो"},
                {"en", "grocery", "menu", "what's available today"},
                {"ro", "restaurant", "wallet", "jaz cash se payment ho jaye gi?"},
                {"ar", "grocery", "wallet", "ينفع ادفع انستاباي"},
                {"en", "grocery", "contact", "customer care number please"},
                {"en", "pharmacy", "delivery", "can you send it home, i am sick"},
                {"ar", "restaurant", "hours", "المواعيد من فضلك"},
                {"ro", "grocery", "complaint", "teen ghante ho gaye abhi tak nahi aaya"},
                {"hi", "grocery", "complaint", "मेरे ऑर्डर में दो चीज़ें कम आई"},
                {"en", "restaurant", "how_order", "hi, i want to buy, how does it work"}});
}

// Arabic written in Latin uses digits for letters ("3andkom": 3 is ain), and an
// ordinal inside a sentence names no menu item: neither opens the main menu's.
TEST_F(TopicQuestionsTest, DigitLettersAndOrdinalsInSentencesPickNoItem) {
  expect_opens(
      {{"ar", "restaurant", "delivery", "3andkom tawseel?"},
       {"ar", "grocery", "delivery", "3andkom tawseel lel beit?"},
       {"ar", "restaurant", "delivery_time", "kam youm el tawseel?"},
       {"ro", "restaurant", "contact", "yeh number call pe nahi lag raha, doosra number hai?"},
       {"ur", "grocery", "contact", "یہ نمبر کال پر نہیں لگ رہا، دوسرا نمبر ہے؟"},
       {"hi", "pharmacy", "contact", "यह नंबर कॉल पर नहीं लग रहा, दूसरा नंबर है?"},
       {"en", "restaurant", "cancel", "can you call off my order"},
       {"ar", "cafe", "contact", "عندكم خط ساخن؟"},
       {"ro", "bakery", "hours", "dukaan kholne ka waqt kya hai"}});
  // Neither "shu 3andkom?" ("what do you have") nor "emta btefta7o?" ("when do
  // you open") is a menu number, whatever else they meet.
  expect_never_wrong({{"ar", "restaurant", "menu", "shu 3andkom?"},
                      {"ar", "restaurant", "hours", "emta btefta7o?"},
                      {"ar", "restaurant", "menu", "ab3atli el menu"}});
}

// What a complaint or a change names (the delivery, an item, the address)
// loses to the complaint or the change, and COD beats "advance".
TEST_F(TopicQuestionsTest, ComplaintsAndChangesOutrankWhatTheyName) {
  expect_opens({{"en", "restaurant", "complaint", "you charged delivery fee twice"},
                {"en", "grocery", "complaint", "the delivery guy was rude to my mother"},
                {"hi", "restaurant", "complaint", "delivery boy was very rude"},
                {"ar", "pharmacy", "complaint", "مكتوب تم التوصيل وأنا ما استلمت شي"},
                {"ar", "pharmacy", "complaint", "علبة الدوا وصلت مفتوحة"},
                {"ur", "restaurant", "cancel", "چکن کی جگہ بیف برگر کر دیں"},
                {"hi", "fast_food", "cancel", "पनीर की जगह चिकन बर्गर कर दो"},
                {"ro", "grocery", "cancel", "order ka address badalna hai"},
                {"en", "pharmacy", "cash", "no advance payment plz, can i do COD"},
                {"ro", "restaurant", "cash", "delivery boy paise le lega?"},
                {"ro", "restaurant", "delivery_time", "order #5521 kab deliver hoga"},
                {"ar", "restaurant", "person", "السلام عليكم، ممكن أتواصل مع موظف؟"},
                {"hi", "grocery", "menu", "सब चीज़ों के रेट बता दो"},
                {"ur", "restaurant", "delivery", "میرے دفتر پہنچا دیں گے؟"}});
}

// A longer phrase of the entry asked for wins over a word another entry owns:
// the "address" of an email, the "dispatch" of an order to hold, the "phone"
// that broke, the "banda" who delivers, the "jagah" of a place, the "pata" of
// an order to correct, a box that came "open", a wallet with no bank account.
TEST_F(TopicQuestionsTest, ALongerPhraseOutranksAnotherEntrysWord) {
  expect_opens({{"en", "restaurant", "contact", "whats your email address"},
                {"en", "pharmacy", "cancel", "please hold my order and don't dispatch it yet"},
                {"en", "mobile_shop", "complaint", "the charger stopped working in a week"},
                {"ro", "restaurant", "delivery", "gulshan tak aata hai aap ka rider?"},
                {"ur", "grocery", "address", "آپ کی جگہ کہاں ہے؟"},
                {"hi", "restaurant", "cancel", "ऑर्डर में पता ठीक कर दो, गली नंबर गलत है"},
                {"ar", "pharmacy", "complaint", "العلبة وصلت والكرتونة مفتوحة"},
                {"ar", "grocery", "wallet", "ما عندي حساب بنكي، ادفع فودافون كاش؟"}});
  // A message word inside another entry's longer phrase ("کیش پر", "کیسے آنا") is
  // the phrase's: the entries merely like it earn no point by it, so the phrase's
  // entry opens rather than being offered beside them.
  expect_hits({{"ur", "grocery", "cash", "کیش پر آرڈر ہو سکتا ہے"},
               {"ur", "clinic", "address", "آپ کے پاس کیسے آنا ہے"}});
}

// Paying by card opens the card entry; a card the shop prints or sells does not.
TEST_F(TopicQuestionsTest, ACardOpensCardPaymentOnlyWhenPaidWith) {
  expect_never_wrong({{"hi", "printing", "menu", "शादी के कार्ड छापते हो? 300 कार्ड का कितना"},
                      {"ro", "printing", "menu", "visiting card chhapte ho? 500 kitne ke"},
                      {"ur", "printing", "menu", "وزیٹنگ کارڈ چھاپتے ہیں؟ پانچ سو کتنے کے"}});
  const std::vector<std::pair<std::string, std::string>> paying{{"en", "can i pay by card?"},
                                                                {"ro", "card chalega?"},
                                                                {"ur", "کارڈ سے پیمنٹ ہو سکتی ہے؟"},
                                                                {"hi", "क्या कार्ड से पेमेंट होगा?"},
                                                                {"ar", "ممكن ادفع بالبطاقة؟"}};
  for (const auto& [lang, text] : paying) {
    use(lang, "restaurant");
    const std::string reply = reply_text(first(text));
    EXPECT_NE(reply.find(qv::tr("ta_card")), std::string::npos) << text << "\n  -> " << reply;
  }
}

// Text-message spellings, arrival by an hour, a wallet named beside "transfer",
// "can it still be cancelled" and "COD too?" find their entries.
TEST_F(TopicQuestionsTest, ShortSpellingsAndArrivalsFindTheirEntries) {
  expect_opens({{"ro", "pizza", "delivery_time", "delivry kb tk hogi"},
                {"ro", "restaurant", "hours", "yar aaj kitne baje tak aa sakta hun"},
                {"ur", "bakery", "delivery_time", "کیک شام سات بجے تک پہنچ جائے گا؟"},
                {"ar", "pizza", "delivery_time", "البيتزا بكم دقيقة توصل؟"},
                {"hi", "restaurant", "cancel", "डिलीवरी बॉय अभी निकला नहीं, कैंसल हो जाएगा?"},
                {"hi", "grocery", "cash", "दूसरे शहर के ऑर्डर पर भी COD है?"},
                {"ro", "grocery", "wallet", "nayapay pe transfer kar dun?"},
                {"ro", "clinic", "wallet", "raast se transfer kar dun?"},
                {"ar", "pharmacy", "wallet", "رقم البنفت حقكم؟"}});
}

// The shop's time, its city or street, "will you send it", "I didn't like it"
// and a new quantity, as customers put them.
TEST_F(TopicQuestionsTest, ShopTimesPlacesAndChangesFindTheirEntries) {
  expect_opens(
      {{"ro", "tailor", "hours", "tailor shop ka time bata do plz"},
       {"ur", "tailor", "hours", "درزی کی دکان کا وقت بتا دیں"},
       {"en", "tailor", "hours", "Whats the latest I can come to the tailor shop today"},
       {"ar", "clinic", "hours", "انتو شغالين في الاجازة الرسمية؟"},
       {"ro", "grocery", "address", "aap ki dukaan kis sheher mein hai"},
       {"en", "tailor", "address", "What street is your tailor shop on?"},
       {"en", "clinic", "address", "How do I get to your clinic from Gulberg main boulevard"},
       {"ro", "restaurant", "delivery", "yar ghar se nahi nikal sakta, order bhej doge?"},
       {"ur", "beauty_parlor", "complaint", "کل جو بال کٹوائے بالکل پسند نہیں آئے"},
       {"ar", "grocery", "cancel", "خلي الكمية ٣"},
       {"ro", "boutique", "how_order", "kharidne ka tareeqa kya hai"},
       {"ur", "boutique", "how_order", "خریدنے کا طریقہ کیا ہے"},
       {"hi", "boutique", "how_order", "खरीदने का तरीका क्या है"},
       {"ro", "restaurant", "delivery_time", "order kb tk aye ga"},
       {"ar", "restaurant", "delivery_time", "إمتى الأوردر هيوصل؟"},
       {"ur", "grocery", "wallet", "کیا ایزی پیسہ سے ادائیگی ہو سکتی ہے"},
       {"ar", "grocery", "wallet", "هل يمكن الدفع بالمحفظة الإلكترونية"},
       // "will you send" asks for the delivery only beside what is delivered.
       {"ro", "restaurant", "address", "location bhej doge?"},
       {"ro", "grocery", "menu", "menu bhej doge?"},
       {"ro", "grocery", "menu", "rate list bhej denge?"}});
}

// "Any other number" is no second menu item; misspelt wallets, change for the
// rider, "same day", a membership ended and Arabic written in Latin letters
// find their entries.
TEST_F(TopicQuestionsTest, AnotherNumberAndEverydayFormsFindTheirEntries) {
  expect_hits(
      {{"ro", "restaurant", "contact", "dusra koi number hai?"},
       {"ur", "pizza", "contact", "کوئی دوسرا نمبر ہے؟"},
       {"hi", "cafe", "contact", "कोई दूसरा नंबर है?"},
       {"ur", "grocery", "wallet", "جیز کیش پر پیمنٹ ہو جائے گی؟"},
       {"ar", "boutique", "wallet", "الدفع بتابي متاح؟"},
       {"ro", "restaurant", "cash", "paise haath me dene hain rider ko?"},
       {"ur", "restaurant", "cash", "ڈیلیوری بوائے کے پاس کھلے پیسے ہوں گے؟ پانچ ہزار کا نوٹ ہے"},
       {"ar", "grocery", "cash", "المندوب معه صرف؟ معي ٥٠٠"},
       {"ur", "pizza", "delivery_time", "سیم ڈے ڈیلیوری ہے؟"},
       {"hi", "restaurant", "delivery_time", "अगले दिन डिलीवरी हो जाती है?"},
       {"ro", "cafe", "delivery_time", "kitny ghanty lagen ge delivery me"},
       {"en", "bbq", "delivery_time", "When can I expect the delivery of my phone"},
       {"hi", "gym", "cancel", "जिम की मेंबरशिप बंद करनी है"},
       {"ar", "restaurant", "contact", "shu ra2amkon"},
       {"ar", "home_kitchen", "hours", "wa2t el dawam?"},
       {"ar", "fast_food", "how_order", "فين أحط الأوردر؟"},
       {"ur", "boutique", "bank", "آپ کا آئی بی اے این کیا ہے"},
       {"ro", "grocery", "address", "apki shop konse shehar me hai"}});
}

// A price asked of something the shop does not have shows the menu; "بكم" in
// the middle of a sentence is "with you", no price.
TEST_F(TopicQuestionsTest, APriceOfNothingTheShopHasShowsTheMenu) {
  expect_hits({{"ro", "beauty_parlor", "menu", "zinger burger kitne ka he"},
               {"en", "gym", "menu", "how much is a large pepperoni"},
               {"ar", "clinic", "menu", "bkam el shawerma?"},
               {"ur", "gym", "menu", "پیزا کا ریٹ کیا ہے"},
               {"hi", "restaurant", "menu", "आईफोन 15 की कीमत क्या है"},
               {"ar", "restaurant", "menu", "كيلو كيك الشوكولاتة بكام؟"}});
  expect_opens({{"ar", "ac_service", "contact", "هل يمكنني الاتصال بكم هاتفيا"}});
}

// "Are you in X or Y" asks where the shop is; a missing half of an order is a
// complaint.
TEST_F(TopicQuestionsTest, EitherPlaceAndMissingItemsFindTheirEntries) {
  expect_hits({{"en", "grocery", "address", "Is your shop in DHA or Clifton"},
               {"ur", "bakery", "address", "آپ لوگ فیصل آباد میں ہو یا لاہور میں؟"},
               {"hi", "pharmacy", "address", "आप लोग इंदौर में हो या भोपाल में?"},
               {"ar", "restaurant", "address", "أنتم في مدينة نصر ولا المعادي؟"},
               {"ur", "grocery", "complaint", "آدھا سامان آرڈر میں سے غائب ہے"}});
  // So do an hour the delivery must beat, a call back and a wait endured.
  expect_opens(
      {{"hi", "pharmacy", "complaint", "आधा सामान ऑर्डर में से गायब है"},
       {"ur", "restaurant", "delivery_time", "آٹھ بجے سے پہلے ڈیلیور ہو جائے گا؟"},
       {"hi", "bakery", "delivery_time", "8 बजे से पहले डिलीवर हो जाएगा?"},
       {"ur", "pizza", "person", "مجھے اس نمبر پر واپس کال کریں"},
       {"ur", "beauty_parlor", "complaint", "اپائنٹمنٹ کے باوجود چالیس منٹ انتظار کروایا"}});
}

// Shortened wallets, loan words for a price, a floor of the mall, a visiting
// card's number and Arabic written in Latin letters find their entries.
TEST_F(TopicQuestionsTest, ShortFormsAndLoanWordsFindTheirEntries) {
  expect_hits({{"ro", "grocery", "wallet", "JC no?"},
               {"en", "restaurant", "menu", "whats on the menu today"},
               {"ur", "restaurant", "menu", "لیب ٹیسٹ کی پرائس لسٹ"},
               {"hi", "restaurant", "menu", "आज सब्ज़ी का भाव क्या है"},
               {"ar", "cafe", "menu", "kam el as3ar?"},
               {"ar", "boutique", "hours", "el ma7al byefta7 emta?"},
               {"ar", "clinic", "hours", "الدكتور متى يداوم في العيادة؟"},
               {"ar", "pharmacy", "address", "محلكم في أي شارع؟"},
               {"en", "bakery", "address", "wher r u"},
               {"hi", "grocery", "delivery", "मेरा एरिया मालवीय नगर है, वहाँ आते हो?"},
               // the food a shop has, a new collection, a time misspelt, raw food
               {"ar", "restaurant", "menu", "شو عندكم أكل؟"},
               {"en", "restaurant", "menu", "what all dishes do u have for dinner"},
               {"ar", "boutique", "menu", "ابعتلي الكولكشن الجديد"},
               {"en", "pharmacy", "hours", "wat time ur pharmacy shuts"},
               {"ur", "fast_food", "complaint", "برگر اندر سے کچا تھا"}});
  expect_opens({{"hi", "mobile_shop", "contact", "विज़िटिंग कार्ड पर जो नंबर है वही है ना?"},
                {"en", "boutique", "delivery", "Can you ship the suit to Lahore? I'm in Karachi"}});
}

// A request for the menu or the collection may name what it should hold; a
// word that opens another entry still does ("cancel" beside "menu").
TEST_F(TopicQuestionsTest, AMenuAskedForWithWhatItHoldsShowsTheMenu) {
  expect_hits({{"ro", "restaurant", "menu", "lawn ka naya collection bhejo"},
               {"ur", "grocery", "menu", "لان کا نیا کلیکشن بھیجیں"},
               {"hi", "pharmacy", "menu", "नया कलेक्शन भेजो साड़ियों का"},
               {"en", "bakery", "menu", "send the eid collection"}});
  expect_opens({{"en", "restaurant", "cancel", "cancel my order from the menu"}});
}

// A booking cancelled in Hindi, "talk to me" and "is anyone there" in Levantine
// Arabic, flowers that wilted, a pay-later app, "I have arrived, which
// building", "by Thursday will I get it", an account number shortened, a home
// delivery for someone ill, cash paid on arrival and a menu asked for in Arabic
// written in Latin letters find their entries.
TEST_F(TopicQuestionsTest, EverydayRequestsOfEachEntryFindThem) {
  expect_hits({{"hi", "barber", "cancel", "5 बजे वाली बुकिंग कैंसल"},
               {"hi", "beauty_parlor", "cancel", "सैलून की बुकिंग कैंसल करनी है, कुछ काम आ गया"},
               {"ar", "clinic", "person", "في حدا موجود يحكي معي؟"},
               {"ro", "flower_shop", "complaint", "phool murjhaye hue aaye"},
               {"en", "flower_shop", "complaint", "the flowers were dead when they arrived"},
               {"ur", "restaurant", "address", "میں پہنچ گیا ہوں، کون سی بلڈنگ ہے؟"},
               {"ro", "bakery", "delivery_time", "jumeraat tak mil jaye ga na?"},
               {"ro", "grocery", "bank", "acc num dena zara"},
               {"ur", "pharmacy", "delivery", "دوائی گھر پر مل سکتی ہے؟ امی بیمار ہیں"},
               {"ro", "grocery", "cash", "saman milne pe paise dun ga theek hai?"},
               {"ar", "cafe", "menu", "shu fi 3andkom menu"},
               {"ar", "grocery", "wallet", "ممكن ادفع بتابي؟"}});
  // "ye kya tareeqa hai" is a complaint, not a question of how to order; a
  // phone that broke again is listed beside the phone number; a place reached
  // "tak" is no delivery time.
  expect_opens({{"ro", "restaurant", "complaint", "order 1 ghanta late hai ye kya tareeqa hai"},
                {"ar", "mobile_repair", "complaint", "صلحت الجوال عندكم وخرب بعد يومين"}});
  expect_never_wrong({{"ro", "restaurant", "delivery", "Saddar tak aa jayega order?"}});
}

// Egyptian wallets and Arabic written in Latin letters (a cancel, a complaint,
// the location, "what do you have"), a complaint's everyday Arabic words, cash
// "when it is delivered", "how late are you open", "which number do I call",
// "cash payment on delivery", the rider's arrival, a delivery that never came
// and delivery the same day find their entries.
TEST_F(TopicQuestionsTest, ArabicAndRomanFormsOfEachEntryFindThem) {
  expect_hits(
      {{"ar", "grocery", "wallet", "ممكن ادفع انستاباي؟"},
       {"ar", "restaurant", "cancel", "3ayez a2lghy el order"},
       {"ar", "restaurant", "complaint", "el akl kan bared w metakhar"},
       {"ar", "bakery", "complaint", "الكيكة كانت بايتة 😡"},
       {"ar", "pharmacy", "complaint", "علبة الدواء كانت مفتوحة"},
       {"ar", "restaurant", "complaint", "أسوأ خدمة شفتها"},
       {"ar", "restaurant", "cash", "أبغى أدفع كاش وقت التوصيل، ينفع؟"},
       {"ar", "cafe", "address", "wain mawqe3kom?"},
       {"ar", "cafe", "menu", "shu 3andkom?"},
       {"ar", "grocery", "menu", "قائمة بكل المنتجات"},
       {"ar", "boutique", "delivery_time", "التوصيل يوم ولا يومين؟"},
       {"ro", "pharmacy", "hours", "AoA, pharmacy raat ko kitni der tak khuli rehti hai"},
       {"ro", "restaurant", "contact", "raat 9 ke baad kis number pe call karun"},
       {"ro", "grocery", "cash", "naqad adaigi delivery pe ho sakti hai?"},
       {"en", "fast_food", "delivery_time", "order placed at 2pm, what time will rider reach"},
       {"en", "fast_food", "complaint", "its been 2 hours and no delivery, this is ridiculous"},
       {"ur", "grocery", "delivery_time", "ایک ہی دن میں ڈیلیوری ہوتی ہے؟"}});
}

// Hindi and Roman Urdu forms: a QR code to pay, customer service, "when will
// it be delivered", a delivery not yet come, less than was ordered, paying at
// the time of delivery or after the parcel comes, "how do I get in touch", an
// account number misspelt and a floor asked for find their entries.
TEST_F(TopicQuestionsTest, HindiAndRomanFormsOfEachEntryFindThem) {
  expect_hits({{"hi", "grocery", "wallet", "QR कोड भेजिए पेमेंट के लिए"},
               {"hi", "grocery", "person", "कस्टमर सर्विस से कनेक्ट करो"},
               {"hi", "grocery", "delivery_time", "ऑर्डर नंबर 5521 कब डिलीवर होगा"},
               {"hi", "grocery", "complaint", "2 घंटे हो गए अभी तक डिलीवरी नहीं हुई"},
               {"hi", "grocery", "complaint", "राशन के ऑर्डर में सामान कम था"},
               {"hi", "grocery", "cash", "पार्सल मिलने के बाद पेमेंट कर सकते हैं?"},
               {"ro", "grocery", "cash", "cash me payment delivery ke time ho jayega?"},
               {"ro", "restaurant", "contact", "raabta kaise karun aap se"},
               {"ro", "grocery", "bank", "akaunt number kya he"},
               {"ro", "clothing_men", "complaint", "kapre ka rang pehli dhulai me utar gaya"},
               {"ro", "bakery", "delivery_time", "8 baje se pehle deliver ho jaye ga?"},
               {"ro", "shoes", "address", "Hafeez Centre mein konsi floor pe ho"}});
  // Charges asked "before the order" are no delivery time.
  expect_hits({{"ro", "restaurant", "delivery_charges",
                "salam, order se pehle delivery charges pata karna tha"}});
}

// English forms: "how much longer", a rider who goes to an area, a kitchen
// that shuts, the business WhatsApp, the way from the
// airport and complaints of raw, faded, salty or missing things find their
// entries; reaching the shop "by phone" is its number, not its address.
TEST_F(TopicQuestionsTest, EnglishFormsOfEachEntryFindThem) {
  expect_hits(
      {{"en", "fast_food", "delivery_time",
        "ordered 20 minutes ago, how much longer will it take?"},
       {"en", "grocery", "delivery", "Do you have riders who go to Model Town?"},
       {"en", "restaurant", "hours", "hey when do u shut the kitchen, can i still come at 10:30"},
       {"en", "boutique", "contact", "what's your whatsapp for business"},
       {"en", "barber", "address",
        "Hello! I'm coming from the airport, what's the best way to reach your salon?"},
       {"en", "fast_food", "complaint", "the burger was raw from inside, very unhygienic"},
       {"en", "clothing_men", "complaint", "Bad quality product, the colour faded after one wash"},
       {"en", "restaurant", "complaint", "biryani was too salty and the quantity was less"},
       {"en", "grocery", "complaint", "I ordered 3 but got 2, please fix this"}});
  expect_hits({{"en", "restaurant", "contact", "how to reach you by phone"}});
}

// What the shop has, naming one thing ("what cakes do you have", "کون کون سے کیک
// ہیں"), is the menu; paying through an app, on arrival, the time a parcel takes
// in days and the hours a shop works find their entries in every language.
TEST_F(TopicQuestionsTest, WhatTheShopHasAndOtherEverydayFormsFindThem) {
  expect_hits({{"en", "restaurant", "menu", "what cakes do you have?"},
               {"en", "grocery", "menu", "what do you have in stock today"},
               {"en", "fast_food", "delivery_time", "when does my order get delivered?"},
               {"en", "boutique", "wallet", "can i pay thru app"},
               {"en", "restaurant", "hours", "wat r ur working hrs"},
               {"en", "pharmacy", "cash", "can I pay on arrival?"},
               {"en", "grocery", "address", "loc?"},
               {"ro", "restaurant", "menu", "cake kaun kaun se hain"},
               {"ro", "restaurant", "hours", "closing kab hoti hai"},
               {"ro", "grocery", "delivery_time", "kitna tym lagega"},
               {"ro", "boutique", "wallet", "app se payment ho sakti hai?"},
               {"ur", "bakery", "menu", "کون کون سے کیک ہیں"},
               {"ur", "grocery", "delivery_time", "دو دن میں آ جائے گا؟"},
               {"ur", "boutique", "wallet", "ایپ سے ادائیگی ہو جائے گی؟"},
               {"hi", "bakery", "menu", "कौन कौन सी मिठाइयाँ हैं"},
               {"hi", "restaurant", "complaint", "डिलीवरी वाले ने बदतमीज़ी की"},
               {"hi", "grocery", "cash", "डिलीवरी पर पेमेंट कर सकता हूँ?"},
               {"ar", "bakery", "menu", "وش عندكم كيك؟"},
               {"ar", "pharmacy", "wallet", "بينفت باي متوفر؟"},
               {"ar", "restaurant", "delivery_charges", "الديليفري بكام؟"},
               {"ar", "barber", "hours", "الصالون شغال اليوم؟"},
               {"ar", "fast_food", "cash", "الدفع بعد الاستلام مسموح؟"}});
  // Pay by Raast, a cake by tomorrow morning, a real person in Levantine
  // Arabizi, a changed quantity, what the rider is paid, medicine to be brought.
  expect_hits({{"ur", "bakery", "wallet", "راست کے ذریعے پیمنٹ ہو جائے گی؟"},
               {"ro", "bakery", "delivery_time", "kal subah tak cake mil jayega?"},
               {"ur", "bakery", "delivery_time", "کل صبح تک کیک مل جائے گا؟"},
               {"ar", "pharmacy", "person", "bde 7ke ma3 7ada mn el mwazafin"},
               {"ar", "restaurant", "person", "في حدا يرد علي؟"},
               {"ro", "grocery", "cancel", "quantity change karni hai order ki"},
               {"ar", "restaurant", "delivery_charges", "كم ادفع للمندوب على التوصيل لحي النرجس؟"},
               {"ur", "pharmacy", "how_order", "دوائی منگوانی ہے، کیسے ہوگا؟"},
               {"hi", "pharmacy", "how_order", "दवाई मंगवानी है, क्या करना होगा"}});
}

// A price list of goods named by an entry's word ("mobile" and the contact
// number) is the menu; so is the price of goods where the one word an entry
// knows means something else there (rent, change, card, phone). A price asked
// of the delivery, or a fee paid by wallet, keeps its entry.
TEST_F(TopicQuestionsTest, PricesOfGoodsNamedByAnEntrysWordShowTheMenu) {
  expect_hits({{"ro", "restaurant", "menu", "laptops aur mobiles ki price list bhejo"},
               {"ro", "grocery", "menu", "mobiles ki rate list"},
               {"en", "bakery", "menu", "send me the price list of mobiles"},
               {"ur", "grocery", "menu", "موبائلز کی ریٹ لسٹ"},
               {"hi", "pharmacy", "menu", "मोबाइल की रेट लिस्ट भेजो"},
               {"ar", "restaurant", "menu", "قائمة اسعار الجوالات"},
               {"ro", "restaurant", "menu", "iPhone 14 ki qeemat kya hai"},
               {"ur", "bakery", "menu", "آئی فون 14 کی قیمت کیا ہے"},
               {"ro", "bakery", "menu", "business cards ka rate kya hai"},
               {"ar", "restaurant", "menu", "بكم تغيير الشاشة؟"},
               {"ar", "grocery", "menu", "سعر الغرفة الليلة؟"}});
  expect_hits({{"ro", "restaurant", "delivery_charges", "delivery ka rate kya hai"},
               {"en", "academy", "wallet", "can i pay the tuition fee on jazzcash"},
               {"hi", "gym", "wallet", "जिम की फीस यूपीआई पर हो जाएगी?"}});
  // "Another number? this one is off": a question, no menu choice.
  expect_opens({{"ro", "restaurant", "contact", "dusra number hai? ye wala call nahi uthata"},
                {"ur", "restaurant", "contact", "دوسرا نمبر ہے؟ یہ والا نہیں لگ رہا"}});
}

// An hour the delivery must beat, cash handed to the courier, a wallet named
// in its own script, the sales team, a building one cannot find and "cancel
// it" in Gulf Arabic find their entries, not the nearest word's.
TEST_F(TopicQuestionsTest, HoursToBeatCouriersWalletsAndTeamsFindTheirEntries) {
  expect_hits({{"hi", "bakery", "delivery_time", "केक 6 बजे तक पहुँचा दोगे?"},
               {"ur", "bakery", "delivery_time", "کیک چھ بجے تک پہنچا دیں گے؟"},
               {"ar", "grocery", "delivery_time", "شحال كياخد الطلب؟"},
               {"ar", "boutique", "delivery_time", "متى تشحنون الطلبية؟"},
               {"ur", "boutique", "cash", "ٹی سی ایس والے کو کیش دے دوں؟"},
               {"hi", "grocery", "cash", "पे ऑन डिलीवरी है?"},
               {"ar", "fast_food", "cash", "ادفع لما استلم الطلب؟"},
               {"ur", "grocery", "wallet", "راست نمبر بھیج دیں"},
               {"hi", "restaurant", "wallet", "गूगल पे किस नंबर पर भेजूँ"},
               {"ar", "grocery", "wallet", "تقبلون اورنج كاش؟"},
               {"ro", "mobile_shop", "person", "sales team se baat karwa dein"},
               {"hi", "grocery", "person", "सेल्स टीम से जोड़ दो"},
               {"en", "hotel", "address", "we are outside, which gate?"},
               {"ar", "restaurant", "cancel", "ما عاد ابيه كنسلوه"},
               {"ro", "grocery", "cash", "pehli baar order hai, COD hai ya nahi?"}});
}

// Service businesses and regional speech: a visit home, a booking moved to
// another day, a stain after the laundry, pay after the work, a lunch break,
// Maghrebi and French forms find their entries.
TEST_F(TopicQuestionsTest, VisitsHomeMovedBookingsAndRegionalFormsFindTheirEntries) {
  expect_hits(
      {{"en", "laboratory", "delivery", "can someone come home for the blood sample collection?"},
       {"ro", "academy", "delivery", "teacher ghar aa ke parha sakte hain?"},
       {"hi", "ac_service", "delivery", "मिस्त्री घर आ सकता है क्या?"},
       {"ar", "plumber", "delivery", "ممكن الفني يجي البيت اليوم؟"},
       {"en", "dental", "cancel", "can i reschedule my appointment to friday"},
       {"ro", "barber", "cancel", "booking kal pe shift kar dein"},
       {"hi", "clinic", "cancel", "तीन बजे वाला टाइम पाँच बजे कर दो"},
       {"ar", "clinic", "cancel", "ممكن أأجل الموعد لبكرة؟"},
       {"en", "laundry", "complaint", "my shirt came back with stains"},
       {"ur", "laundry", "complaint", "کپڑوں پر داغ رہ گئے ہیں"},
       {"ro", "mechanic", "cash", "kaam hone ke baad paise de dun?"},
       {"hi", "electrician", "cash", "काम होने के बाद पैसे दूँ?"},
       {"ar", "mechanic", "cash", "أدفع بعد ما يخلص الشغل؟"},
       {"ur", "clinic", "hours", "دوپہر کو بریک ہوتا ہے؟"},
       {"ar", "grocery", "hours", "وقتاش تسكرو اليوم؟"},
       {"ar", "restaurant", "person", "نحب نهدر مع مول المحل"},
       {"ar", "pizza", "cancel", "je veux annuler ma commande svp"},
       {"ar", "boutique", "delivery", "vous livrez à Casablanca?"},
       {"ur", "tailor", "delivery_time", "کپڑے کب تک واپس ملیں گے"}});
}

// A wish to order gives way to what the message asks beside it, and stands
// beside a request for the menu; people counted are no menu choice; selling
// names two goods; the way to the shop is no wallet.
TEST_F(TopicQuestionsTest, AWishToOrderGivesWayToWhatIsAsked) {
  expect_hits({{"ro", "restaurant", "menu", "menu bhej dein, aaj raat mangwana hai"},
               {"en", "restaurant", "menu", "send your menu card please, we want to order tonight"},
               {"ro", "restaurant", "menu", "whatsapp pe menu hai? 8 logon ke liye mangwana hai"},
               {"hi", "restaurant", "menu", "मेनू भेजो, आज रात 6 लोगों का खाना मंगाना है"},
               {"hi", "grocery", "cash", "मैं ऑर्डर करना चाहती हूँ पर ऐप यूज़ नहीं करती, कैश चलेगा?"},
               {"ro", "mobile_shop", "menu", "sirf mobile hain ya tablet bhi bechte ho?"},
               {"ro", "grocery", "address", "raasta samjha dein"},
               {"ro", "grocery", "wallet", "mobile number pe raast kar dun?"}});
  expect_opens({{"ar", "grocery", "delivery_charges", "ابي اطلب من عندكم، الشحن لجدة بكم؟"}});
  expect_hits({{"en", "restaurant", "how_order", "I want to order"},
               {"ro", "restaurant", "how_order", "order karna hai"}});
}

// Arabic heh written for the tied t, a bank or a station as landmarks, a date
// or colour changed, a wallet's number asked, a branch's own number and a
// call arranged with a person find their entries.
TEST_F(TopicQuestionsTest, LandmarksChangesAndLooseSpellingsFindTheirEntries) {
  expect_hits({{"ar", "restaurant", "delivery_time", "مده التوصيل كم؟"},
               {"ar", "pizza", "delivery_time", "التوصيل كم ساعه"},
               {"en", "gym", "address", "is your gym near the bank on main road?"},
               {"en", "hotel", "address", "is the hotel close to the railway station?"},
               {"en", "wedding_hall", "cancel", "can i change the date of my booking"},
               {"ro", "wedding_hall", "cancel", "hall booking ki date badal sakte hain?"},
               {"en", "mobile_shop", "cancel", "can i swap the colour in my order"},
               {"ro", "grocery", "wallet", "raast pe kis number pe bhejun"},
               {"ur", "grocery", "wallet", "راست پر کس نمبر پر بھیجوں"},
               {"ro", "restaurant", "contact", "Lahore branch ka alag number hai?"},
               {"hi", "academy", "person", "प्रिंसिपल सर से कॉल करवा दीजिए"},
               {"en", "grocery", "complaint", "my order hasn't arrived yet, it's been 2 hours"},
               {"ro", "restaurant", "delivery_time", "ek ghante ke andar deliver ho sakta hai?"},
               {"ur", "restaurant", "delivery_time", "ایک گھنٹے کے اندر ڈیلیوری ہو سکتی ہے؟"}});
}

// Hurried spellings and short forms: by ear ("lokeshan", "apoitment",
// "canasl"), a rider asked for, cash once the order comes, riders and stains,
// Hindi and Arabic everyday forms.
TEST_F(TopicQuestionsTest, HurriedSpellingsAndShortFormsFindTheirEntries) {
  expect_hits({{"ro", "grocery", "address", "lokeshan bhejo"},
               {"ro", "clinic", "how_order", "apoitment leni hai"},
               {"ro", "barber", "cancel", "booking canasl kr do"},
               {"en", "pharmacy", "delivery", "do u have riders"},
               {"ro", "grocery", "cash", "mil jaye to paise dunga"},
               {"ur", "grocery", "cash", "سامان مل جائے تو پیسے دوں گا"},
               {"hi", "grocery", "cash", "सामान मिल जाए तो पैसे दूंगा"},
               {"en", "laundry", "complaint", "my shirt came back with a stain"},
               {"hi", "grocery", "wallet", "यू पी आई आईडी भेजो"},
               {"hi", "clinic", "person", "इंचार्ज से मिलाओ"},
               {"ar", "grocery", "delivery", "فيه مندوب؟"},
               {"ar", "restaurant", "complaint", "الكاشير كان يصارخ علي"},
               {"en", "boutique", "bank", "whose name is the account in"},
               {"ro", "courier", "delivery_time", "kitny din mein ayega"}});
}

// Gulf, Egyptian and formal Arabic, and Arabic in Latin letters: a wallet by
// name, a transfer to the manager, same-day delivery, a doctor's visit
// cancelled, a landmark across the road, a home service, pay on arrival.
TEST_F(TopicQuestionsTest, ArabicDialectsAndFormalFormsFindTheirEntries) {
  expect_hits({{"ar", "bakery", "wallet", "ينفع أدفع بيور باي؟"},
               {"ar", "boutique", "person", "أرجو تحويلي إلى المدير"},
               {"ar", "grocery", "delivery_time", "عندكم توصيل في نفس اليوم؟"},
               {"ar", "clinic", "cancel", "أبوي يبي يلغي موعد الدكتور"},
               {"ar", "pharmacy", "address", "الصيدلية مقابل المستشفى صح؟"},
               {"ar", "beauty_parlor", "delivery", "عندكم خدمة منزلية للعروس؟"},
               {"ar", "hotel", "cash", "ممكن أدفع عند الوصول للفندق؟"},
               {"ar", "laundry", "delivery_time", "الملابس لو سلمتها اليوم متى ترجع؟"},
               {"ar", "gym", "hours", "النادي فيه وقت للسيدات؟"},
               {"ar", "wedding_hall", "how_order", "كيف نحجز القاعة للعرس؟"},
               {"ar", "restaurant", "hours", "Mata tiftahoon bukra?"},
               {"ar", "grocery", "cash", "El daf3 3and el istilam mota7?"}});
  expect_opens({{"ar", "restaurant", "hours", "فاتحين بكرة الصبح؟"}});
}

// A fixed slice of the corpus: every language, a few topics, whole messages.
TEST_F(TopicQuestionsTest, CorpusSliceOpensTheRightEntries) {
  const std::vector<TopicQuestion> all =
      read_topic_questions(std::string(QV_SOURCE_DIR) + "/tests/bot/data/topic_questions.tsv");
  ASSERT_GT(all.size(), 1500u);
  std::map<std::string, Tally> tallies;
  for (const char* topic : {"restaurant", "grocery", "barber"})
    for (std::size_t i = 0; i < all.size(); i += 3) {
      const TopicQuestion& q = all[i];
      std::string seen;
      Outcome o = judge({q.lang, topic, q.kind, q.text}, &seen);
      tallies[q.lang].add(o);
    }
  // What the rules reach today; the aim is 90 % and no wrong answer.
  for (const auto& [lang, t] : tallies) {
    const long good = t.n.count(Outcome::hit) ? t.n.at(Outcome::hit) : 0;
    const long asked = t.n.count(Outcome::ask_listed) ? t.n.at(Outcome::ask_listed) : 0;
    const long wrong = t.n.count(Outcome::wrong) ? t.n.at(Outcome::wrong) : 0;
    EXPECT_GE(100 * good, 88 * t.total) << tally_line(lang, t);
    EXPECT_GE(100 * (good + asked), 92 * t.total) << tally_line(lang, t);
    EXPECT_LE(100 * wrong, 2 * t.total) << tally_line(lang, t);
  }
}

}  // namespace

// An entry met by more of the message's words goes first, all its keyword hits
// counted: the hours' "what time" and "open" before a delivery's "tomorrow
// morning", a complaint's "late" and "unacceptable" before an order's word.
TEST_F(TopicQuestionsTest, AnEntryMetByMoreOfItsWordsGoesFirst) {
  expect_hits(
      {{"en", "restaurant", "complaint", "my order came 3 hours late, this is unacceptable"},
       {"hi", "grocery", "cash", "सिर्फ ऑनलाइन पेमेंट है या कैश भी"},
       {"ar", "grocery", "delivery", "تشحنون لكل مدن المملكة عن طريق ارامكس او سمسا؟"},
       {"ur", "clinic", "cancel", "اپوائنٹمنٹ اگلے ہفتے کر سکتے ہیں؟ اس ہفتے شہر سے باہر ہوں"}});
  expect_opens({{"en", "restaurant", "hours", "what time do you open tomorrow morning"}});
}

// An entry that leads the next by two points is not held back by a word of
// context the other meets ("ordering a phone", "for namaz break"), and a
// wallet or payment app named owns the words around it ("kis number pe").
TEST_F(TopicQuestionsTest, ALeadOrAWalletNamedOpensItsEntry) {
  expect_hits(
      {{"en", "mobile_shop", "cash", "is there cash on delivery? ordering a phone from your store"},
       {"en", "restaurant", "hours", "are you open right now or closed for namaz break?"},
       {"ur", "hotel", "bank", "کمرے کی بکنگ کا ایڈوانس بینک ٹرانسفر سے لے لیتے ہیں؟"},
       {"ar", "beauty_parlor", "cash", "ابي احجز موعد بس ما ادفع اونلاين، ادفع كاش عندكم يمشي؟"},
       {"hi", "pizza", "wallet", "फोनपे किस नंबर पे करूं"},
       {"hi", "pizza", "wallet", "पेटीएम किस नंबर पर भेजूं"},
       {"ro", "grocery", "wallet", "jazzcash kis number pe karun"},
       {"ro", "grocery", "address", "raasta samjha dein"}});
}

// Ramadan and prayer-time hours, a call asked how, a parcel taken there, a
// real agent, "bakwas service" and its kin as complaints, cash to the rider,
// a booking cancelled in the imperative, an account number in Latin Arabic.
TEST_F(TopicQuestionsTest, RamadanHoursRidersAndBluntComplaintsFindTheirEntries) {
  expect_hits(
      {{"ro", "restaurant", "hours", "Ramzan mein iftar se pehle khulte ho ya taraweeh ke baad?"},
       {"ro", "restaurant", "hours", "branch abhi khuli hai ya namaz ka waqfa?"},
       {"ro", "restaurant", "contact", "call kaise karun? order ke baare mein baat karni hai"},
       {"hi", "grocery", "cash", "डिलीवरी वाला कैश लेगा?"},
       {"hi", "grocery", "complaint", "बकवास सर्विस, दो घंटे से डिलीवरी का इंतज़ार"},
       {"ar", "beauty_parlor", "cancel", "الغ حجزي اليوم لو سمحت"},
       {"ar", "restaurant", "bank", "rqm el 7sab law sama7t"}});
  expect_opens(
      {{"ar", "restaurant", "complaint", "أسوأ خدمة، ساعتين انتظر التوصيل"},
       {"ro", "restaurant", "delivery", "Clifton pe ghar hai, parcel wahan pohncha sakte ho?"}});
}

// Short forms: "hw many days", "ab nahi mangwana", "jc nmbr", a repair that
// did not hold, cash on delivery spelt with a candra e, "where do I order" in
// Gulf Arabic, a cake that will be delivered, delivery within two days.
TEST_F(TopicQuestionsTest, ShortFormsAndRepairsNotHeldFindTheirEntries) {
  expect_hits({{"en", "restaurant", "delivery_time", "HW MANY DAYS 2 DELIVER TO MULTAN"},
               {"ro", "restaurant", "cancel", "ab nahi mangwana bhai"},
               {"ro", "restaurant", "wallet", "jc nmbr bhej do"},
               {"hi", "mobile_repair", "complaint", "मोबाइल ठीक नहीं हुआ अभी तक"},
               {"hi", "grocery", "cash", "कॅश ऑन डिलिवरी?"},
               {"ur", "bakery", "delivery", "کیک ڈیلیور ہوگا؟"},
               {"ar", "grocery", "how_order", "وين اطلب؟"}});
  expect_opens({{"ar", "grocery", "delivery_time", "يوصل خلال يومين للدمام؟"}});
}

// A phone that will not charge and a press that burnt out are complaints, not
// delivery charges; "until it arrives" asks the time; a free pickup and drop
// asks the delivery's charges.
TEST_F(TopicQuestionsTest, ChargingFaultsAndPickupsFindTheirEntries) {
  expect_hits({{"ro", "mobile_shop", "complaint", "parson jo Samsung liya tha charge nahi ho raha"},
               {"hi", "electronics", "complaint", "जो प्रेस ख़रीदी थी दो दिन में जल गया"},
               {"ar", "pizza", "delivery_time", "لو طلبت الحين كم تاخذ لين توصل البيت؟"},
               {"ro", "laundry", "delivery_charges", "laundry ki pickup drop free hai?"}});
}

// Textspeak an entry is only like, asked instead of opened until now: "hw 2
// order", "dlvry chrg", "kaise mangwaon", "lokation", a bad experience, late
// hours and the day after tomorrow in Gulf Arabic, EasyPaisa run together.
TEST_F(TopicQuestionsTest, TextspeakOpensTheEntryItIsLike) {
  expect_hits({{"en", "restaurant", "how_order", "hw 2 order from u"},
               {"en", "restaurant", "delivery_charges", "dlvry chrg kitna?"},
               {"ro", "grocery", "how_order", "kaise mangwaon saman"},
               {"ro", "grocery", "address", "lokation bhejo"},
               {"hi", "restaurant", "complaint", "बहुत बुरा अनुभव रहा आज"},
               {"ar", "bakery", "hours", "بعد العشاء فاتحين؟"},
               {"ar", "bakery", "delivery_time", "بعد بكرة يوصل؟"},
               {"ur", "grocery", "wallet", "ایزیپیسہ چلے گا؟"}});
}

// Gulf, Egyptian and Maghrebi forms the entries did not know: a number asked
// in Latin letters, the main road as a landmark, Apple Pay with its "with",
// "what is the way", a person in Darija; and "how much is the account number"
// stays the bank's.
TEST_F(TopicQuestionsTest, RegionalArabicFormsFindTheirEntries) {
  expect_hits({{"ar", "mobile_shop", "contact", "rqmkom kam law sm7t"},
               {"ar", "pharmacy", "address", "الصيدلية على الشارع العام؟"},
               {"ar", "gym", "wallet", "الاشتراك ينفع بآبل باي؟"},
               {"ar", "gym", "how_order", "وش الطريقة للاشتراك؟"},
               {"ar", "restaurant", "person", "wach kayn chi bnadem nhder m3ah?"},
               {"ar", "restaurant", "bank", "كم رقم الحساب؟"}});
}

// Cash on delivery and pay-later apps are named payments: they own the words
// around them ("outside the city"); a branch's number is the contact number; a
// price list asked for in Urdu or Devanagari shows the menu, whatever goods it
// names; coming to the shop by a time asks the hours.
TEST_F(TopicQuestionsTest, NamedPaymentsBranchNumbersAndPriceListsFindTheirEntries) {
  expect_hits({{"ro", "grocery", "cash", "shehar se bahar bhi COD hoti hai?"},
               {"en", "mobile_shop", "contact", "number of the branch in Gulberg?"},
               {"en", "pharmacy", "contact", "whats the number for your DHA branch"},
               {"ar", "electronics", "wallet", "ابي اقسط الجوال الجديد على تمارا"},
               {"ur", "mobile_shop", "menu", "موبائلز کی پرائس لسٹ بھیج دیں"},
               {"hi", "mobile_shop", "menu", "मोबाइल की प्राइस लिस्ट भेजो"},
               {"hi", "bakery", "hours", "सुबह कितने बजे खोलते हो? 11 बजे तक आ जाऊं?"},
               {"ro", "restaurant", "delivery_time", "jaldi aa jayega?"}});
}

// Blunt complaints, the manager's number, orders not to send, a list of
// services with their charges, coming to the shop by a time, and payments
// named in Urdu find their entries, not the words of delivery around them.
TEST_F(TopicQuestionsTest, BluntWordsListsAndStopOrdersFindTheirEntries) {
  expect_hits({{"en", "restaurant", "complaint", "waited an hour, never ordering again"},
               {"ro", "restaurant", "complaint", "rider ne gaali di aur parcel phenk diya"},
               {"ro", "beauty_parlor", "contact", "owner ka number mil sakta hai?"},
               {"ro", "grocery", "cancel", "kal ka order mat bhejiye, hum ghar pe nahi"},
               {"ro", "clinic", "cancel", "booking radd kar do please"},
               {"ur", "restaurant", "delivery", "آن لائن منگوایا تو گھر آئے گا؟"},
               {"hi", "grocery", "hours", "रविवार को आपकी दुकान की छुट्टी होती है?"},
               {"ro", "tailor", "menu", "apni services ki list aur charges bhej dein"},
               {"ro", "tailor", "hours", "shaam mein aa sakta hoon? timing kya hai"},
               {"en", "bakery", "delivery_time", "can it be delivered by 5pm today?"},
               {"ur", "boutique", "wallet", "صدا پے سے پیسے ٹرانسفر کر دوں؟"},
               {"ro", "restaurant", "cash", "paisay delivery pe de dunga chalega?"}});
}

// "Not here yet, when?" asks the time, not the staff; an advance, change for a
// note and the rider paid in hand are cash; a number that is off asks for
// another; a wallet or an app asked by name opens the wallets.
TEST_F(TopicQuestionsTest, LateArrivalsChangeAndAppsFindTheirEntries) {
  expect_hits(
      {{"hi", "grocery", "delivery_time", "सामान अभी तक नहीं आया कब आएगा"},
       {"ur", "clinic", "cash", "ایڈوانس دینا ضروری ہے یا بعد میں دے دوں؟"},
       {"hi", "electronics", "cash", "डिलीवरी वाले के पास 500 का छुट्टा होगा?"},
       {"ar", "restaurant", "cash", "بتقبلوا كاش عند الباب؟"},
       {"ur", "mobile_shop", "contact", "کوئی دوسرا نمبر ہے؟ یہ والا بند ہے"},
       {"ar", "pharmacy", "contact", "اي رقم اكلم لو عندي استفسار؟"},
       {"ar", "restaurant", "complaint", "المندوب رمى الكيس على الباب"},
       {"ar", "grocery", "wallet", "اي تطبيق دفع تقبلون؟"},
       {"ur", "restaurant", "wallet", "والٹ نمبر بھیج دیں"},
       {"hi", "restaurant", "delivery", "ऑर्डर घर आएगा या लेने आना पड़ेगा?"},
       {"ro", "beauty_parlor", "menu", "Assalam o alaikum, services ki list aur charges bhej dein"},
       {"ro", "restaurant", "cancel", "order bhej diya? ab bhi cancel hoga?"}});
}

// Arabizi and Darija with French words, Levantine and Gulf forms, and
// everyday complaints, places and arrivals no entry knew: each finds its
// entry instead of "I did not understand".
TEST_F(TopicQuestionsTest, ArabiziDarijaAndEverydayFormsFindTheirEntries) {
  expect_hits({{"ar", "grocery", "cash", "lazem adfa3 mo2adam wala 3and el estilam?"},
               {"ar", "restaurant", "complaint", "el akl wasal bared w na2sa"},
               {"ar", "grocery", "contact", "3tini nmra dyalkom 3afak"},
               {"ar", "electronics", "bank", "virement bancaire mumkin?"},
               {"ar", "restaurant", "cancel", "bghit nannuler la commande dyali"},
               {"ar", "clinic", "hours", "mata tefta7on el sob7?"},
               {"ar", "restaurant", "complaint", "طلبت من ساعة ومحدش عبرني"},
               {"ar", "grocery", "cash", "لازم ادفع مقدم ولا عند الاستلام؟"},
               {"en", "grocery", "cash", "can I pay when the order arrives?"},
               {"ro", "grocery", "delivery", "Multan tak parcel jata hai?"},
               {"ur", "grocery", "delivery_charges", "ماڈل ٹاؤن تک کتنا لیں گے؟"},
               {"en", "restaurant", "complaint", "the bag was leaking and the rice is ruined"},
               {"hi", "grocery", "complaint", "पैकिंग फटी हुई आई है"},
               {"en", "clinic", "address", "are you still at the old place?"}});
}

// Steps, forms and appointments asked for, the market a shop is in, an
// operator, and Ufone's wallet written in two words.
TEST_F(TopicQuestionsTest, StepsMarketsOperatorsAndSplitWalletsFindTheirEntries) {
  expect_hits({{"ro", "clinic", "how_order", "step by step samjha dein please"},
               {"hi", "school", "how_order", "एडमिशन के लिए फॉर्म भरना पड़ेगा क्या?"},
               {"ur", "clinic", "how_order", "ڈاکٹر صاحب کی اپائنٹمنٹ لینے کا طریقہ بتائیں"},
               {"ur", "boutique", "address", "آپ کی دکان کون سی مارکیٹ میں ہے؟"},
               {"hi", "boutique", "address", "आपकी दुकान कौन सी मार्केट में है?"},
               {"ur", "restaurant", "person", "کوئی آپریٹر ہے؟"},
               {"ur", "grocery", "wallet", "یو پیسہ سے پیمنٹ ہو جائے گی؟"},
               {"ro", "grocery", "delivery", "Sialkot parcel bhej do ge?"},
               {"ro", "bakery", "delivery_time", "cake aj hi mil jayega?"}});
}

// "kiraya" beside a room, a car or a night is what a stay or a hire costs (the
// menu), and up to a place it is still the rider's fare.
TEST_F(TopicQuestionsTest, ARentIsAPriceAndAFareIsTheDelivery) {
  expect_hits({{"ro", "hotel", "menu", "double room ka kiraya per night kitna hai?"},
               {"ur", "rent_a_car", "menu", "گاڑی کا ایک دن کا کرایہ؟"},
               {"hi", "guest_house", "menu", "एक रात का कमरे का किराया बताइए"},
               {"ro", "grocery", "delivery_charges", "Johar Town tak ka kiraya kitna lagega?"},
               {"ur", "grocery", "delivery_charges", "ڈیلیوری کا کرایہ کتنا ہے؟"}});
}

// A service that comes home (a doctor, a technician, a pick-up) is the delivery
// entry's, its visit the delivery's charge; a job ready by when, the delivery
// time; an appointment's way, how to order. A visit cancelled stays a cancel.
TEST_F(TopicQuestionsTest, HomeVisitsReadyTimesAndAppointmentsFindTheirEntries) {
  expect_hits(
      {{"ro", "clinic", "delivery", "Ammi chal nahi sakti, doctor ghar visit kar sakte hain?"},
       {"ur", "ac_service", "delivery", "کیا ٹیکنیشن گھر آکر اے سی دیکھ سکتا ہے؟"},
       {"hi", "laboratory", "delivery", "ब्लड टेस्ट का सैंपल घर से ले लेते हो?"},
       {"ro", "plumber", "delivery_charges", "ghar aane ka kitna loge"},
       {"ur", "mechanic", "delivery_time", "گاڑی کب تک تیار ہوگی؟"},
       {"hi", "clinic", "how_order", "डेंटिस्ट का अपॉइंटमेंट लेने का तरीका क्या है"}});
  expect_never_wrong({{"ur", "ac_service", "cancel", "آج کا ہوم وزٹ کینسل"},
                      {"hi", "clinic", "cancel", "कल की अपॉइंटमेंट बदल सकते हैं?"},
                      {"hi", "beauty_parlor", "contact", "मैडम का नंबर मिलेगा? मेहंदी बुक करनी है"}});
}

// A worker's number asked for, a course stopped from next month, a mosque as
// the landmark, and Levantine complaints of a no-show or a mess left behind.
TEST_F(TopicQuestionsTest, WorkersNumbersStoppedCoursesAndNoShowsFindTheirEntries) {
  expect_hits(
      {{"ro", "ac_service", "contact", "Technician ka number de dein, usne 4 baje aana tha."},
       {"ro", "academy", "cancel", "Tution agle mahine se band karni hai."},
       {"ro", "mechanic", "address", "Bhai main pehli dafa aa raha hun, masjid ke paas hi ho na?"},
       {"ar", "ac_service", "complaint", "الفني ما جا، انتظرته اليوم كله."},
       {"ar", "plumber", "complaint", "السباك خلّى المطبخ وسخ"},
       {"ar", "academy", "cancel", "بدي وقف الدروس من الشهر الجاي."}});
  // A leak told beside a visit asked for is no complaint, nor a wallet's number
  // a shop's.
  expect_never_wrong({{"hi", "plumber", "delivery", "प्लंबर घर भेज सकते हो? नल टपक रहा है।"},
                      {"en", "grocery", "wallet", "jc num plz"}});
}

// Arabizi and Maghrebi forms of the number, the place, a cancel and paying on
// receipt, and Gulf wallets by their Arabic names.
TEST_F(TopicQuestionsTest, ArabiziNumbersPlacesCancelsAndWalletsFindTheirEntries) {
  expect_hits(
      {{"ar", "grocery", "contact", "abi ra8m el ma7al"},
       {"ar", "grocery", "address", "wein maw9e3kom?"},
       {"ar", "grocery", "cancel", "ممكن تكنسلوا الأوردر"},
       {"ar", "grocery", "cash", "fi daf3 3and el estelam?"},
       {"ar", "grocery", "wallet", "يوربي مقبول؟"},
       {"ar", "grocery", "wallet", "momken adfa3 vodafone cash? ma3andish 7esab fel bank"}});
  // A number asked beside the account is still the bank's.
  expect_hits({{"ro", "grocery", "bank", "account number kya hai"}});
}

// Gulf, Levantine and Egyptian ways of asking the closing, the day off and the
// arrival.
TEST_F(TopicQuestionsTest, ArabicClosingsDaysOffAndArrivalsFindTheirEntries) {
  expect_hits({{"ar", "grocery", "hours", "هلا، متى يقفل المحل 🙏"},
               {"ar", "grocery", "hours", "أي يوم عطلتكم"},
               {"ar", "grocery", "hours", "sa3at el 3amal eh"},
               {"ar", "grocery", "hours", "ثاني يوم العيد تفتحون ولا اجازة؟"},
               {"ar", "grocery", "delivery_time", "kam ya5ith el tawseel l Al Khobar?"},
               {"ar", "grocery", "delivery_time", "لو طلبت الحين متى يجيني"}});
}

// mada is a wallet, cash-on run together is cash, a "kb" is a "kab", and "kb
// tk khule" asks the hours.
TEST_F(TopicQuestionsTest, GulfCardsRunTogetherCashAndShortWhensFindTheirEntries) {
  expect_hits({{"en", "grocery", "wallet", "Do you accept mada or only cash?"},
               {"hi", "grocery", "cash", "कैशऑन डिलीवरी?"},
               {"ar", "grocery", "cash", "لازم أدفع أول ولا عند التوصيل؟"},
               {"ur", "grocery", "delivery_time", "delivery kb hogi bhai"},
               {"ro", "grocery", "hours", "raat ko kb tk khule ho"}});
}

// Plain complaints of quality, service and wrong goods, and the price or the
// goods asked in Levantine Arabizi.
TEST_F(TopicQuestionsTest, PlainComplaintsAndArabiziPricesFindTheirEntries) {
  expect_hits({{"en", "restaurant", "complaint", "poor service"},
               {"ro", "restaurant", "complaint", "bekaar service"},
               {"ur", "clothing_men", "complaint", "کوالٹی بالکل اچھی نہیں تھی"},
               {"hi", "fast_food", "complaint", "बर्गर अंदर से कच्चा था"},
               {"ar", "restaurant", "complaint", "الجودة مو زينة أبداً"},
               {"ro", "boutique", "complaint", "M size manga tha XL bhej diya"},
               {"ar", "restaurant", "menu", "kam el se3r"},
               {"ar", "restaurant", "menu", "shu 3indkom?"}});
}

// Free or paid, which market or street, a form to fill, cash-on run together.
TEST_F(TopicQuestionsTest, FreeOrPaidStreetsAndFormsFindTheirEntries) {
  expect_hits({{"ro", "grocery", "delivery_charges", "free hai ya paid"},
               {"hi", "grocery", "delivery_charges", "फ्री या पेड"},
               {"ro", "mobile_shop", "address", "kaunsi market mein hai aap ki dukan"},
               {"ar", "mobile_shop", "address", "شارع ايه بالظبط"},
               {"en", "clinic", "how_order", "Hello ji, do I have to fill any form"},
               {"ur", "grocery", "cash", "کیشان ڈیلیوری"}});
}

// Charges for the work itself are its price (the menu); a visit's charge is the
// delivery's.
TEST_F(TopicQuestionsTest, WorkChargedForIsAPriceAndAVisitIsTheDelivery) {
  expect_hits({{"ro", "tailor", "menu", "kaam ke charges kitne hain"},
               {"ur", "beauty_parlor", "menu", "کام کے چارجز کتنے ہیں"},
               {"hi", "ac_service", "menu", "services ke charges kya hain?"},
               {"en", "mechanic", "menu", "How much do you charge for a full service?"},
               {"hi", "ac_service", "delivery_charges", "AC सर्विस का विज़िटिंग चार्ज कितना है"},
               {"ro", "grocery", "delivery_charges", "delivery ke charges kitne hain"}});
}

// Words of asking a price that fit goods as well as a delivery ("kitne rupay",
// "kitna loge"), of keeping something ("store in the fridge"), changing it or
// sending the menu open none of the information entries.
TEST_F(TopicQuestionsTest, PricesOfGoodsAndChangesOpenNoDeliveryEntry) {
  expect_never_wrong({{"ro", "other", "menu", "large pizza kitne rupay ka hai?"},
                      {"ro", "other", "menu", "extra cheese kitna lagega?"},
                      {"ro", "other", "menu", "ek plate biryani kitna loge?"},
                      {"ur", "other", "menu", "ایک پلیٹ بریانی کا کتنا لیں گے؟"},
                      {"en", "other", "menu", "can I store in the fridge overnight?"},
                      {"en", "other", "cancel", "I want to change for a bigger size"},
                      {"en", "other", "menu", "pls send to my whatsapp the menu"}});
}

// Something asked to be sent to a place no entry names ("lahore bhej sakte
// ho?") asks whether the shop delivers; the customer's own sending, a chat's
// things, a bank's and a day's are no such question.
TEST_F(TopicQuestionsTest, SendingToAPlaceAsksForTheDelivery) {
  expect_hits({{"ro", "pharmacy", "delivery", "peshawar bhej sakte ho?"},
               {"ur", "grocery", "delivery", "لاہور سے باہر بھیجتے ہو"},
               {"hi", "bakery", "delivery", "पुणे भेज सकते हो?"},
               {"ro", "bakery", "delivery", "Islamabad bhej dein ge?"},
               {"en", "tailor", "delivery", "Can the tailor send the stitched suit home?"},
               {"en", "pharmacy", "delivery", "do u send parcels to other cities"}});
  expect_never_wrong(
      {{"en", "pharmacy", "how_order", "Can I send a prescription to order medicines?"},
       {"ur", "restaurant", "how_order", "اسکرین شاٹ بھیج کر آرڈر ہو سکتا ہے؟"},
       {"hi", "grocery", "bank", "आरटीजीएस से भेज सकते हैं"},
       {"ro", "restaurant", "menu", "bill whatsapp pe bhej sakte ho?"},
       {"ro", "restaurant", "delivery_time", "aaj hi bhej sakte ho?"},
       {"en", "restaurant", "menu", "can u send the menu"}});
}

// Spellings by ear, a broken promise or fake goods told as a fact, paying on
// receiving the goods, and a cancel asked in the middle of a story.
TEST_F(TopicQuestionsTest, SpeltByEarAndToldAsAFactFindTheirEntries) {
  expect_hits({{"en", "electronics", "person", "manejar"},
               {"ro", "electronics", "complaint", "nakli maal diya hai, original bola tha"},
               {"hi", "restaurant", "complaint", "छह बजे का वादा था अब रात के दस बज गए"},
               {"ur", "grocery", "cash", "سائیں پیسے سامان ملنے پر دیں گے"},
               {"ar", "grocery", "cash", "بدفع للمندوب يد بيد"},
               {"ur", "restaurant", "cancel", "غلطی سے دو دفعہ آرڈر ہوگیا، ایک کینسل کرو"},
               {"ro", "pharmacy", "delivery", "bemar hun, koi banda saman ghar chhor sakta hai?"},
               {"ro", "restaurant", "menu", "deals ya combo hain koi?"}});
}

// Things left at the door and brought back, the rider's share, a way to have
// something made, a sector's market, and a person to chat with.
TEST_F(TopicQuestionsTest, DropsFaresMadeToOrderAndChatsFindTheirEntries) {
  expect_hits({{"ro", "pharmacy", "delivery", "medicine ghar pe de jate ho kya?"},
               {"hi", "laundry", "delivery", "कपड़े धोकर वापस दे जाएंगे?"},
               {"ur", "grocery", "delivery_charges", "رائیڈر کے کتنے پیسے لگیں گے؟"},
               {"ro", "other", "how_order", "apni pasand ka design banwane ka tareeqa kya hai?"},
               {"ur", "academy", "address", "اکیڈمی کس مرکز میں ہے؟"},
               {"ro", "real_estate", "person", "plot ke baare mein kisi se chat ho sakti hai?"},
               {"en", "grocery", "delivery_time", "if I order now when will they reach?"}});
  // The menu asked for around such words is still the menu.
  expect_hits({{"en", "restaurant", "menu", "whr is ur menu"},
               {"ro", "restaurant", "menu", "menu de jate ho?"}});
}

// A time of day or an urgency beside another question asks that question: "tomorrow
// morning" and "urgent" are no ask for the delivery time on their own.
TEST_F(TopicQuestionsTest, TimesOfDayAndUrgencyBesideAQuestionLeaveItAsked) {
  expect_hits({{"en", "grocery", "hours", "When does the salon open tomorrow morning?"},
               {"ur", "grocery", "contact", "Urgent hai, number send karein"},
               {"en", "grocery", "person", "pls forward to the owner, it's urgent"},
               {"en", "grocery", "delivery_time", "can u deliver by tomorrow morning"}});
}

// "How do I give the order" in Urdu and Hindi script asks how to order, also
// beside a pickup.
TEST_F(TopicQuestionsTest, HowToGiveAnOrderAndARefundedCancelFindTheirEntries) {
  expect_hits({{"hi", "grocery", "how_order", "पिकअप के लिए ऑर्डर कैसे दूँ"},
               {"hi", "restaurant", "how_order", "मुझे 2 पिज़्ज़ा चाहिए, ऑर्डर कैसे होगा?"},
               {"ur", "grocery", "how_order", "مجھے کچھ چیزیں چاہئیں، آرڈر کیسے دوں؟"},
               {"ur", "grocery", "cancel", "آرڈر کیسے کینسل ہوتا ہے"}});
  // Money back is asked of the cancel or of the shop's people, never of the time.
  expect_opens({{"ur", "grocery", "cancel", "کینسل کرکے پیسے واپس ملیں گے؟"}});
}

// A wallet's name split in two leads as the joined name does; a wish to buy
// yields to what the message asks beside it, unless its own entry answers that
// too; the price of work done is the menu's.
TEST_F(TopicQuestionsTest, SplitWalletNamesWishesToBuyAndWorkPricesFindTheirEntries) {
  expect_hits({{"ur", "grocery", "wallet", "نیا پے پر پیسے لے لیں گے؟"},
               {"ur", "grocery", "wallet", "جاز کیش چلے گا؟"},
               {"ro", "grocery", "wallet", "easy paisa account kis naam pe hai"},
               {"en", "grocery", "wallet", "is there a jazz cash number for the fee"},
               {"en", "mobile_shop", "delivery",
                "Hi! Is doorstep delivery possible for the phone I want to buy?"},
               {"en", "mobile_shop", "how_order", "I want to buy this phone, how do I proceed?"}});
  expect_opens(
      {{"en", "mobile_shop", "menu", "what is the charge for screen replacement of Redmi note 12"},
       {"en", "beauty_parlor", "menu", "What treatments do you offer and their charges?"},
       // "phone pe" is as often "on the phone" as the wallet
       {"hi", "grocery", "contact", "फोन पे बात करनी है, नंबर दो"}});
}

// Asked without the obvious word: a complaint told as what went wrong, a cancel
// as a change of plan, the hours through a visit planned, the delivery through
// where the customer is, the time through a deadline.
TEST_F(TopicQuestionsTest, AskedWithoutTheObviousWordFindTheirEntries) {
  expect_hits(
      {{"en", "grocery", "complaint",
        "Your technician was supposed to come at 10. It's 4 now, nobody came, nobody called."},
       {"ro", "grocery", "complaint", "Qameez ek dafa dhoi aur do number chhoti ho gayi"},
       {"ur", "grocery", "complaint", "پیکٹ کھولا تو کسی اور کا آرڈر نکلا۔ میرا سامان کہاں ہے؟"},
       {"hi", "grocery", "complaint", "घर आकर थैला खोला तो आधा सामान था ही नहीं। बिल पूरे का लिया"},
       {"ar", "grocery", "complaint",
        "الفني قال بيجي الساعة عشر. الحين الساعة أربع وما جا ولا اتصل"},
       {"en", "grocery", "cancel",
        "I no longer need the appointment, free up the slot for someone else"},
       {"ur", "grocery", "cancel", "اب ضرورت نہیں رہی، کہیں اور سے مل گیا"},
       {"en", "grocery", "hours", "reaching at 9am tomorrow, will the shutter be up?"},
       {"ar", "grocery", "hours", "إذا جيت العصر ألگى أحد بالمحل؟"},
       {"hi", "grocery", "delivery", "अभी द्वारका शिफ्ट हुए हैं, यहाँ तक आ जाओगे?"},
       {"ro", "grocery", "delivery_time",
        "Main sirf 2 baje tak ghar pe hun, phir koi nahi hoga. Us se "
        "pehle bhijwa sakte ho?"},
       {"ur", "grocery", "how_order", "دو کلو قیمہ چاہیے، اب کیا کرنا ہے؟"}});
}

// The catalogue or a budget in a longer story shows the menu; a wish to order
// beside a question leaves the question asked; the cost of bringing it home
// is the delivery's.
TEST_F(TopicQuestionsTest, CataloguesBudgetsAndWishesBesideAQuestionFindTheirEntries) {
  expect_hits(
      {{"ro", "clothing_men", "menu",
        "Behen ki shadi ki tayari chal rahi hai. Catalogue hai koi dekhne ke liye?"},
       {"hi", "grocery", "menu", "2000 तक का बजट है, क्या मिल जाएगा?"},
       {"en", "gift_shop", "menu",
        "I've got about 2000 to spend, what can I get? My budget is tight"},
       {"ar", "grocery", "delivery_time", "إذا أطلب هسه، شوكت يوصل؟"},
       {"ar", "grocery", "hours", "أبي أجيكم الساعة ١١ بالليل، بتكونون فاتحين؟"},
       {"ar", "grocery", "cancel", "لن أتمكن من الحضور في الموعد المحدد. كيف يمكنني إلغاء الحجز؟"},
       {"en", "grocery", "delivery_charges",
        "hi, ur price is fine but how much on top for bringing it home"},
       {"ur", "grocery", "delivery_charges",
        "رائیڈر کو الگ سے کچھ دینا ہوتا ہے یا قیمت میں شامل ہے؟"}});
}

// "And" joined to the one word asked about, as a follow-up is written: the word
// alone is what it asks.
TEST_F(TopicQuestionsTest, AndJoinedToTheWordAskedFindsItsEntry) {
  expect_hits({{"ar", "grocery", "address", "وعنوانكم؟"},
               {"ar", "grocery", "contact", "ورقمكم؟"},
               {"ar", "grocery", "address", "وفين المحل"},
               {"ar", "grocery", "address", "ولوكيشن؟"},
               {"ar", "grocery", "address", "وين المحل"}});
}

// The catalogue misspelt, a brochure, and Iraqi "عدكم" ask for the menu.
TEST_F(TopicQuestionsTest, CatalogueSpellingsBrochuresAndIraqiHavesShowTheMenu) {
  expect_hits({{"hi", "grocery", "menu", "catlog"},
               {"ar", "grocery", "menu", "عندكم بروشور أو صور للأسعار؟"},
               {"ar", "grocery", "menu", "شنو عدكم واسعارها"},
               {"ar", "grocery", "menu", "في عروض أو بكجات؟"}});
}

// "Tomorrow" or "tonight" alone asks no delivery time in Arabic either: beside
// the opening or a cancel they ask that.
TEST_F(TopicQuestionsTest, ArabicTomorrowsAndTonightsLeaveTheQuestionAsked) {
  expect_hits({{"ar", "grocery", "hours", "الساعة كم تفتحون بكرة"},
               {"ar", "grocery", "hours", "بكره فاتحين"},
               {"ar", "grocery", "hours", "لو جيت الساعة ١٠ بالليل ألقاكم؟"},
               {"ar", "grocery", "cancel", "ممكن تلغون موعدي بكرة؟"},
               {"ar", "grocery", "delivery_time", "يوصل الليلة؟"},
               {"ar", "grocery", "delivery_time", "إذا طلبت الليلة يجي بكرة؟"}});
  expect_opens({{"ar", "grocery", "hours", "اخر موعد لاستقبال الطلبات الساعة كم"}});
}

// Arabic complaints of a late rider, a fault, fakes, burnt or missing goods, and
// Maghrebi and Levantine ways of asking to order or how long it takes.
TEST_F(TopicQuestionsTest, ArabicFaultsFakesAndMaghrebiOrdersFindTheirEntries) {
  expect_hits({{"ar", "grocery", "complaint", "البضاعة طلعت مغشوشة"},
               {"ar", "grocery", "complaint", "هذي ثالث مرة يصير معي نفس الشي"},
               {"ar", "grocery", "complaint", "3andi mouchkil m3a la commande"},
               {"ar", "grocery", "person", "bghit nhdar m3a chi had"},
               {"ar", "grocery", "how_order", "كيف نكوموندي؟"},
               {"ar", "grocery", "how_order", "الطلب بالتلفون ولا بالواتساب؟"},
               {"ar", "grocery", "delivery_time", "الطلب بيتأخر؟"},
               {"ar", "grocery", "delivery_time", "ch7al kayakhod tawsil"}});
  expect_opens({{"ar", "restaurant", "complaint", "الجوال اللي اشتريته منكم فيه عطل"},
                {"ar", "grocery", "complaint", "المندوب تأخر ساعتين وما رد على الجوال"},
                {"ar", "grocery", "complaint", "ليش ناقص من الطلب علبة بيبسي؟"}});
}

// Roman Urdu: "do you give in DHA", the way of ordering, writing the order here,
// and quality that was not good.
TEST_F(TopicQuestionsTest, RomanUrduAreasOrderWaysAndPoorQualityFindTheirEntries) {
  expect_hits({{"ro", "grocery", "delivery", "DHA mein dete ho?"},
               {"ro", "grocery", "how_order", "order ka tarika kya hai"},
               {"ro", "grocery", "how_order", "order yahin pe likh dun?"},
               {"ro", "restaurant", "complaint", "quality bilkul achi nahi"}});
}

// Regional voices: Maghrebi French, a tariff card, a cancel asked by its Urdu
// name or by its charges, and the shop's direct line.
TEST_F(TopicQuestionsTest, FrenchFormalAndRegionalVoicesFindTheirEntries) {
  expect_hits({{"ar", "grocery", "delivery_time", "combien de temps la livraison?"},
               {"ar", "grocery", "how_order", "comment commander svp"},
               {"ar", "grocery", "person", "je veux parler à quelqu'un svp"},
               {"ro", "grocery", "cancel", "mansookh"},
               {"en", "beauty_parlor", "menu",
                "Respected Sir, kindly share the tariff card of your services."},
               {"ur", "grocery", "cancel", "کینسلیشن چارجز تو نہیں لگیں گے؟"}});
  expect_opens(
      {{"en", "grocery", "contact", "Can I get the shop's direct line, not the delivery number"}});
}

// Hindi and Urdu script: "do you give in our area", the way of giving an
// order, "from when will I find you", and how much time the delivery takes.
TEST_F(TopicQuestionsTest, HindiAndUrduAreasOrderWaysAndTimesFindTheirEntries) {
  expect_hits({{"hi", "grocery", "delivery", "आप हमारे एरिया में देते हो?"},
               {"hi", "grocery", "how_order", "ऑर्डर देने का तरीका क्या है"},
               {"hi", "grocery", "hours", "सुबह कब से मिलोगे"},
               {"ur", "grocery", "delivery_time", "ڈیلیوری کتنے ٹائم میں ہوگی"}});
}

// A visit at an hour asks the hours; Egyptian, Levantine and Maghrebi ways of
// asking for a person or the place.
TEST_F(TopicQuestionsTest, VisitsAtAnHourAndDialectPersonsAndPlacesFindTheirEntries) {
  expect_hits({{"en", "grocery", "hours", "can I come by at 10pm"},
               {"ar", "grocery", "person", "3ayez 7ad ykalemni"},
               {"ar", "grocery", "person", "بدي حدا يحكيني"},
               {"ar", "grocery", "person", "كلمني حد من عندكم"},
               {"ar", "grocery", "address", "fen l7anout?"},
               {"ar", "grocery", "address", "wen mawjoodin?"},
               {"ar", "grocery", "address", "محلكم قريب من الدوار؟"}});
}

// Plain complaints without a complaint word: nobody picks up, a hair in the
// food, money taken over, "what did you send", and a customer fed up with the
// bot asking for someone.
TEST_F(TopicQuestionsTest, PlainComplaintsAndFedUpCustomersFindTheirEntries) {
  expect_hits({{"en", "restaurant", "complaint", "you guys never pick up the phone"},
               {"ro", "restaurant", "complaint", "aap log phone hi nahi uthate"},
               {"ur", "restaurant", "complaint", "آپ لوگ فون ہی نہیں اٹھاتے"},
               {"hi", "restaurant", "complaint", "आप लोग फोन ही नहीं उठाते"},
               {"en", "restaurant", "complaint", "there was a hair in my burger"},
               {"hi", "restaurant", "complaint", "राइडर ने सौ रुपये ज़्यादा ले लिए"},
               {"ro", "restaurant", "complaint", "ye kya bhej diya aap ne"},
               {"en", "grocery", "person", "i'm fed up with this bot"},
               {"ro", "grocery", "person", "call karwa do kisi se"}});
}

// A change of mind, an order left be, an appointment put off: the cancel or
// change entry.
TEST_F(TopicQuestionsTest, ChangesOfMindAndPutOffAppointmentsFindTheCancel) {
  expect_hits({{"en", "grocery", "cancel", "i changed my mind about the order"},
               {"ro", "grocery", "cancel", "mera irada badal gaya, order rehne do"},
               {"ro", "clinic", "cancel", "appointment aage kar do"},
               {"hi", "grocery", "cancel", "मन बदल गया, ऑर्डर रहने दो"},
               {"ar", "grocery", "cancel", "بلاش الاوردر"},
               {"ar", "clinic", "cancel", "أجّلوا الموعد"}});
}

// A story of a past fault before a plain question asks the question; a complaint
// without one stays a complaint.
TEST_F(TopicQuestionsTest, AQuestionAfterAStoryOfAPastFaultIsAnswered) {
  expect_hits({{"ro", "grocery", "cash",
                "Pichli dafa dhoka hua tha. Pehle cheez dekh lun phir rider ko paise dun?"},
               {"hi", "restaurant", "cash", "एक बार धोखा हो चुका है। क्या पहले देख कर पैसा दे सकते हैं?"},
               {"ur", "mobile_shop", "complaint", "پنکھا ایک دن میں خراب ہو گیا"},
               {"ro", "restaurant", "complaint", "order 2 ghante late aaya, ye kya tareeqa hai?"},
               {"ro", "mobile_shop", "complaint", "naya mixer 3 din mein band ho gaya"}});
}

// When the order comes in the day, waits, direct numbers, the way to order and
// dialect words for cash, cancel, wallets and open now.
TEST_F(TopicQuestionsTest, TimesOfTheDayWaitsAndDialectWordsFindTheirEntries) {
  expect_hits({{"en", "grocery", "delivery_time", "will the delivery take longer on sunday?"},
               {"ro", "restaurant", "delivery_time", "delivery subah hogi ya shaam ko aaye gi?"},
               {"ur", "grocery", "delivery_time", "لڑکا کب تک لے آئے گا؟"},
               {"hi", "grocery", "delivery_time", "सामान दोपहर तक आ जाएगा?"},
               {"ar", "restaurant", "delivery_time", "وقتاش توصل الطلبية؟"},
               {"ro", "clinic", "contact", "DHA branch ka seedha number de dein"},
               {"en", "clinic", "complaint", "i waited an hour at the counter and nobody came"},
               {"ar", "restaurant", "complaint", "الطلب جا والصحون مكسرة"},
               {"hi", "grocery", "cash", "रोकडा चालेल का?"},
               {"ro", "clinic", "cancel", "meri appointment mansookh kar dein"},
               {"en", "grocery", "how_order", "do i just send my address and the list here?"},
               {"hi", "mobile_shop", "wallet", "आप कौन सा ऐप लेते हो पेमेंट के लिए?"},
               {"en", "restaurant", "menu", "please send the menu, ordering for the office"},
               {"ar", "grocery", "hours", "هسه فاتحين؟"},
               {"ur", "grocery", "cash", "کراچی سے باہر بھی کیش آن ڈیلیوری ہے؟"}});
}

// A wallet the customer says they do not have or use leads no more; a "no" about
// something else before the wallet's name leaves it leading.
TEST_F(TopicQuestionsTest, AWalletSaidNotToBeHadLeadsNoMore) {
  expect_never_wrong(
      {{"en", "grocery", "bank",
        "I don't use JazzCash, can I transfer to your bank account instead?"},
       {"ro", "clinic", "bank", "easypaisa nahi hai mere paas, bank account bata dein"},
       {"hi", "grocery", "bank", "UPI नहीं चल रहा, बैंक अकाउंट में NEFT कर दूँ?"}});
  expect_hits({{"ro", "grocery", "wallet", "card nahi chal raha, jazzcash se pay kar dun?"},
               {"hi", "clinic", "wallet", "कार्ड नहीं है, फोनपे चलेगा?"}});
}

// Paying after looking at the goods, told after a bad time elsewhere; Arabic
// breakage with "and" joined; a slot asked for a day off.
TEST_F(TopicQuestionsTest, PayingAfterALookBreakageAndSlotsFindTheirEntries) {
  expect_hits(
      {{"ro", "grocery", "cash",
        "Online pe ek baar dhoka hua. Pehle saman dekh lun phir paise dun?"},
       {"ur", "restaurant", "cash", "پچھلی بار خراب چیز آئی تھی۔ پہلے دیکھ لوں پھر پیسے دوں؟"},
       {"ar", "mobile_shop", "complaint", "الكرتونة طاحت وانكسر الجهاز"},
       {"hi", "clinic", "how_order", "शनिवार को छुट्टी होती है, उस दिन का स्लॉट चाहिए, क्या प्रोसेस है?"}});
}

// A complaint's word outweighs a rule only like another word of the message; the
// days off are the hours.
TEST_F(TopicQuestionsTest, AComplaintWordOutweighsALikenessAndDaysOffAreHours) {
  expect_hits({{"ar", "grocery", "complaint", "المنتج وصل مكسور"},
               {"ar", "mobile_shop", "complaint", "المنتج وصل مكسور"},
               {"en", "restaurant", "complaint", "the blender came broken"},
               {"ar", "clinic", "hours", "أي أيام العطلة عندكم"}});
}

// Maghrebi and other dialect words for prices, the number, ordering, opening,
// cancelling, a rude employee and urpay as it is said.
TEST_F(TopicQuestionsTest, MaghrebiAndDialectWordsFindTheirEntries) {
  expect_hits({{"ar", "grocery", "menu", "قداش الأسوام متاعكم؟"},
               {"ar", "restaurant", "menu", "عندكم ليستة بالأسوام؟"},
               {"ar", "grocery", "wallet", "الدفع يو ار باي ممكن؟"},
               {"ar", "clinic", "contact", "واش تعطيني النيميرو؟"},
               {"ar", "grocery", "how_order", "kifach nkomandi 3andkom?"},
               {"ar", "mobile_shop", "hours", "wa9tach t7ello ghodwa?"},
               {"ar", "grocery", "cancel", "نحب نبطل الطلب متاعي"},
               {"ar", "clinic", "complaint", "الموظف كان قليل الأدب معايا"}});
}

// Roman Urdu and Punjabi forms: a day off, the owner, free up to a distance,
// minutes, areas further out.
TEST_F(TopicQuestionsTest, RomanUrduDaysOffOwnersAndDistancesFindTheirEntries) {
  expect_hits({{"ro", "grocery", "hours", "aaj off hai?"},
               {"ro", "restaurant", "person", "seth se milao zara"},
               {"ro", "grocery", "delivery_charges", "3 km tak free hai?"},
               {"ro", "restaurant", "delivery_time", "kitne mint mein aa jayega?"},
               {"ro", "mobile_shop", "delivery", "Model town ke bahar bhi aate ho?"}});
}

// Hindi: a person rather than the automatic answers (not a cancel), a map pin,
// another number, express charges.
TEST_F(TopicQuestionsTest, HindiPersonsPinsNumbersAndExpressChargesFindTheirEntries) {
  expect_hits({{"hi", "grocery", "person", "ऑटोमैटिक जवाब नहीं चाहिए, कोई इंसान जवाब दे"},
               {"hi", "restaurant", "address", "मैप पिन भेज दो, ऑटो वाला ढूँढ रहा है"},
               {"hi", "grocery", "contact", "इस व्हाट्सऐप के अलावा कोई और नंबर है?"},
               {"hi", "mobile_shop", "delivery_charges", "एक्सप्रेस के एक्स्ट्रा कितने लगेंगे?"}});
}

// A complaint's word in a hit as long as the first one ("late" beside
// "unacceptable", "رمى" beside "انكسر") leads: what went wrong is the message.
TEST_F(TopicQuestionsTest, AComplaintInAnyHitLeadsTheWordsAroundIt) {
  expect_hits({{"en", "grocery", "complaint", "Delivery was 2 hours late, totally unacceptable."},
               {"en", "restaurant", "complaint", "order came so late, horrible service"},
               {"ar", "grocery", "complaint", "المندوب رمى الكرتونة عند الباب وانكسر كل شي"}});
}

// A deadline beside a verb of arriving asks by when the goods come, not
// whether they are delivered; the customer's own call before coming, or paying
// before the goods come, asks no delivery's time.
TEST_F(TopicQuestionsTest, ADeadlineForTheGoodsAsksTheDeliveryTime) {
  expect_hits(
      {{"en", "tailor", "delivery_time", "will the suits arrive before Eid if I order today?"},
       {"ro", "restaurant", "delivery_time", "aaj order karun to Eid se pehle suit aa jayen ge?"},
       {"ur", "grocery", "delivery_time",
        "شام چھ بجے سے پہلے چاہیے، گھر میں تقریب ہے۔ اتنی جلدی پہنچا دیں گے؟"},
       {"ar", "grocery", "delivery_time", "يا أخي عيد ميلاد أمي يوم الخميس، تقدرون توصلونه قبلها؟"},
       {"ro", "clinic", "contact", "aane se pehle call karun ga, number bhej do"}});
  expect_never_wrong(
      {{"en", "grocery", "cash", "can I pay before it arrives?"},
       {"en", "grocery", "bank", "Whats the account name? want to make sure before I send"}});
}

// A wallet named as the condition of another question leads no more; wallets
// named with a prefix or in Egyptian; staying open late, a parcel thrown at
// the gate, a customer upset, a list sent to be made up.
TEST_F(TopicQuestionsTest, AWalletNamedAsAConditionAndIndirectAsksFindTheirEntries) {
  expect_opens({{"ro", "grocery", "delivery_time",
                 "agar jazzcash se abhi pay kar dun to aaj dispatch kar doge?"}});
  expect_hits(
      {{"ar", "grocery", "wallet", "أختي هتحول من فودافون كاش بتاعها، تحول على أنهي رقم؟"},
       {"ar", "clinic", "wallet", "مديري قال ادفع بإنستا باي. عندكم حساب عليه؟"},
       {"ro", "restaurant", "hours",
        "raat ke 10 baj gaye hain. abhi bhi customer le rahe ho ya kal aaun?"},
       {"hi", "grocery", "complaint", "डिलीवरी वाला पार्सल गेट पे फेंक के चला गया"},
       {"en", "restaurant", "complaint", "the other shop never treated me like this, really upset"},
       {"ur", "grocery", "how_order", "لسٹ یہاں بھیج دوں تو آپ تیار کر دیں گے؟"},
       {"en", "grocery", "wallet", "if i pay by sadapay is that fine or only cash"}});
}

// Cash beside the delivery alone asks to pay when the goods come; money for
// the delivery asks its charges.
TEST_F(TopicQuestionsTest, CashBesideTheDeliveryAsksToPayAtTheDoor) {
  expect_hits(
      {{"ar", "grocery", "cash", "كاش اون ديليفري؟"},
       {"ar", "restaurant", "cash", "لما الأكل يوصل بدفع كاش، ماشي؟"},
       {"hi", "grocery", "cash", "डिलीवरी वाला कैश लेता है? छुट्टे तैयार रखूँगा"},
       {"hi", "mobile_shop", "cash", "केम छो, रोकडा आपी शकाय? डिलीवरी वखते"},
       {"ro", "grocery", "delivery_charges", "delivry k pese alag se?"},
       {"en", "restaurant", "delivery_charges", "do i have to pay for delivery separately"}});
}

// A day to come or a span beside the delivery alone asks when it comes; today
// beside it may ask whether.
TEST_F(TopicQuestionsTest, ADayToComeBesideTheDeliveryAsksItsTime) {
  expect_hits({{"en", "grocery", "delivery_time", "tomorrow delivery?"},
               {"ar", "restaurant", "delivery_time", "الطلب رقم ٤٥٢١ متى يتم توصيله؟"},
               {"en", "bakery", "delivery_time",
                "I need the cake by 7pm tonight for my son's birthday, if I order at 3 will it be "
                "delivered on time?"}});
  expect_never_wrong({{"en", "grocery", "delivery", "r u delivering to Gulshan block 13 today"},
                      {"ur", "grocery", "delivery_charges", "چارجز بتا دیں ڈیلیوری کے"}});
}

// The menu named beside where it was seen or how it is to be sent asks for the
// menu; beside a person asked for, or a list of one's own ("قائمة المقاضي"), it
// is only the story.
TEST_F(TopicQuestionsTest, TheMenuNamedBesideWhereItWasSeenOpensTheMenu) {
  expect_hits(
      {{"en", "restaurant", "menu", "is the menu on your instagram current or old"},
       {"hi", "grocery", "menu", "इंस्टा वाला मेन्यू नया है या पुराना?"},
       {"ar", "restaurant", "menu",
        "السلام عليكم، الله يبارك فيكم. ممكن ترسلون لي كل الأصناف اللي عندكم مع أسعارها، "
        "القائمة كاملة"},
       {"ar", "grocery", "menu", "شفتكم بالانستا، وش عندكم وكم أسعاركم؟ ابي القائمة كاملة"},
       {"en", "restaurant", "person", "the bot keeps giving me the same menu, can a human reply"},
       {"ar", "grocery", "how_order", "لو أرسلت لكم قائمة المقاضي تجهزونها؟"}});
}

// Money taken beyond the price and a job gone wrong are complaints, in the
// regional words customers use.
TEST_F(TopicQuestionsTest, OverchargesAndJobsGoneWrongAreComplaints) {
  expect_hits({{"ar", "barber", "complaint", "أخذتوا مني 300 على شغل سعره 150. ليش؟"},
               {"hi", "grocery", "complaint", "भाऊ, जास्त पैसे घेतले तुम्ही, बिल चुकीचा आहे"},
               {"ar", "beauty_parlor", "complaint",
                "لون الشعر طلع غير اللي طلبته خالص. لازم تحلوا الموضوع."}});
  // A clinic's "Book Appointment" is named too: asked between them.
  expect_opens(
      {{"en", "clinic", "complaint",
        "Salam, I booked an appointment for 3 pm and waited 45 minutes. Nobody even apologised."}});
}

// Coming to the customer's area ("Korangi mein aate ho", "द्वारका में आते हो") asks
// whether the shop delivers there.
TEST_F(TopicQuestionsTest, ComingToAnAreaAsksTheDelivery) {
  expect_hits({{"ro", "grocery", "delivery", "Salam ji, mere area Korangi mein aate ho"},
               {"ur", "restaurant", "delivery", "سلام جی، ہمارے علاقے کورنگی میں آتے ہو"},
               {"hi", "grocery", "delivery", "नमस्ते जी, हमारे एरिया द्वारका में आते हो"},
               {"hi", "mobile_shop", "delivery", "गुड़गांव सेक्टर 56 तक आते हो क्या"},
               {"ro", "clinic", "delivery", "G-13 mein aa jaoge?"},
               {"ro", "grocery", "cash", "cash on dilivery karte ho?"}});
}

// Egyptian and Gulf ways of calling an order off, of being displeased, of
// naming STC Pay and of writing delivery with a ڤ.
TEST_F(TopicQuestionsTest, ArabicCallingOffDispleasureAndSpellingsFindTheirEntries) {
  expect_hits({{"ar", "clinic", "cancel", "طلبت الصبح ومش عايزه خلاص"},
               {"ar", "beauty_parlor", "complaint", "الصبغة طلعت برتقالي بدال بني، مو راضية أبداً"},
               {"ar", "barber", "complaint", "القصة طلعت مو حلوة أبد"},
               {"ar", "grocery", "wallet", "ادفع بالاس تي سي"},
               {"ar", "restaurant", "delivery", "دليڤري؟ 🛵"}});
  expect_never_wrong({{"ar", "grocery", "cancel", "في رسوم على الإلغاء؟"}});
}

// Words typed without their vowels or cut short, where the message as written
// is understood as nothing or only as a choice between entries.
TEST_F(TopicQuestionsTest, ShortFormsAreReadAsTheWordsTheyStandFor) {
  expect_hits({{"ro", "bakery", "delivery_time", "kb tk pohnchega"},
               {"ro", "restaurant", "address", "shop kidhr h"},
               {"ro", "grocery", "delivery", "DEL HAI?"},
               {"ro", "pharmacy", "delivery_charges", "DC KITNE"},
               {"en", "clinic", "how_order", "appointmnt lena h"},
               {"ro", "bakery", "how_order", "ordr kaise krna h"},
               {"en", "tailor", "address", "whr is ur shop??"},
               {"en", "grocery", "contact", "num plz"}});
  // A short form glued to letters of another script is no short form.
  expect_never_wrong({{"ar", "grocery", "menu", "delما عندكم"}});
}

// The delivery and its time both met ask its time; money named asks the
// charges, a verb of arriving or a leading delivery keyword the delivery.
TEST_F(TopicQuestionsTest, TheDeliveryAndItsTimeBothMetAskTheTime) {
  expect_hits({{"en", "bakery", "delivery_time", "how soon can you deliver to Johar Town"},
               {"ar", "grocery", "delivery_time", "فيه توصيل بنفس اليوم؟"},
               {"en", "pharmacy", "delivery_time", "time for delivery?"},
               {"ur", "restaurant", "delivery_time", "ڈلیوری کا وقت کیا ہے"},
               {"ar", "bakery", "delivery_time", "التوصيل سريع؟"},
               {"hi", "grocery", "delivery", "घर तक पहुँचा दोगे?"},
               {"en", "bakery", "delivery_charges", "Is delivery free above some amount?"},
               {"ro", "grocery", "delivery_charges", "same day delivery ke extra kitne lagte hain"},
               {"en", "bakery", "delivery",
                "Last time Ahmed delivered to my mom's place in Model Town. Can you deliver to my "
                "own place in Wapda Town too?"}});
}

// A word of calling off leads the service or the order it calls off.
TEST_F(TopicQuestionsTest, CallingSomethingOffLeadsWhatIsCalledOff) {
  expect_hits(
      {{"hi", "bakery", "cancel", "रविवार को घर पर नहीं हूँ, होम सर्विस कैंसल कर दीजिए।"},
       {"ar", "bakery", "cancel", "يوم الجمعة مش بالبيت، الغوا الخدمة المنزلية."},
       {"ro", "grocery", "cancel", "home delivery wala order cancel kar dein please"},
       {"en", "clinic", "cancel", "can't come for the home visit tomorrow, cancel it pls"}});
}

// A branch's hours are hours; the Arabic ways of asking when, beside the
// delivery alone, ask its time.
TEST_F(TopicQuestionsTest, ABranchsHoursAndArabicWhensFindTheirEntries) {
  expect_hits({{"en", "bakery", "hours", "is your gulberg branch open on sunday"},
               {"ar", "bakery", "hours", "فرع العليا يسكر الساعة ١١ ولا ١٠ زي الفرع الثاني؟"},
               {"ar", "restaurant", "delivery_time", "طلبت يوم ٣ واليوم ٧. متي يوصل؟"},
               {"ar", "grocery", "delivery_time", "شوكت يطلع المندوب؟ آني بالبيت بس لحد ٦:٣٠."},
               {"ar", "bakery", "delivery_time", "الطلب امتي يوصل"}});
}

// Displeasure said outright, where no keyword is met, is a complaint, also
// where the catalogue names an item "Complaint"; a cancel or a complaint that
// stands first already leads as one moved there does.
TEST_F(TopicQuestionsTest, DispleasureSaidOutrightIsAComplaint) {
  expect_hits({{"ro", "bakery", "complaint", "BOHAT BURI SERVICE HAI"},
               {"ro", "water", "complaint", "BOHAT BURI SERVICE HAI"},
               {"ur", "restaurant", "complaint", "آپ کی سروس سے بہت مایوس ہوں"},
               {"hi", "grocery", "complaint", "आपकी सर्विस से बहुत निराश हूँ"},
               {"en", "bakery", "complaint", "really frustrated with your service"},
               {"ro", "bakery", "complaint", "bohat ghussa aa raha hai aap logon pe"},
               {"hi", "bakery", "complaint", "बहुत गुस्सा आ रहा है आपकी सर्विस पर"},
               {"ar", "bakery", "cancel",
                "السلام عليكم، طلبت أمس بالليل بس أهلي مسافرين. ألغوا الطلب ما فيه أحد بالبيت"}});
  // Arabic "برا" is "outside", not the Urdu "bad".
  expect_never_wrong({{"ar", "grocery", "bank", "ممكن أحول من بنك برا؟"}});
}

// A complaint that leads is about the price named, not a wish to see prices.
TEST_F(TopicQuestionsTest, AnOverchargeBesideThePriceListIsAComplaint) {
  expect_hits({{"en", "bakery", "complaint",
                "Charged Rs 1800 but the price list says Rs 1500. Why was I overcharged?"}});
}

// The rider's number asked for is the shop's contact number, in every set
// language; an order's or a bill's number is not.
TEST_F(TopicQuestionsTest, TheRidersNumberIsTheShopsContactNumber) {
  expect_hits({{"ro", "bakery", "contact", "delivery wale ka number bhej dein"},
               {"hi", "bakery", "contact", "डिलीवरी वाले का नंबर भेज दीजिए।"},
               {"hi", "grocery", "contact", "Send me the number of the delivery section please."},
               {"ar", "restaurant", "contact", "رقم المندوب لو سمحت"}});
  expect_hits({{"ro", "bakery", "delivery_time", "delivery kab tak, order number 1209"}});
  expect_never_wrong({{"ur", "grocery", "delivery_charges",
                       "میرے شوہر پوچھ رہے ہیں کہ ڈیلیوری کل رقم میں شامل ہے؟"}});
}

// A budget in figures with its currency asks what the money buys: the menu.
TEST_F(TopicQuestionsTest, ABudgetWithItsCurrencyAsksForTheMenu) {
  expect_hits({{"en", "bakery", "menu", "What items do you have under 100 AED?"},
               {"ar", "gift_shop", "menu", "إيش عندكم تحت ١٠٠ درهم؟"},
               {"ro", "bakery", "menu", "Rs 2000 tak kya milta hai?"},
               {"hi", "gift_shop", "menu", "500 रुपये में क्या क्या मिलता है"}});
}

// An order not come yet, asked when, asks its time; told without a when, or
// with displeasure, it is a complaint.
TEST_F(TopicQuestionsTest, AnOrderNotComeYetAskedWhenAsksItsTime) {
  expect_hits(
      {{"ro", "restaurant", "delivery_time", "subah order kiya tha abhi tak nahi aya, kab aayega"},
       {"en", "grocery", "delivery_time", "my order still not here, when will it come?"},
       {"hi", "bakery", "delivery_time", "ऑर्डर अभी तक नहीं आया, कब तक आएगा?"},
       {"ar", "restaurant", "delivery_time", "الطلب ما وصلني لحد الحين، متى يوصل؟"}});
  expect_hits({{"ro", "restaurant", "complaint", "order abhi tak nahi aya, 3 ghante ho gaye"},
               {"ro", "restaurant", "complaint",
                "abhi tak nahi aya, kab aayega? bohat bakwas service hai"}});
}

// An address the customer offers to give is theirs: they ask how to order.
// Where to tell a driver to come asks the shop's.
TEST_F(TopicQuestionsTest, AnAddressOfferedAsksHowToOrder) {
  expect_hits(
      {{"en", "laundry", "how_order", "how does pickup work? do i just text you my address?"},
       {"ro", "bakery", "how_order", "cake chahiye, bas address bhej dun?"},
       {"ur", "grocery", "how_order", "سامان چاہیے، پتہ بھیج دوں؟"},
       {"hi", "grocery", "how_order", "ऑर्डर के लिए क्या चाहिए, नाम और पता?"}});
  expect_hits({{"ro", "restaurant", "address", "rickshaw wale ko kya bataun, kahan aana hai"},
               {"en", "bakery", "address", "can you send me your address"}});
}

// How late the goods came, told in units of time, is a complaint; the
// delivery asked when in so many words asks its time.
TEST_F(TopicQuestionsTest, HowLateToldIsAComplaintAndWhenAskedIsTheTime) {
  expect_hits({{"en", "restaurant", "complaint", "the delivery came 2 hours late"},
               {"ro", "grocery", "complaint", "delivery teen ghante late thi"},
               {"ur", "restaurant", "complaint", "ڈیلیوری ڈیڑھ گھنٹہ لیٹ تھی"},
               {"hi", "bakery", "complaint", "डिलीवरी दो घंटे लेट आई"},
               {"ar", "grocery", "delivery_time", "أسرع شي متى تقدرون توصلون؟"}});
  expect_hits(
      {{"en", "restaurant", "hours", "are you open till late tonight?"},
       {"en", "restaurant", "cancel", "is it too late to cancel? i ordered 10 minutes ago"}});
}

// A complaint that leads owns the thing it names in one word (Gulf "الجوال" is
// also the contact number's word), but not a cancel beside it or a question.
TEST_F(TopicQuestionsTest, AComplaintOwnsTheThingThatWentWrong) {
  expect_hits({{"ar", "mobile_shop", "complaint", "الجوال اللي اشتريته منكم امس خربان"},
               {"ar", "restaurant", "complaint", "الطلب تأخر ساعتين والأكل وصل بارد"}});
  expect_never_wrong(
      {{"ar", "bakery", "cancel", "انطلب مرتين بالغلط، الغوا واحد منهم"},
       {"hi", "restaurant", "cancel", "कल तबियत खराब है, बुकिंग खत्म कर दो"},
       {"ar", "restaurant", "delivery_charges", "طلبين لنفس البيت، التوصيل ينحسب مرتين؟"}});
}

// The menu asked for, with the home it is ordered for, is the menu.
TEST_F(TopicQuestionsTest, TheMenuForAMealAtHomeIsTheMenu) {
  expect_hits({{"ar", "restaurant", "menu", "ابعتولي المنيو بالأسعار، عازمين ناس بالبيت"},
               {"ar", "bakery", "menu", "ارسلوا لي المنيو، نبي نطلب للبيت"}});
}

// A deadline by an hour asks the delivery's time, unless the shop's opening
// is asked; the Arabic ways of asking the hours, the e-wallets and the
// Moroccan delivery's time find their entries.
TEST_F(TopicQuestionsTest, AnHourToComeByAndArabicHoursFindTheirEntries) {
  expect_hits(
      {{"ro", "bakery", "delivery_time", "mehman aa rahe hain, 7 baje tak chahiye, mil jayega?"},
       {"ur", "bakery", "delivery_time", "مجھے چھ بجے تک چاہیے، مل جائے گا؟"},
       {"hi", "bakery", "delivery_time", "मुझे छह बजे तक चाहिए, मिल जाएगा?"},
       {"ro", "bakery", "hours", "kal 8 baje tak khul jayegi dukaan?"},
       {"ar", "pharmacy", "hours", "هل أنتم مفتوحون يوم الجمعة؟"},
       {"ar", "grocery", "hours", "ما هي أيام العمل عندكم؟"},
       {"ar", "pharmacy", "hours", "الصيدلية مفتوحة طول الليل؟"},
       {"ar", "grocery", "wallet", "تقبلون الدفع بالمحافظ الالكترونية؟"},
       {"ar", "restaurant", "delivery_time", "قداش كياخد الليفريزون لفاس؟"}});
  expect_hits({{"ar", "restaurant", "delivery_charges", "شحال كتاخدو على الليفريزون لطنجة؟"}});
}

// Where a person is asks for that person; where the shop is, or an address
// named, still asks the address.
TEST_F(TopicQuestionsTest, WhereTheOwnerIsAsksForTheOwner) {
  expect_hits({{"ro", "bakery", "person", "bhai owner kahan hai aaj?"},
               {"hi", "grocery", "person", "मालिक कहाँ हैं, उनसे बात करनी है"},
               {"ar", "bakery", "person", "وين المدير؟"}});
  expect_hits({{"ro", "bakery", "address", "manager ki shop kahan hai"},
               {"en", "bakery", "address", "what is the owner's shop address"},
               {"en", "bakery", "address", "where is your shop? i want to come in person"}});
}

// What went wrong told plainly, and displeasure misspelt, is a complaint.
TEST_F(TopicQuestionsTest, WhatWentWrongToldPlainlyIsAComplaint) {
  expect_hits(
      {{"ro", "boutique", "complaint", "parcel khola to wo cheez nahi thi jo maine order ki"},
       {"en", "ac_service", "complaint", "waited the whole afternoon and nobody came"},
       {"hi", "grocery", "complaint", "डिब्बे में आधी चीज़ें ही थीं"},
       {"ur", "grocery", "complaint", "تھیلے میں آدھا سامان تھا"},
       {"en", "bakery", "complaint", "terible service honestly"}});
}

// The Levantine, Gulf, Egyptian and Maghrebi ways of asking how to order, in
// Arabic letters and in Latin.
TEST_F(TopicQuestionsTest, ArabicWaysOfAskingHowToOrderOpenIt) {
  expect_hits({{"ar", "restaurant", "how_order", "مرحبا، كيف بطلب منكم؟"},
               {"ar", "boutique", "how_order", "شفت الفستان بالانستا، كيف أقدم الطلب؟"},
               {"ar", "pizza", "how_order", "kif fini otlob pizza?"},
               {"ar", "fast_food", "how_order", "كيفاش ندير الكوموند عندكم؟"},
               {"ar", "clinic", "how_order", "كيف آخذ موعد مع الدكتور؟"}});
}

// An Arabic "how much" first or last asks the price of what it names: the
// menu shows what there is. Beside a span, an hour or a number it asks how
// long, till when or which number, and "km" in English is a distance.
TEST_F(TopicQuestionsTest, AnArabicHowMuchAsksAPrice) {
  expect_hits({{"ar", "gym", "menu", "كم اشتراك النادي الشهري؟"},
               {"ar", "tailor", "menu", "كم تفصيل الثوب؟"},
               {"ar", "mobile_shop", "menu", "تغيير الشاشة كم؟"},
               {"ar", "laundry", "menu", "كم غسيل البطانية؟"}});
  expect_hits({{"ar", "restaurant", "hours", "فاتحين لين كم؟"},
               {"ar", "restaurant", "delivery_time", "كم ياخذ التوصيل؟"},
               {"ar", "bakery", "contact", "كم رقمكم؟"},
               {"ar", "grocery", "delivery_charges", "التوصيل كم؟"},
               {"en", "grocery", "delivery", "can you deliver to my office, its just 2 km"}});
}

// Arabic written with tanween ("مجانًا", "نقدًا") reads as one word each, as
// written without it: a stray "a" read off it once made every English "a" a
// word of money, and "how long will a delivery take" asked the charges too.
TEST_F(TopicQuestionsTest, TanweenLeavesTheWordWhole) {
  expect_hits({{"en", "restaurant", "delivery_time", "how long will a delivery take to my area"},
               {"en", "grocery", "delivery_time", "How long does a delivery take?"},
               {"ar", "restaurant", "delivery_charges", "التوصيل مجانًا؟"},
               {"ar", "grocery", "cash", "أقدر أدفع نقدًا عند الاستلام؟"},
               {"ar", "clinic", "hours", "تفتحون مبكرًا يوم السبت؟"}});
}

// Every Hindi letter is read, the open o of "ऑर्डर", "ऑफिस" and the vocalic r of
// "कृपया" too, and the Urdu "ۓ" of "جاۓ": a letter lost or breaking its word
// turned "ऑफिस" (office) into a word like "fees".
TEST_F(TopicQuestionsTest, EveryLetterTypedIsRead) {
  expect_hits({{"hi", "restaurant", "cash",
                "ऑफिस के लिए ऑर्डर है। हमारा अकाउंटेंट डिलीवरी पे कैश देके बिल ले सकता है?"},
               {"hi", "fast_food", "cancel", "ऑर्डर कॅन्सल करा, आता नको आहे"},
               {"hi", "catering", "contact", "आपका कोई ऑफिशियल नंबर है जिसे सेव कर सकूं"},
               {"ur", "restaurant", "delivery_time", "آرڈر کب تک پہنچ جاۓ گا؟"}});
}

// How asked of ordering, booking or joining opens how to order, whatever else
// the message names and in every language; "how are you" is no such ask.
TEST_F(TopicQuestionsTest, HowAskedOfOrderingOpensHowToOrder) {
  expect_hits(
      {{"en", "gym", "how_order", "How do I join the gym?"},
       {"en", "restaurant", "how_order", "ok i've decided what i want, how do i confirm it"},
       {"en", "clinic", "how_order", "how can I get an appointment on monday"},
       {"ro", "tailor", "how_order", "Ammi ke kapre silwane hain, kaise shuru karen?"},
       {"ro", "gym", "how_order", "appointment kese milegi"},
       {"ur", "restaurant", "how_order", "چھ لوگوں کی ٹیبل بک کرنی ہے، کیسے؟"},
       {"hi", "restaurant", "how_order", "टेबल बुक कैसे होगा"},
       {"hi", "grocery", "how_order", "मँगाना कैसे है"},
       {"ar", "academy", "how_order", "كيف بسجل ابني بالدورة؟"}});
  expect_never_wrong({{"en", "restaurant", "person", "how are you"},
                      {"ro", "restaurant", "person", "kaise ho bhai"},
                      {"hi", "grocery", "person", "आप कैसे हैं"},
                      {"ro", "grocery", "address", "metro station se kese aaun"},
                      {"en", "restaurant", "cancel", "how do i cancel my booking"}});
}

// What an order or a booking needs, asked, is how to order: "kya kya
// chahiye" beside an order asks what to give, not what there is.
TEST_F(TopicQuestionsTest, WhatAnOrderNeedsIsHowToOrder) {
  expect_hits({{"hi", "restaurant", "how_order", "ऑर्डर के लिए क्या डिटेल चाहिए"},
               {"ur", "grocery", "how_order", "آرڈر کے لیے کیا کیا چاہیے"},
               {"ro", "grocery", "how_order", "order ke liye kya kya chahiye"},
               {"ur", "clinic", "how_order", "بکنگ کرنی ہے، آپ کو مجھ سے کیا کیا چاہیے؟"},
               {"en", "restaurant", "how_order", "what do you need from me to book a table"}});
  expect_never_wrong({{"ro", "grocery", "menu", "aap ke paas kya kya hai"}});
}

// When asked beside the delivery, however it is spelt ("whn", the Levantine
// "امتين", a date), asks its time, not the areas.
TEST_F(TopicQuestionsTest, WhenADeliveryComesIsItsTime) {
  expect_hits({{"en", "restaurant", "delivery_time", "order #4521 whn delivered?"},
               {"en", "bakery", "delivery_time", "what date will the cake be delivered"},
               {"ar", "grocery", "delivery_time", "امتين يوصل الطلب؟"}});
}

// Charged more than was due is a complaint, however it is told: two sums, a
// sum beside "extra" or "more", a free thing charged. A charge told of a past
// time, or one asked about, still asks the charges.
TEST_F(TopicQuestionsTest, ChargedMoreThanDueIsAComplaint) {
  expect_hits({{"ro", "bakery", "complaint", "bill 1500 ka tha 1800 le liye"},
               {"ro", "grocery", "complaint", "Free delivery boli thi phir bhi charges le liye"},
               {"ur", "bakery", "complaint", "بل 1500 کا تھا، 1800 لے لیے"},
               {"hi", "bakery", "complaint", "बिल 1500 का था, 1800 ले लिए"},
               {"hi", "restaurant", "complaint", "डिलीवरी वाले ने ₹200 एक्स्ट्रा माँगे"},
               {"en", "restaurant", "complaint", "the delivery guy asked for Rs 200 extra"},
               {"en", "bakery", "complaint", "Bill was more than the price u told me"},
               {"ar", "restaurant", "complaint", "قلتوا التوصيل مجاني وأخذتوا رسوم"}});
  expect_never_wrong(
      {{"en", "restaurant", "delivery_charges", "last time u charged 200 for delivery, same now?"},
       {"en", "grocery", "delivery_charges", "Is shipping charged separately?"},
       {"en", "grocery", "delivery_charges", "any extra charge for delivery?"},
       {"ro", "grocery", "delivery_charges", "delivery ke 200 zyada to nahi lagte?"}});
}

// Reserving or booking is ordering, said the way people say it in each
// language; an account's number, however spelt, is the bank's, not the
// shop's phone.
TEST_F(TopicQuestionsTest, AReservationAskedAndAnAccountMisspeltFindTheirEntries) {
  expect_hits({{"en", "restaurant", "how_order", "how to reserve?"},
               {"en", "beauty_parlor", "how_order", "how can i make a reservation"},
               {"en", "bakery", "how_order", "i wanna order, wat do i do"},
               {"en", "grocery", "how_order", "how can i purchase"},
               {"ro", "restaurant", "bank", "akount nmbr"},
               {"ro", "restaurant", "how_order", "appointment kaise milegi"},
               {"ur", "restaurant", "how_order", "ریزرویشن کیسے کرواؤں؟"},
               {"ur", "restaurant", "how_order", "اپائنٹمنٹ کیسے ملے گی"},
               {"ur", "restaurant", "how_order", "order dene ka tareeqa?"},
               {"hi", "restaurant", "how_order", "रिज़र्वेशन कैसे करवाऊँ?"},
               {"hi", "restaurant", "how_order", "ऑर्डर बुक कैसे करवाऊँ"}});
  expect_hits({{"en", "restaurant", "cancel", "please cancel my reservation"},
               {"en", "restaurant", "contact", "contact number?"}});
}

// "lagen ge" (will take) asks money as often as time: with money named it
// asks the charges, with hours or days the delivery's time.
TEST_F(TopicQuestionsTest, WhatADeliveryWillTakeIsMoneyOrTimeByItsWord) {
  expect_hits({{"ro", "restaurant", "delivery_charges", "KITNE RS LAGEN GE DELIVERY KE"},
               {"ro", "grocery", "delivery_charges", "kitne paise lagen ge delivery ke"},
               {"ro", "restaurant", "delivery_time", "kitny ghanty lagen ge delivery me"},
               {"ro", "grocery", "delivery_time", "kitne din lagen ge delivery me"}});
}

// Paying first, named as the condition of a dispatch on a day, asks the
// delivery's time; the wallet asked about alone, or money sent by it, is
// still the wallet.
TEST_F(TopicQuestionsTest, PayingAsTheConditionOfADispatchAsksItsTime) {
  expect_hits(
      {{"en", "boutique", "delivery_time", "If I pay by JazzCash now, will you dispatch today?"},
       {"ur", "boutique", "delivery_time",
        "اگر ایزی پیسہ سے ابھی پیسے بھیج دوں تو آج روانہ کر دیں گے؟"},
       {"hi", "boutique", "delivery_time", "अगर अभी UPI से पेमेंट कर दूँ तो आज डिस्पैच कर दोगे?"},
       {"ar", "boutique", "delivery_time", "إذا دفعت بـ STC Pay الحين ترسلونه اليوم؟"}});
  expect_hits({{"ro", "boutique", "wallet", "agar jazzcash se abhi paise bhej dun to chalega?"},
               {"en", "boutique", "wallet", "can I pay by JazzCash today?"}});
}

// Where the customer saw the shop, told as seen ("فیس بک پر اشتہار دیکھا"), is
// the story around the ask: the page named leads no more. The page asked for
// is still the contact entry.
TEST_F(TopicQuestionsTest, WhereTheShopWasSeenIsTheStoryAroundTheAsk) {
  expect_never_wrong(
      {{"ur", "restaurant", "address",
        "السلام علیکم، فیس بک پر آپ کا اشتہار دیکھا، دکان کہاں ہے ذرا سمجھا دیں"},
       {"ur", "boutique", "how_order", "فیس بک پر پوسٹ دیکھی۔ وہ چیز کیسے منگواؤں؟"},
       {"ur", "grocery", "delivery", "فیس بک پر پیج دیکھا، ماڈل ٹاؤن میں ڈیلیوری کرتے ہو؟"}});
  expect_hits({{"ur", "restaurant", "contact", "فیس بک پیج ہے آپ کا؟"},
               {"en", "boutique", "contact", "do you have an insta page?"},
               {"ro", "grocery", "address", "insta pe dekha aapko, shop kahan hai?"}});
}

// By when the goods come, asked with "kab tak" and a verb of coming, is the
// delivery's time, not the hours; till when the shop is there, or takes
// orders, is still the hours.
TEST_F(TopicQuestionsTest, TillWhenTheGoodsComeIsTheDeliveryTime) {
  expect_hits({{"ro", "grocery", "delivery_time", "parcel kab tak pouhnche ga"},
               {"ur", "restaurant", "delivery_time", "kb tk ayega"},
               {"ro", "restaurant", "delivery_time",
                "8 baje mehfil hai. Abhi bolun to kitne baje tak rider aa jayega?"},
               {"hi", "pharmacy", "delivery_time", "दवाई कब तक आएगी?"}});
  expect_hits({{"ro", "restaurant", "hours", "kab tak order bhej sakte hain aaj"},
               {"hi", "restaurant", "hours", "रात को कितने बजे तक ऑर्डर भेज सकते हैं?"},
               {"hi", "pharmacy", "hours", "आप कब तक मिलेंगे दुकान पर?"},
               {"ro", "clinic", "hours", "kitne baje tak milenge aap"},
               {"hi", "grocery", "hours", "शाम को कब तक कोई मिलेगा"},
               {"hi", "restaurant", "hours", "कब तक खुला मिलेगा"}});
}

// A message of nothing but ordering, a wish or how and where asked opens how to
// order, though the cancel entry shares its word; a word of not, or a word of
// something else, keeps it from doing so.
TEST_F(TopicQuestionsTest, NothingButOrderingAsksHowToOrder) {
  expect_hits({{"en", "restaurant", "how_order", "wat do i do to order"},
               {"en", "grocery", "how_order", "where do I place my order"},
               {"ar", "restaurant", "how_order", "اريد الطلب"},
               {"ro", "restaurant", "how_order", "order?"}});
  expect_never_wrong({{"ar", "restaurant", "cancel", "ما ابي الطلب"},
                      {"en", "restaurant", "cancel", "please void my order"},
                      {"ro", "restaurant", "cancel", "ORDER STOP KAR DO BHAI"},
                      {"hi", "restaurant", "cancel", "ऑर्डर निरस्त करें"}});
}

// A call told unanswered is the story around the ask: the contact number or
// the complaint its words meet lead no more. Told alone it is the complaint;
// with a number named it still asks for another number.
TEST_F(TopicQuestionsTest, AnUnansweredCallIsTheStoryAroundTheAsk) {
  expect_hits({{"en", "restaurant", "bank",
                "Called twice to ask for account details, no answer. Please just send them here."},
               {"ar", "restaurant", "bank", "اتصلت مرتين أسأل عن الحساب وما حد رد. ابعتوه هنا."},
               {"ar", "grocery", "hours", "اتصلت مرتين وما حدا رد، المحل مفتوح هلأ؟"},
               {"hi", "restaurant", "hours", "Dada timing bolo na, phone nahi lag raha."},
               {"ar", "restaurant", "address", "اتصلت ما حد رد. بس قولي العنوان وأنا أجي بنفسي."},
               {"ro", "pharmacy", "cash", "call kiya koi nahi uthaya, cash on delivery hai?"}});
  expect_hits(
      {{"ur", "restaurant", "complaint", "teen baar call kiya koi uthata hi nahi"},
       {"ro", "grocery", "complaint", "phone koi nahi uthata aap log ka"},
       {"hi", "boutique", "complaint", "नीला मंगवाया था लाल भेज दिया और अब कोई फोन नहीं उठाता"},
       {"ar", "restaurant", "complaint", "اتصلت كذا مرة ومحد يرد"}});
  expect_never_wrong(
      {{"ar", "restaurant", "delivery_time", "المندوب اتصل مرة وما لحقت أرد. متى بيرجع؟"}});
  expect_opens(
      {{"en", "grocery", "complaint", "still not received my delivery, called many times"}});
  expect_hits(
      {{"ro", "restaurant", "contact", "dusra number hai? ye wala call nahi uthata"},
       {"ar", "pharmacy", "contact", "فيه رقم ثاني؟ هذا ما يرد"},
       {"ro", "grocery", "contact", "phone nahi lag raha"},
       {"ro", "restaurant", "person", "kisi bande se baat karni hai, call nahi uthate aap"}});
}

// Not being pleased is displeasure said ("mutmain nahi hun", "संतुष्ट नहीं"): a
// complaint where no rule's keyword is met. "acha" as "well then" says none.
TEST_F(TopicQuestionsTest, NotPleasedIsAComplaint) {
  expect_hits({{"ro", "restaurant", "complaint", "Service se mutmain nahi hun"},
               {"ur", "tailor", "complaint", "سروس سے مطمئن نہیں ہوں"},
               {"hi", "restaurant", "complaint", "सर्विस से संतुष्ट नहीं हूं"},
               {"ar", "bakery", "complaint", "والله ما راضي على التعامل"}});
  expect_hits({{"ro", "restaurant", "delivery_time", "acha, delivery kab tak hogi?"}});
}

// A phone number asked for booking or ordering is the shop's contact number,
// not the way to book; the customer's own number told is not asked.
TEST_F(TopicQuestionsTest, ANumberForBookingsIsTheShopsNumber) {
  expect_hits({{"en", "restaurant", "contact", "Number for bookings?"},
               {"ro", "clinic", "contact", "Booking ke liye konsa number?"},
               {"ur", "restaurant", "contact", "بکنگ کے لیے کون سا نمبر؟"},
               {"hi", "clinic", "contact", "बुकिंग के लिए कौन सा नंबर?"}});
  expect_hits({{"en", "restaurant", "how_order", "how do i book, my number is 0300 1234567"}});
  expect_never_wrong(
      {{"ro", "restaurant", "how_order", "mera order number 4521 hai, order kaise karun"}});
}

// The shop's charges asked and nothing more ask its prices; where to, how far
// or on what order they are still the delivery's.
TEST_F(TopicQuestionsTest, TheShopsChargesAreItsPrices) {
  expect_hits({{"en", "restaurant", "menu", "wats ur charges"},
               {"ro", "clinic", "menu", "charges kya hain aapke"},
               {"hi", "restaurant", "menu", "What are your charges?"},
               {"hi", "tailor", "menu", "सर्विसेज़ और चार्जेज़?"},
               {"ur", "restaurant", "menu", "charges kya hain"}});
  expect_hits({{"ro", "restaurant", "delivery_charges", "DHA KE CHARGES KYA HAIN"},
               {"ro", "grocery", "delivery_charges", "2000 ke order pe charges?"},
               {"ur", "restaurant", "delivery_charges", "رائیڈر کے چارجز؟"}});
}

// What the shop is near, asked with a word of which, is its address; near you
// is what you have.
TEST_F(TopicQuestionsTest, WhatTheShopIsNearIsItsAddress) {
  expect_hits({{"ar", "pharmacy", "address", "الصيدلية قريبة من أي مستشفى؟"},
               {"ar", "restaurant", "address", "انتو جنب إيه بالظبط؟"},
               {"en", "boutique", "address", "which mall are you near"}});
  expect_never_wrong({{"ro", "restaurant", "menu", "kya aap ke paas biryani hai"},
                      {"hi", "pharmacy", "menu", "आपके पास कौन सी दवाई है"},
                      {"ur", "pharmacy", "menu", "آپ کے پاس کون سی دوائی ہے"}});
}

// A phone named as the goods, with a thing for it beside it, is no contact
// number.
TEST_F(TopicQuestionsTest, APhoneNamedAsTheGoodsIsNoContactNumber) {
  expect_hits({{"ro", "restaurant", "how_order", "Phone cover mangwana hai, kaise?"},
               {"hi", "mobile_shop", "how_order", "फोन कवर मंगाना है, कैसे?"},
               {"ar", "mobile_shop", "how_order", "ابي اطلب كفر جوال كيف؟"}});
  expect_hits({{"ro", "mobile_shop", "contact", "phone number do"}});
}

// Phones asked of as the goods (which are in stock, in the plural, their
// accessories) are no contact number; the shop's own phone, or a number
// asked beside it, still is.
TEST_F(TopicQuestionsTest, PhonesAskedOfAsTheGoodsAreNoContactNumber) {
  expect_hits({{"ro", "bakery", "menu", "kaun se mobile hain aapke paas abhi?"},
               {"en", "restaurant", "menu", "which phones do you have in stock?"},
               {"ar", "restaurant", "menu", "وش الجوالات المتوفرة عندكم؟"}});
  expect_never_wrong({{"ro", "mobile_shop", "menu", "kaun se mobile hain aapke paas abhi?"},
                      {"ur", "restaurant", "menu", "کون سے موبائل فون ملتے ہیں آپ کے ہاں؟"},
                      {"hi", "mobile_shop", "menu", "मोबाइल के कवर और एक्सेसरीज़ क्या क्या हैं?"}});
  expect_hits(
      {{"ro", "mobile_shop", "contact", "aap ka mobile number kya hai?"},
       {"en", "mobile_shop", "contact", "your phone is off, which other number can I call?"},
       {"ur", "mobile_shop", "contact", "آپ کا موبائل بند ہے، کوئی اور نمبر؟"},
       {"ar", "mobile_shop", "contact", "جوالكم مقفل، فيه رقم ثاني؟"}});
}

// An hour told as the one promised is the story of a lateness, no hours
// asked; an hour asked beside the opening still is.
TEST_F(TopicQuestionsTest, AnHourToldAsPromisedIsNoHoursAsked) {
  expect_never_wrong(
      {{"ro", "restaurant", "complaint", "aapne 7 baje ka kaha tha, abhi tak rider nahi aaya"},
       {"ro", "tailor", "complaint", "subah 10 baje ka bola tha, ab 3 baj gaye, kuch nahi aaya"}});
  expect_hits({{"ro", "restaurant", "hours", "kal 5 baje tak khule ho?"}});
}

// People counted are the party's size or a price per head, no person asked
// to talk; a person asked still is.
TEST_F(TopicQuestionsTest, PeopleCountedAreNoPersonAsked) {
  expect_hits({{"ar", "restaurant", "menu", "عندي عزيمة 20 شخص، ممكن المنيو كامل بالأسعار؟"},
               {"ar", "catering", "menu", "عندي عزيمة 20 شخص، ممكن المنيو كامل بالأسعار؟"},
               {"ar", "catering", "menu", "عشا لـ40 شخص، كم السعر للشخص؟"}});
  expect_hits({{"ar", "restaurant", "person", "أبي أكلم شخص مو بوت"},
               {"ro", "restaurant", "person", "kisi person se baat karwa do"}});
}

// Words as voice typing writes them ("jas cash", "i ban", "can sell") and
// rarer spellings open their entries.
TEST_F(TopicQuestionsTest, VoiceTypedWordsOpenTheirEntries) {
  expect_hits({{"ro", "bakery", "wallet", "jas cash available hai?"},
               {"ro", "restaurant", "wallet", "easy pesa pe bhej doon?"},
               {"ro", "boutique", "bank", "i ban number bhej dein"},
               {"ar", "boutique", "bank", "آي بان حقكم؟"},
               {"ro", "restaurant", "cancel", "mera order kainsal kar do"},
               {"en", "restaurant", "cancel", "please can sell my order"},
               {"hi", "beauty_parlor", "cancel", "बुकिंग निरस्त करनी है"},
               {"ro", "grocery", "hours", "dukan kitne bajay khulti hai"},
               {"ar", "bakery", "hours", "mata tftahoon el sob7"}});
}

// An Arabic "how much" asked of time asks how long the goods take; "how much
// do you take" and a charge named ask what it costs.
TEST_F(TopicQuestionsTest, HowMuchTimeAskedInArabicIsTheDeliveryTime) {
  expect_hits({{"ar", "restaurant", "delivery_time", "التوصيل ياخذ كم؟"},
               {"ar", "grocery", "delivery_time", "الطلب بياخد قد إيه لحد ما يوصل؟"},
               {"ar", "bakery", "delivery_time", "المندوب بعد شكد يوصل؟"},
               {"ar", "pharmacy", "delivery_time", "أي يوم يوصل الدوا؟"},
               {"ar", "restaurant", "delivery_time", "التوصيل لعبدون بياخد قديش؟"}});
  expect_hits({{"ar", "restaurant", "delivery_charges", "كم تاخذ توصيل لحي الروضة"},
               {"ar", "grocery", "delivery_charges", "التوصيل بقديش؟"},
               {"en", "restaurant", "delivery_charges",
                "two minutes walk from you, do you still charge delivery?"}});
}

// A shop with a category of its own named "Delivery" still answers when the
// goods come.
TEST_F(TopicQuestionsTest, WhenAskedInAShopWithADeliveryCategory) {
  expect_hits({{"ar", "dairy", "delivery_time", "يوصل متى؟"},
               {"ar", "water", "delivery_time", "الشحنة توصل متى؟"},
               {"en", "lpg", "delivery_time", "delivery when?"},
               {"ro", "wholesale", "delivery_time", "delivery kab?"}});
}

// Cash said not to be had, beside a wallet named, asks the wallet, not the
// cash entry.
TEST_F(TopicQuestionsTest, NoCashBesideAWalletAsksTheWallet) {
  expect_opens(
      {{"hi", "restaurant", "wallet", "डिलीवरी वाले को UPI कर दूँ? कैश नहीं है।"},
       {"en", "grocery", "wallet", "can i pay the delivery guy by easypaisa? no cash at home"},
       {"ur", "restaurant", "wallet", "ڈیلیوری والے کو ایزی پیسہ کر دوں؟ کیش نہیں ہے"},
       {"ar", "restaurant", "wallet", "ما عندي كاش، أحول للمندوب STC Pay؟"}});
  expect_hits({{"ro", "restaurant", "cash", "delivery pe cash de dun?"}});
}

// A phone told of as bought, repaired or gone wrong is the goods: the
// complaint, not the contact number. A phone that does not answer, or a
// number asked, is still the contact.
TEST_F(TopicQuestionsTest, APhoneGoneWrongIsNoContactNumber) {
  expect_hits(
      {{"ar", "mobile_shop", "complaint", "الجوال اللي اشتريته منكم خرب بعد يومين"},
       {"ar", "restaurant", "complaint", "الجوال رجع من الصيانة وفيه مشكلة جديدة."},
       {"en", "mobile_shop", "complaint", "The phone I bought has a problem with the screen."},
       {"ro", "mobile_shop", "complaint", "Repair se phone aya to naya masla shuru ho gaya."}});
  expect_hits({{"ro", "mobile_shop", "contact", "phone number do"},
               {"en", "mobile_shop", "contact", "your phone is always busy, another number?"}});
}

// "When" telling of a time, and a span told as how often, ask no time of the
// delivery.
TEST_F(TopicQuestionsTest, ATimeToldAsksNoDeliveryTime) {
  expect_opens({{"en", "dairy", "delivery",
                 "I ordered from you when I lived in Johar but now I have shifted to Malir, do "
                 "you deliver that far?"},
                {"ar", "dairy", "delivery",
                 "جدتي في قرية برا المدينة وتحتاج دوا السكر كل أسبوع، توصلون للقرى؟"}});
  expect_hits({{"ro", "dairy", "delivery_time", "kl kab tak delivery hogi"},
               {"en", "dairy", "delivery_time", "when i will get my delivery"},
               {"en", "dairy", "delivery_time", "when my delivery will come?"}});
}

// What came told after what was ordered or paid for is a complaint, told in
// any language; asked when, or beside a longer keyword, it asks what it asks.
TEST_F(TopicQuestionsTest, WhatCameOtherThanOrderedIsAComplaint) {
  expect_hits({{"ar", "restaurant", "complaint", "طلبت 4 بيتزا ووصل 3"},
               {"ar", "tailor", "complaint", "طلبت أزرق وجاني أسود"},
               {"ar", "grocery", "complaint", "دفعت حق 5 كيلو ووصلني 4"},
               {"en", "grocery", "complaint", "ordered 2 dozen eggs, got 18"},
               {"ro", "bakery", "complaint", "3 pound ka cake mangwaya tha 2 pound ka aaya"},
               {"hi", "restaurant", "complaint", "बड़ा पिज़्ज़ा मंगवाया था, छोटा आया"},
               {"ur", "restaurant", "complaint", "بڑا پیزا منگوایا تھا، چھوٹا آیا"}});
  // What came sent by the shop, paid for, or called other than what was ordered.
  expect_hits({{"en", "tailor", "complaint", "Ordered navy, you sent black"},
               {"ro", "restaurant", "complaint", "full ke paise diye, half aaya"},
               {"hi", "grocery", "complaint", "दो दर्जन के पैसे लिए, डेढ़ दर्जन दिया"},
               {"ar", "grocery", "complaint", "هذا مو اللي طلبته"},
               {"en", "restaurant", "complaint", "this is not what i ordered"},
               {"en", "bakery", "complaint", "got 5 pieces but i ordered 6"}});
  // Goods told short, and money cut twice; "at least" asks no complaint.
  expect_hits({{"ur", "grocery", "complaint", "سامان کم آیا ہے"},
               {"hi", "restaurant", "complaint", "चीज़ें कम हैं"},
               {"en", "bakery", "complaint", "pieces are less"},
               {"ar", "grocery", "complaint", "الأغراض ناقصة"},
               {"ro", "restaurant", "complaint", "easypaisa se paise do baar kat gaye"},
               {"ur", "pharmacy", "complaint", "جاز کیش سے دو بار پیسے کٹ گئے"},
               {"hi", "restaurant", "complaint", "कार्ड से दो बार पैसे कटे"},
               {"en", "grocery", "complaint", "the card got charged twice for one order"}});
  expect_hits(
      {{"ro", "grocery", "delivery_charges", "order kam se kam kitne ka ho to delivery free?"},
       {"ro", "restaurant", "delivery_charges", "1000 se kam order pe delivery kitni"},
       {"ur", "restaurant", "menu", "کس کس چیز کا کام کرتے ہو"}});
  // A thing told missing too.
  expect_hits({{"ur", "restaurant", "complaint", "کھانا ٹھنڈا تھا اور رائتہ بھی نہیں تھا"},
               {"hi", "pizza", "complaint", "पिज़्ज़ा ठंडा था और सॉस भी नहीं था"}});
  // Goods told to have turned out so.
  expect_hits({{"ro", "dairy", "complaint", "dahi kharab nikli"},
               {"ur", "bakery", "complaint", "کیک میں انڈے کا چھلکا نکلا"},
               {"hi", "pharmacy", "complaint", "दवाई एक्सपायर निकली"}});
  expect_hits({{"ar", "restaurant", "delivery_time", "طلبت من ساعة متى يوصل؟"},
               {"en", "restaurant", "cash",
                "last time i paid online and the money got stuck so this time i want cash on "
                "delivery"}});
}

// How long the customer waited, told and not asked, is a complaint; asked, it
// is the delivery's time.
TEST_F(TopicQuestionsTest, HowLongOneWaitedIsAComplaint) {
  expect_hits({{"en", "beauty_parlor", "complaint", "waited 40 minutes at reception"},
               {"ro", "restaurant", "complaint", "aadha ghanta intezar karwaya counter pe"},
               {"hi", "restaurant", "complaint", "एक घंटे से इंतज़ार कर रहे हैं, कोई जवाब नहीं"},
               {"ar", "beauty_parlor", "complaint", "انتظرت ساعة كاملة وما حد سألني"}});
  expect_hits({{"en", "restaurant", "delivery_time", "do I have to wait 2 hours for delivery?"}});
}

// A day or a part of it beside the goods' arriving asks when they come, not
// where the shop delivers; "do you deliver there today" still asks where.
TEST_F(TopicQuestionsTest, ADayBesideTheGoodsArrivingAsksWhen) {
  expect_hits({{"ar", "restaurant", "delivery_time", "بكرا الصبح يوصل؟"},
               {"ar", "grocery", "delivery_time", "التوصيل يوصل المسا ولا الصبح؟"},
               {"ro", "restaurant", "delivery_time", "delivery aaj aa jayegi?"},
               {"hi", "grocery", "delivery_time", "डिलीवरी आज मिलेगी?"}});
  expect_hits({{"ar", "grocery", "delivery", "توصلون لحي النسيم اليوم؟"},
               {"en", "restaurant", "delivery", "do you deliver to DHA today?"}});
}

// Hours and when asked in Iraqi and in Arabic typed in Latin letters; a parcel
// come opened ("maftoo7") is not the shop being open.
TEST_F(TopicQuestionsTest, HoursAskedInArabicDialectsAndLatinLetters) {
  expect_hits({{"ar", "restaurant", "hours", "enta maftoo7in hala2?"},
               {"ar", "grocery", "hours", "يمته تسدون اليوم؟"},
               {"ar", "grocery", "delivery_time", "يمته يوصل الطلب؟"}});
  expect_never_wrong({{"ar", "grocery", "complaint", "el 3elba wesel maftoo7"}});
}

// Calling beside an order or a list, with no number asked, asks how to order;
// a number asked is still the contact.
TEST_F(TopicQuestionsTest, CallingToOrderAsksHowToOrder) {
  expect_hits({{"ro", "restaurant", "how_order", "list whatsapp karun ya call kar ke likhwa dun?"},
               {"ar", "grocery", "how_order", "أتصل ولا أرسل الطلب هنا؟"}});
  expect_hits({{"ro", "grocery", "contact", "order ke liye call karna hai, number?"},
               {"en", "restaurant", "contact", "can I call you? whats the number"}});
}

// Ordering asked of a place or a channel alone ("here", an app, a link, can I),
// with nothing else asked, is how to order: the cancel entry and the orders'
// own menu share only the word.
TEST_F(TopicQuestionsTest, OrderingHereOrByALinkAsksHowToOrder) {
  expect_hits({{"ro", "restaurant", "how_order", "idhar se order ho sakta hai?"},
               {"ro", "grocery", "how_order", "app ya link hai order karne ke liye?"},
               {"en", "pharmacy", "how_order", "any link for order?"},
               {"ur", "restaurant", "how_order", "آرڈر کا لنک ہے؟"},
               {"hi", "grocery", "how_order", "वेबसाइट का लिंक है ऑर्डर के लिए?"}});
  expect_hits({{"ro", "restaurant", "cancel", "order cancel kar sakte hain?"},
               {"ro", "grocery", "delivery_time", "order kab tak aa sakta hai?"},
               {"en", "restaurant", "cancel", "can i cancel the order here?"}});
}

// Goods told to have come or been sent wrong are a complaint, even where the
// story names how the order was placed.
TEST_F(TopicQuestionsTest, GoodsComeWrongAreAComplaint) {
  expect_hits({{"hi", "restaurant", "complaint", "ऐप से ऑर्डर किया था, गलत आया"},
               {"ro", "grocery", "complaint", "app se order kiya tha galat aaya"},
               {"ur", "clothing_men", "complaint", "کرتے کا رنگ غلط بھیجا"}});
}

// Displeasure told beside calls made, with nothing asked, is a complaint; the
// calls are the story, not an ask for the number.
TEST_F(TopicQuestionsTest, DispleasureBesideCallsIsAComplaint) {
  expect_hits({{"ro", "restaurant", "complaint", "itni buri service, 4 baar call kiya"},
               {"en", "grocery", "complaint", "worst service ever, called you three times"}});
}

// A free delivery promised and a charge added after all ("jod diye",
// "حاسبوني") is an overcharge told.
TEST_F(TopicQuestionsTest, AChargeAddedAfterAllIsAComplaint) {
  expect_hits(
      {{"ro", "restaurant", "complaint", "free delivery bola tha phir bhi 60 rupay jod diye"},
       {"hi", "grocery", "complaint", "फ्री बोले थे, फिर भी 50 रुपये जोड़ दिए बिल में"},
       {"ar", "restaurant", "complaint", "قلتوا التوصيل ببلاش وحاسبوني ١٥ ريال"}});
}

// A number asked to reach a branch or to talk is the contact number; this
// number, or one not wanted, still asks for a person.
TEST_F(TopicQuestionsTest, ANumberToTalkOrForABranchIsTheContact) {
  expect_hits({{"hi", "restaurant", "contact", "ब्रांच वालों से बात करने के लिए नंबर दो"},
               {"ro", "grocery", "contact", "Baat karne ke liye number"},
               {"en", "restaurant", "contact", "Number for calling the Gulberg branch?"}});
  expect_hits({{"ro", "restaurant", "person",
                "ye number kaun chala raha hai aap se seedha baat ho sakti hai"},
               {"ro", "grocery", "person", "number nahi chahiye, owner se yahin baat karwa dein"}});
  expect_never_wrong({{"ur", "restaurant", "complaint", "عینک کا نمبر غلط لگایا گیا ہے"}});
}

// Got or given by an hour, with can ("6 baje tak mil sakta hai?"), asks when
// the goods come; "mil sakte" is as often meeting people there.
TEST_F(TopicQuestionsTest, GotByAnHourAsksTheDeliveryTime) {
  expect_hits({{"ro", "restaurant", "delivery_time", "shaam 6 baje tak mil sakta hai?"},
               {"hi", "grocery", "delivery_time", "दोपहर 2 बजे तक मिल सकती है?"},
               {"ro", "grocery", "delivery_time", "subah 9 baje se pehle de sakte ho?"}});
  expect_hits({{"ro", "restaurant", "hours", "kya 5 baje tak mil sakte hain shop pe?"}});
}

// Mada and CliQ are paid through the wallet entry; a wallet named only as
// the other way beside cash leaves cash the ask, one had alone does not.
TEST_F(TopicQuestionsTest, WalletsNamedAndNamedAsTheOtherWay) {
  expect_hits({{"ar", "restaurant", "wallet", "ادفع بكليك ولا لازم كاش؟"},
               {"ar", "grocery", "wallet", "عندكم CliQ؟"},
               {"ar", "restaurant", "wallet", "ينفع أدفع بمدى لما يوصل المندوب؟"}});
  expect_hits({{"ro", "restaurant", "cash", "cash on delivery hai ya sirf jazzcash?"},
               {"ro", "grocery", "wallet", "rider ne cash manga par mere paas sirf JazzCash hai"}});
}

// Arabic typed in Latin letters and digits ("Arabizi") finds its entries; an
// order told in it ("kam lazem atlob") is no ask of how to order.
TEST_F(TopicQuestionsTest, ArabiziFindsItsEntries) {
  expect_hits({{"ar", "restaurant", "person", "mumkin akalim el mudeer?"},
               {"ar", "grocery", "address", "shu el3nwan tab3kom?"},
               {"ar", "restaurant", "bank", "ib3atli ra2m el 7isab"},
               {"ar", "grocery", "delivery_time", "el order ba3d 2addesh byousal?"},
               {"ar", "restaurant", "contact", "kif atasal fikom bel telefon?"},
               {"ar", "grocery", "how_order", "momken atlob mn hon?"},
               {"ar", "restaurant", "delivery", "btwslo 3al zarqa?"}});
  expect_hits(
      {{"ar", "restaurant", "delivery_charges", "kam lazem atlob 3ashan el delivery teb2a free?"}});
}

// Where to send one's list or order is how to order, not the shop's address.
TEST_F(TopicQuestionsTest, WhereToSendTheListAsksHowToOrder) {
  expect_hits({{"ro", "restaurant", "how_order", "saman ki list kahan bhejun?"},
               {"hi", "grocery", "how_order", "लिस्ट कहाँ भेजूं?"},
               {"ur", "grocery", "how_order", "بیٹے نے لسٹ بنا دی ہے، کہاں بھیجوں؟"}});
}

// A day or a part of one before "tak" names a deadline ("kal subah tak"); a
// customer leaving somewhere ("Saddar se nikal raha hun") cancels nothing.
TEST_F(TopicQuestionsTest, ADayBeforeTakIsADeadline) {
  expect_hits({{"ur", "restaurant", "delivery_time", "کل شام تک پہنچا دیں گے؟"},
               {"ro", "grocery", "delivery_time", "kal subah tak pohncha doge?"}});
  expect_hits({{"ro", "restaurant", "hours", "Saddar se nikal raha hun, open ho abhi?"},
               {"ro", "restaurant", "cancel", "biryani order se nikal do"}});
  expect_hits({{"ur", "restaurant", "person", "ذمہ دار شخص سے رابطہ کروائیں"}});
}

// How the customer addresses the shop's person ("يا اخوي", "يا استاذ") and
// words of yours, about and now around a price ask leave it the menu.
TEST_F(TopicQuestionsTest, AFormOfAddressLeavesTheMenuAsked) {
  expect_hits({{"ar", "restaurant", "menu", "يا اخوي وش اسعاركم"},
               {"ar", "grocery", "menu", "ايش العروض المتاحة حاليا"},
               {"ar", "restaurant", "menu", "يا استاذ كم اسعاركم تقريبا"},
               {"ar", "grocery", "menu", "يا باشا عايز المنيو بتاعكم"}});
}

// The road, floor or building asked of, or the place to come to, is the
// address; "کمپلین" and "कम्प्लेन" are complaints, "غلطتوا" too.
TEST_F(TopicQuestionsTest, TheRoadOrFloorAskedIsTheAddress) {
  expect_hits({{"ur", "restaurant", "address", "آپ کا دفتر کس روڈ پر ہے؟"},
               {"ur", "grocery", "address", "جگہ بتائیں، آج آنا ہے"},
               {"hi", "restaurant", "address", "ऑफिस किस रोड पर है?"},
               {"hi", "grocery", "address", "किस फ्लोर पे हो आप"},
               {"hi", "restaurant", "address", "जगह बताइए, कल आना है"},
               {"ar", "restaurant", "address", "انتو على الشارع الرئيسي؟"},
               {"ar", "grocery", "address", "المكتب بأي دور؟"},
               {"ar", "restaurant", "address", "ابعتلي جوجل ماب"},
               {"ar", "grocery", "how_order", "طريقة الاوردر ايه يا جماعة"}});
  expect_hits({{"ur", "restaurant", "complaint", "مجھے کمپلین درج کروانی ہے"},
               {"hi", "restaurant", "complaint", "कम्प्लेन दर्ज करनी है"},
               {"ar", "grocery", "complaint", "غلطتوا بالطلبية"}});
}

// Short vowels written over the letters ("دُکان کِدھر") find the words the
// entries write without them; a home service and "دلفري" are the delivery,
// the hours it takes in "ghantay" its time, money handed to the rider cash.
TEST_F(TopicQuestionsTest, VowelMarksAndWordsOfDeliveryAndCash) {
  expect_hits({{"ur", "restaurant", "address", "دُکان کِدھر ہے؟"},
               {"ur", "grocery", "hours", "دُکان کب کُھلتی ہے"},
               {"ar", "restaurant", "delivery", "في خدمة منازل عندكم؟"},
               {"ar", "grocery", "delivery", "دلفري موجود؟"},
               {"ro", "restaurant", "delivery_time", "delivery mein kitne ghantay lag jate hain"},
               {"ro", "grocery", "cash", "paise delivery wale ko de dun?"},
               {"hi", "restaurant", "cash", "डिलीवरी पे पैसा दे दूँ?"}});
}

// Another number asked for ("doosra number de do") is the contact number,
// not menu option 2.
TEST_F(TopicQuestionsTest, AnotherNumberAskedIsTheContact) {
  expect_hits({{"ro", "restaurant", "contact", "doosra number de do"},
               {"hi", "grocery", "contact", "दूसरा नंबर है क्या"},
               {"ur", "restaurant", "contact", "آپ کا دوسرا نمبر کون سا ہے"}});
}

// A number asked beside talking said in two words ("baat karni hai") is the
// contact number too.
TEST_F(TopicQuestionsTest, ANumberBesideTalkingInTwoWordsIsTheContact) {
  expect_hits({{"ro", "restaurant", "contact", "bolke baat karni hai, number bhej do"},
               {"hi", "grocery", "contact", "सीधे बात करनी है, नंबर?"},
               {"hi", "restaurant", "contact", "baat karni hai bhaiya, number bhejo"},
               {"ur", "grocery", "contact", "بات کرنی ہے، نمبر؟"}});
}

// What the shop did told in Arabic ("خربتوا", "تأخرتوا", "رمى") makes the
// message the complaint, ahead of the clothes, the hours or the rider named.
TEST_F(TopicQuestionsTest, WhatTheShopDidWrongInArabicIsAComplaint) {
  expect_hits({{"ar", "restaurant", "complaint", "خربتوا القميص بالكوي"},
               {"ar", "grocery", "complaint", "تأخرتوا علينا ساعتين"},
               {"ar", "restaurant", "complaint", "المندوب رمى الأغراض عند الباب"}});
  // A leg broken tells why the goods should come, no complaint.
  expect_never_wrong(
      {{"ar", "restaurant", "delivery", "رجلي مكسورة وما أقدر أطلع، تقدرون ترسلون للبيت؟"}});
}

// An order spoken of with nothing but taking, writing, a new one, an app or
// what must be done ("order yahin likh dun", "نیا آرڈر", "ऑर्डर के लिए कोई
// वेबसाइट?") asks how to order; a cancel or a lateness named beside it
// keeps its own entry.
TEST_F(TopicQuestionsTest, AnOrderSpokenOfAloneAsksHowToOrder) {
  expect_hits({{"ro", "restaurant", "how_order", "order yahin likh dun kya"},
               {"ro", "grocery", "how_order", "order ke liye koi app?"},
               {"ur", "restaurant", "how_order", "آرڈر کے لیے کیا کرنا پڑتا ہے"},
               {"ur", "grocery", "how_order", "نیا آرڈر"},
               {"hi", "restaurant", "how_order", "ऑर्डर के लिए कोई वेबसाइट?"},
               {"hi", "grocery", "how_order", "भैया ऑर्डर ले लो"}});
  expect_hits({{"ro", "restaurant", "cancel", "order cancel karne ke liye kya karna parega"},
               {"hi", "grocery", "cancel", "ऑर्डर रद्द करने के लिए क्या करना पड़ेगा"},
               {"ro", "grocery", "complaint", "order late hai kya karna parega"}});
}

// Arabic asking what the shop needs for an order ("وش تحتاجون مني للطلب"),
// or whether it goes by phone, asks how to order; the phone's number and a
// cancel asked beside an order keep their own entries.
TEST_F(TopicQuestionsTest, WhatAnArabicOrderNeedsIsHowToOrder) {
  expect_hits({{"ar", "restaurant", "how_order", "شو المعلومات اللي بتحتاجوها للحجز"},
               {"ar", "grocery", "how_order", "ايش البيانات المطلوبة للطلب"},
               {"ar", "restaurant", "how_order", "ينفع الطلب بالتلفون؟"},
               {"ar", "grocery", "how_order", "وش تحتاجون مني للطلب"},
               {"ar", "restaurant", "contact", "ابي رقم التلفون للطلب"},
               {"ar", "grocery", "cancel", "ابي الغي الطلب، ينفع؟"}});
}

// Arabic goods told rotten, damaged or not cooked ("معفن", "مضروبة", "مش
// مستوي") are a complaint; the location asked to be sent is the address,
// and extra money asked of a delivery stays its charge.
TEST_F(TopicQuestionsTest, ArabicGoodsGoneBadAndTheLocationSent) {
  expect_hits({{"ar", "restaurant", "complaint", "الأكل وصل معفن"},
               {"ar", "grocery", "complaint", "الكيكة وصلت مضروبة من جنب"},
               {"ar", "restaurant", "complaint", "البرياني مش مستوي"},
               {"ar", "grocery", "address", "ترسلون اللوكيشن لو سمحت"},
               {"ar", "restaurant", "delivery_charges", "التوصيل لحينا فيه فلوس زايدة؟"}});
  expect_never_wrong({{"ar", "grocery", "address", "ممكن ترسلون اللوكيشن على الواتس"}});
}

// The menu asked for a first order ("menu please, first time", "pehli dafa
// order kar raha hoon, menu bhej do") is the menu: no first option, nor how
// to order.
TEST_F(TopicQuestionsTest, TheMenuAskedForAFirstOrderIsTheMenu) {
  expect_hits({{"en", "restaurant", "menu", "send menu pls, first time"},
               {"ar", "grocery", "menu", "MENU PLEASE, FIRST TIME"},
               {"ro", "restaurant", "menu", "pehli dafa order kar raha hoon, menu bhej do"}});
  expect_hits({{"en", "restaurant", "how_order", "first time ordering, how does it work?"}});
}

// A wallet told to be down ("UPI सर्वर डाउन है") is no wallet asked: cash
// beside it leads. A promise told broken ("वादा किया था", "you promised")
// is a complaint, not the delivery's time.
TEST_F(TopicQuestionsTest, AWalletDownAndAPromiseBroken) {
  expect_hits({{"hi", "restaurant", "cash", "PhonePe डाउन है, डिलीवरी पर कैश दे दूँ?"},
               {"hi", "grocery", "complaint", "आपने वादा किया था शाम तक, अब तक कुछ नहीं आया"},
               {"en", "restaurant", "complaint", "you promised it by 5 and nothing came"}});
  expect_never_wrong({{"ro", "grocery", "cash", "easypaisa down hai, cash de dun?"}});
}

// A charge asked for a thing of the shop's work ("what do you charge for a
// root canal", "charge per kg") is the price list, not the delivery; a
// place, the delivery itself or a visit keeps the delivery's charge.
TEST_F(TopicQuestionsTest, AChargeForTheWorkIsThePriceList) {
  expect_hits({{"en", "restaurant", "menu", "how much do you charge for a birthday setup"},
               {"en", "laundry", "menu", "what do you charge per kg"},
               {"en", "restaurant", "delivery_charges", "what are your charges for DHA"},
               {"en", "restaurant", "delivery_charges", "charges per km?"},
               {"en", "grocery", "delivery_charges", "what do you charge for the delivery to DHA"},
               {"en", "plumber", "delivery_charges", "how much do you charge for the visit"}});
}

// Goods told opened, broken, watered or missing, or a rude answer told
// ("seal khuli thi", "toot ke aaya", "پانی ملا ہوا", "रूखा जवाब"), are a
// complaint; sadness told beside an ask ("dukh hua") is no complaint.
TEST_F(TopicQuestionsTest, GoodsOpenedBrokenOrWateredAreAComplaint) {
  expect_hits({{"ro", "restaurant", "complaint", "juice ki bottle ki seal khuli thi"},
               {"ro", "grocery", "complaint", "bartan toot ke aaya hai bhai"},
               {"ro", "restaurant", "complaint", "counter wale ne bohat rukha jawab diya"},
               {"ur", "grocery", "complaint", "دودھ میں پانی ملا ہوا تھا"},
               {"hi", "restaurant", "complaint", "काउंटर वाले ने बहुत रूखा जवाब दिया"}});
  expect_never_wrong({{"ro", "restaurant", "how_order",
                       "meri ammi ko order karna hai, dukh hua sun ke ke app band hai"}});
}

// The goods told thrown ("phenk ke diya", "پھینک دیا", "फेंक दिया") are a
// complaint of the rider; needing it soon ("jaldi chahiye") asks the
// delivery's time, not the hours.
TEST_F(TopicQuestionsTest, GoodsThrownAndNeededSoon) {
  expect_hits({{"ro", "restaurant", "complaint", "rider ne parcel phenk ke diya"},
               {"ro", "grocery", "complaint", "delivery wala saman phenk kar chala gaya"},
               {"ur", "grocery", "complaint", "ڈیلیوری بوائے نے پارسل گیٹ پر پھینک دیا"},
               {"hi", "restaurant", "complaint", "डिलीवरी वाला पार्सल फेंक कर चला गया"}});
  expect_never_wrong({{"hi", "grocery", "delivery_time", "जल्दी चाहिए, कब तक?"},
                      {"ro", "restaurant", "delivery_time", "jaldi chahiye, kab tak?"}});
}

// Cash asked with the bank transfer set aside, not had or only the other way
// ("ما عندي تحويل بنكي، أقدر أدفع كاش؟", "online payment nahi hota, cash
// chalega?"), opens cash; cash not had, a transfer asked "or otherwise cash",
// or cash as its only other way asks the bank. A bank named as a landmark
// ("kis bank ke saamne ho") asks the address.
TEST_F(TopicQuestionsTest, CashWithTheTransferSetAsideAndABankAsALandmark) {
  expect_hits(
      {{"ar", "restaurant", "cash", "ما عندي تحويل بنكي، أقدر أدفع كاش؟"},
       {"ar", "grocery", "cash", "الدفع كاش عادي ولا لازم تحويل؟"},
       {"ro", "restaurant", "cash", "bank account nahi hai mera, cash pe mangwa sakta hun?"},
       {"hi", "grocery", "cash", "ऑनलाइन पेमेंट नहीं होता मुझसे, कैश चलेगा?"},
       {"en", "restaurant", "cash", "no bank account here, cash ok?"},
       {"ur", "restaurant", "cash", "آن لائن پیمنٹ نہیں ہوتی، کیش چلے گا؟"},
       {"ro", "grocery", "cash", "COD milega ya sirf online payment?"},
       {"ro", "restaurant", "bank", "cash nahi hai, bank transfer kar dun?"},
       {"ar", "restaurant", "bank", "بحول تحويل بنكي، ما عندي كاش"},
       {"en", "grocery", "bank", "which bank do you use?"},
       {"ro", "restaurant", "address", "aap kis bank ke saamne ho?"},
       {"en", "grocery", "address", "is your shop next to the HBL bank?"},
       {"ur", "restaurant", "address", "آپ کی دکان بینک اور اسکول کے پاس ہے؟"},
       {"ar", "grocery", "address", "من محطة المترو أوصلكم إزاي؟"}});
  expect_never_wrong({{"ro", "restaurant", "bank", "transfer nahi hota kya? sirf cash?"},
                      {"ro", "grocery", "bank", "online transfer ho jayega? nahi to cash de dunga"},
                      {"ur", "restaurant", "bank", "جاز کیش نہیں ہے، بینک اکاؤنٹ نمبر بھیج دیں"},
                      {"ar", "restaurant", "wallet", "حسابي البنكي مقفل، أدفع بفودافون كاش؟"},
                      {"ar", "grocery", "address", "المحل قريب من أي بنك؟"}});
}

// A span told in a clause of its own beside guests, an event or a need
// ("rate list bhej dein, 2 ghante mein mehmaan aa jayenge") says why the rest
// asks, which it opens; a deadline asked after ("aaj raat tak chahiye, ho
// jayega?") or beside the delivery ("express delivery milegi? kal subah tak
// chahiye") still asks the delivery's time.
TEST_F(TopicQuestionsTest, ASpanToldAsTheReasonLeavesTheAsk) {
  expect_hits(
      {{"ro", "restaurant", "menu", "rate list bhej dein, 2 ghante mein mehmaan aa jayenge"},
       {"ur", "grocery", "hours", "دکان ابھی کھلی ہے؟ ایک گھنٹے میں مہمان پہنچ جائیں گے"},
       {"hi", "restaurant", "person", "किसी स्टाफ से बात करवा दीजिए, एक घंटे में फंक्शन है"},
       {"ar", "restaurant", "address", "وين موقعكم بالضبط؟ بدي أمر عليكم قبل الفطور"},
       {"en", "grocery", "hours", "are you open right now? guests coming in an hour"},
       {"ur", "restaurant", "cash", "کیش آن ڈیلیوری ملے گی؟ دو گھنٹے میں چاہیے"},
       {"ro", "grocery", "delivery_time", "aaj raat tak chahiye, ho jayega?"},
       {"hi", "grocery", "delivery_time", "एक्सप्रेस डिलीवरी मिलेगी? कल सुबह तक चाहिए"},
       {"en", "restaurant", "delivery_time", "need it within an hour, can you make it?"}});
}

// Whether the shop delivers to a place, asked before a deadline is told
// ("do you deliver to Bahria? need it before 9"), or asked in so many words
// ("will u deliver to Thane", "cantt ke andar delivery dete ho?"), opens the
// delivery; a deadline told first, or a bare question of arriving, still asks
// by when.
TEST_F(TopicQuestionsTest, ADeliveryAskedOfAPlaceBeforeADeadline) {
  expect_hits(
      {{"en", "restaurant", "delivery", "do you deliver to Bahria Town? need it before 9"},
       {"ro", "restaurant", "delivery", "flat pe bhej sakte ho? 7 baje tak guests aa jayenge"},
       {"ar", "grocery", "delivery", "توصلون للعليا؟ أحتاجه قبل العصر"},
       {"ur", "restaurant", "delivery", "کیا آپ صدر میں ڈیلیوری کرتے ہیں؟ عشاء سے پہلے چاہیے"},
       {"en", "grocery", "delivery", "will u deliver to Thane west"},
       {"ro", "restaurant", "delivery", "cantt ke andar delivery dete ho?"},
       {"ro", "grocery", "delivery", "university hostel mein deliver ho jaye ga?"},
       {"ro", "restaurant", "delivery_time", "shaam 6 bje tak deliver ho jaye ga?"},
       {"ar", "restaurant", "delivery_time", "أحتاجه قبل السبت، يوصل؟"},
       {"ro", "grocery", "delivery_time", "9 baje se pehle chahiye. itni jaldi pohncha doge?"},
       {"hi", "restaurant", "delivery_time",
        "मैं 3 बजे तक ही घर पर हूँ। उसके बाद कोई नहीं। पहले भिजवा सकते हो?"}});
  expect_never_wrong({{"en", "grocery", "delivery_charges",
                       "Before I order, what do you charge to deliver to Gulberg?"}});
}

// Asking to be phoned ("technician mujhe phone kar sakta hai?", "کال بیک کر
// دیں") asks for a person, not the shop's number; asking for a number to
// phone still gets the number. A thing that stopped again after the work
// ("AC phir band ho gaya") is a complaint, not the hours; "you don't deliver
// to Clifton, right?" asks the delivery, not a cancel.
TEST_F(TopicQuestionsTest, AskedToBePhonedAndBrokenAgain) {
  expect_hits({{"ro", "restaurant", "person", "technician mujhe phone kar sakta hai?"},
               {"ur", "grocery", "person", "دکان سے کوئی مجھے فون کرے پلیز"},
               {"hi", "restaurant", "person", "कोई मुझे फ़ोन करो अभी"},
               {"ur", "restaurant", "person", "مہربانی کر کے کال بیک کر دیں"},
               {"ro", "grocery", "contact", "mujhe phone number do call karne ke liye"},
               {"hi", "grocery", "contact", "मुझे फोन करना है, नंबर क्या है"},
               {"ro", "restaurant", "complaint", "service ke baad fridge phir band ho gaya"},
               {"ur", "grocery", "complaint", "ٹھیک کروانے کے بعد موٹر دوبارہ خراب ہو گیا"},
               {"hi", "restaurant", "complaint", "सर्विस के बाद गीज़र फिर से बंद हो गया"},
               {"en", "grocery", "complaint", "the fridge you fixed stopped working again"},
               {"ro", "grocery", "hours", "dukan kitne baje band hoti hai"},
               {"en", "restaurant", "delivery", "u don't deliver to Bahria right?"},
               {"en", "grocery", "cancel", "please don't deliver, cancel it"},
               {"en", "restaurant", "address", "can you send me the location"}});
}

// The delivery's time in another Urdu spelling ("ڈلیوری ٹائم؟") or in
// Maghrebi Arabizi ("shal wa9t el tawsil?"), a worker asked to come to the
// customer's location, and the hours asked as "hours kya hain".
TEST_F(TopicQuestionsTest, OtherSpellingsAndAVisitToMyLocation) {
  expect_hits({{"ur", "restaurant", "delivery_time", "ڈلیوری ٹائم؟"},
               {"ar", "grocery", "delivery_time", "shal wa9t el tawsil?"},
               {"ar", "restaurant", "delivery_time", "el tawseel kam da2i2a?"},
               {"ar", "grocery", "delivery_charges", "rsoom el tawseel kam?"},
               {"ar", "restaurant", "delivery", "momken tewasalo le el maktab?"},
               {"en", "grocery", "delivery", "can the plumber come to my location today"},
               {"ro", "restaurant", "delivery", "electrician meri location pe aa sakta hai?"},
               {"ro", "grocery", "hours", "friday ko aap ke hours kya hain"},
               {"ro", "restaurant", "address", "apni location bhej do"}});
}

TEST_F(TopicQuestionsTest, ExtraMoneyAskedOfAVisitOrAHome) {
  expect_hits(
      {{"ro", "barber", "delivery_charges", "mehndi wali ghar aaye to extra paise lete ho?"},
       {"ro", "grocery", "delivery_charges", "rashan ghar bhejne ke extra paise hain?"},
       {"ur", "grocery", "delivery_charges", "دوائی گھر بھیجنے کے اضافی پیسے ہیں؟"},
       {"hi", "barber", "delivery_charges", "घर पर मेहंदी लगाने के ज़्यादा पैसे लगेंगे?"},
       {"hi", "restaurant", "delivery_charges", "घर आकर बाल काटने के एक्स्ट्रा पैसे हैं क्या?"},
       {"ar", "grocery", "delivery_charges", "المندوب ياخذ فلوس زيادة لو الطلب كبير؟"},
       {"ar", "barber", "delivery_charges", "فيه رسوم زيادة للخدمة المنزلية بالليل؟"},
       // Money taken beyond the price is still the complaint.
       {"ro", "restaurant", "complaint", "rider ne ghar pe extra paise le liye"},
       {"ro", "grocery", "complaint", "extra paise mange delivery wale ne, ye kya tareeqa hai?"},
       {"ur", "restaurant", "complaint", "رائیڈر نے گھر پر اضافی پیسے لے لیے"},
       {"hi", "grocery", "complaint", "डिलीवरी वाले ने घर पर ज़्यादा पैसे ले लिए"},
       {"ar", "restaurant", "complaint", "المندوب اخذ فلوس زيادة على الباب"}});
}

TEST_F(TopicQuestionsTest, ArabicComplaintsToldAndUrduDeliveryVerbs) {
  expect_hits({{"ar", "restaurant", "complaint", "الجودة نزلت كثير عن أول"},
               {"ar", "grocery", "complaint", "الكيك ريحته غريبة"},
               {"ar", "restaurant", "complaint", "الموظف سكر الخط بوجهي لما سألته"},
               {"ar", "grocery", "complaint", "الحنفية لسه بتنقط بعد ما صلحتوها"},
               {"ar", "restaurant", "complaint", "المندوب رفض يطلع لفوق وخلاني أنزل"},
               {"ar", "grocery", "delivery_time", "شحال غادي ياخد باش يوصل؟"},
               {"ar", "restaurant", "delivery_time", "الساعة كم يوصل المندوب؟"},
               {"ur", "restaurant", "delivery", "گلشن اقبال میں ڈیلیور کرتے ہیں؟"},
               {"ur", "grocery", "delivery", "ماڈل ٹاؤن تک آئیں گے؟"},
               {"ur", "restaurant", "delivery", "کیا آپ یونیورسٹی ہاسٹل تک کھانا پہنچاتے ہیں؟"},
               {"ur", "grocery", "delivery", "میرے دفتر میں ڈیلیور کر دیں گے؟"},
               // The same verbs after a span ask the time.
               {"ur", "restaurant", "delivery_time", "کتنے دنوں میں ڈیلیور کرتے ہیں؟"},
               {"ur", "grocery", "delivery_time", "عام طور پر کتنے دن میں پہنچاتے ہیں؟"},
               // A price list asked for a crowd stays the menu's.
               {"ar", "restaurant", "menu", "ارسل المنيو مع الأسعار، عندنا عزيمة ١٢ شخص"}});
}

TEST_F(TopicQuestionsTest, ArabicDutyNightsNearRidersAndArabizi) {
  expect_hits({{"ar", "restaurant", "hours", "الصيدلية مناوبة اليوم الجمعة؟"},
               {"ar", "grocery", "delivery_time", "المندوب قريب ولا لسه؟"},
               {"ar", "restaurant", "delivery_time", "emta bywsal el akl?"},
               {"ar", "grocery", "address", "محلكم بأي سوق بالضبط؟"},
               {"ar", "restaurant", "cancel", "momken tlghy el order bta3i?"},
               {"ar", "grocery", "delivery_charges", "زيارة الكهربائي للبيت بكم؟"}});
}

// Arabic joins "and" or "so" to the next word: a keyword of several words
// meets it so; a keyword of one word met so is mostly another word, "by phone"
// here, and stays unmet.
TEST_F(TopicQuestionsTest, ArabicWordsJoinedBeforeAKeyword) {
  expect_hits({{"ar", "restaurant", "delivery_time", "وكم يوم التوصيل لجدة؟"},
               {"ar", "grocery", "cash", "وفيه دفع عند الاستلام ولا لازم تحويل؟"},
               {"ar", "restaurant", "how_order", "ممكن أحجز بالتلفون بدل الرسايل؟"}});
}

// How the customer found the shop, a map or a number passed on, is the story
// around the ask. A map told as showing the wrong place, or a second number
// asked beside the one given, still asks for them.
TEST_F(TopicQuestionsTest, HowTheShopWasFoundIsNoAsk) {
  expect_hits(
      {{"en", "restaurant", "hours", "My sister gave me your number, are you open this Sunday?"},
       {"en", "grocery", "delivery", "Spotted you on Google Maps, do you deliver to Model Town?"},
       {"ro", "restaurant", "hours",
        "Bhabhi ne aap ka number diya, Sunday ko salon khula hota hai?"},
       {"ur", "grocery", "hours", "بھائی نے آپ کا نمبر دیا، جمعہ کو دکان کھلی ہوتی ہے؟"},
       {"hi", "restaurant", "hours", "पड़ोसी ने आपका नंबर दिया, आज शाम को दुकान खुली है?"},
       {"ar", "restaurant", "hours", "خالتي عطتني رقمكم، تفتحون يوم الجمعة؟"},
       {"ar", "grocery", "delivery", "شفتكم على خرائط جوجل، توصلون للعليا؟"},
       {"en", "restaurant", "address",
        "Google maps is showing you in the wrong street, send your exact location"},
       {"en", "grocery", "contact",
        "My friend gave me this number but it is switched off, do you have another number?"},
       {"en", "restaurant", "contact", "Please give me your number"},
       {"ar", "grocery", "contact", "صاحبي عطاني رقم بس مقفل، عندكم رقم ثاني؟"}});
}

// A call asked of the shop's people, back to the customer, asks to talk with
// them; a number asked for, or a call the customer is to make, still asks for
// the number.
TEST_F(TopicQuestionsTest, ACallAskedBackTalksWithThePeople) {
  expect_hits(
      {{"en", "restaurant", "person", "Can the owner call me on this number after 7?"},
       {"en", "restaurant", "person", "Could a staff member give me a call about the bulk order?"},
       {"hi", "grocery", "person", "दुकान से कोई शाम को मुझे कॉल कर दे"},
       {"ro", "grocery", "person", "koi banda mujhe wapas call kar de, typing mushkil hai"},
       {"en", "restaurant", "contact", "Can I call the owner directly? Whats the number"},
       {"en", "grocery", "contact", "Nobody calls back, just give me the phone number"},
       {"ro", "restaurant", "contact", "koi doosra phone number hai aap ka?"},
       {"ar", "grocery", "contact", "ارسل رقمك عشان أتصل بيك"}});
}

// How to order asked as what to send or whether to book first.
TEST_F(TopicQuestionsTest, HowToOrderAskedAsWhatToSendOrBookingFirst) {
  expect_hits(
      {{"ur", "restaurant", "how_order", "سلائی کے لیے پہلے وقت لینا پڑتا ہے یا سیدھا آ جاؤں؟"},
       {"hi", "grocery", "how_order", "दवाई मंगवानी है, पर्ची की फोटो के साथ क्या भेजूं?"}});
}

// A call-off asked leads the complaint told as its reason: an order placed
// twice, a rider late, a sick son.
TEST_F(TopicQuestionsTest, ACallOffAskedGoesBeforeItsReason) {
  expect_hits({{"ar", "grocery", "cancel", "الطلب نزل مرتين من التطبيق، الغوا الثاني لو سمحت"},
               {"ar", "restaurant", "cancel", "صار لنا ساعة ننتظر وتأخرتوا، ألغيه"},
               {"en", "restaurant", "cancel",
                "the app charged me twice for one pizza, cancel the extra order"},
               {"ro", "grocery", "cancel", "galti se order do dafa chala gaya, ek cancel kar dein"},
               {"ur", "restaurant", "cancel", "بیٹے کی طبیعت خراب ہے، آج کا آرڈر منسوخ کر دیں"},
               {"hi", "grocery", "cancel", "गलती से ऑर्डर दो बार हो गया, एक कैंसल कर दीजिए"},
               {"en", "grocery", "cancel", "rider is 90 minutes late already, just cancel it"},
               {"en", "restaurant", "cancel", "can you cancel it, ordered twice by mistake"}});
}

// An order asked to be placed or taken here asks how to order, not the menu
// of buying that holds it; one taken back, or given on a condition of time,
// is no such ask.
TEST_F(TopicQuestionsTest, AnOrderAskedToBeTakenHereAsksHowToOrder) {
  expect_hits(
      {{"ro", "grocery", "how_order", "voice message pe order de sakti hoon?"},
       {"hi", "restaurant", "how_order", "क्या मैं मैसेज में ही ऑर्डर दे दूँ"},
       {"ar", "grocery", "how_order", "تاخذون الطلب بالرسايل الصوتية؟"},
       {"ur", "restaurant", "how_order", "وائس نوٹ پر آرڈر لے لو گے؟"},
       {"ro", "restaurant", "cancel", "order wapas le lo, ab zaroorat nahi rahi"},
       {"ro", "grocery", "delivery_time", "abhi order dun to iftar se pehle pohanch jayega?"}});
}

// Goods told come or got back spoiled are the complaint, told with nothing
// asked; a worry of it beside a question leaves the question.
TEST_F(TopicQuestionsTest, GoodsComeSpoiledAreAComplaint) {
  expect_hits(
      {{"ar", "grocery", "complaint", "وصلت الطماطم مهروسة كلها"},
       {"ar", "restaurant", "complaint", "الكيكة جت متكسرة من الجنب"},
       {"en", "grocery", "complaint", "the roses we got this morning were all wilted"},
       {"ro", "restaurant", "complaint", "kulfi pighli hui aayi thi poori"},
       {"hi", "grocery", "complaint", "अंडे की ट्रे आई तो चार अंडे टूटे थे"},
       {"ur", "grocery", "complaint", "دودھ کا ڈبہ پچکا ہوا آیا اور لیک ہو رہا تھا"},
       {"ro", "restaurant", "delivery_time", "cake pichka na aaye, kitni der mein pohanchega?"}});
  // A smell told is no spoiling: it may be praise.
  expect_never_wrong(
      {{"ar", "restaurant", "menu", "العطر وصل ريحته حلوة، عندكم نفس النوع بحجم أكبر"}});
}

// The way to order asked, a chat, an app or a call, opens how to order; the
// shop's number or a time asked beside it keeps its own answer.
TEST_F(TopicQuestionsTest, TheWayToOrderAskedOpensHowToOrder) {
  expect_hits({{"ar", "restaurant", "how_order", "نطلب من التطبيق ولا بالواتس؟"},
               {"ar", "grocery", "how_order", "اقدر اطلب برسالة صوتية؟"},
               {"ar", "pharmacy", "how_order", "a7jiz online wala bel telephone?"},
               {"ro", "grocery", "how_order", "order website se karun ya whatsapp pe?"},
               {"hi", "restaurant", "how_order", "ऑर्डर ऐप से होगा या कॉल पर?"},
               {"ur", "restaurant", "how_order", "آرڈر ایپ سے ہوگا یا فون پر؟"},
               {"en", "grocery", "contact", "which number do i call for orders?"},
               {"ro", "restaurant", "delivery_time", "app se order kiya hai, kitni der lagegi?"}});
}

// A refund told missing is the complaint, even of an order called off; a
// call-off asked with no refund wanted stays a call-off.
TEST_F(TopicQuestionsTest, ARefundToldMissingIsAComplaint) {
  expect_hits(
      {{"ro", "restaurant", "complaint", "booking cancel hui thi magar refund ab tak nahi mila"},
       {"ur", "grocery", "complaint", "کینسل آرڈر کے پیسے ابھی تک واپس نہیں آئے"},
       {"hi", "restaurant", "complaint", "ऑर्डर कैंसल कर दिया था, रिफंड अब तक नहीं आया"},
       {"ar", "restaurant", "complaint", "كنسلت الحجز ولسا ما رجعولي الفلوس"},
       {"en", "grocery", "complaint", "you cancelled my order but the refund never came"},
       {"ro", "grocery", "cancel", "refund nahi chahiye, bas order cancel kar dein"}});
}

// Where asked of a branch opens the address; a branch's number asked keeps
// its own answer.
TEST_F(TopicQuestionsTest, WhereABranchIsAskedOpensTheAddress) {
  expect_hits({{"ar", "restaurant", "address", "فرعكم اللي بالخبر وينه بالضبط؟"},
               {"ar", "pharmacy", "address", "فين الفرع الجديد اللي في المعادي؟"},
               {"ro", "bakery", "address", "Johar Town wali branch kidhar hai?"},
               {"en", "grocery", "address", "where's the Clifton branch exactly?"}});
  expect_hits({{"ar", "restaurant", "contact", "وين ألقى رقم فرع جدة؟"}});
}

// An overcharge told in Arabic forms of taking and of more than agreed is
// the complaint; a quantity or more of a thing asked is no overcharge.
TEST_F(TopicQuestionsTest, AnArabicOverchargeIsAComplaint) {
  expect_hits({{"ar", "plumber", "complaint", "الفني أخذ مني ضعف المبلغ اللي قاله"},
               {"ar", "restaurant", "complaint", "الفاتورة طلعت أغلى من الأسعار المكتوبة بالمنيو"},
               {"ar", "barber", "complaint", "الحساب ٢٠٠ وخذوا مني ٢٥٠"},
               {"ar", "grocery", "menu", "بكم كيلو الطماطم؟ ابي اخذ ٣ كيلو"}});
  // "اخذ" without its hamza is also "I take": taking more asks, it tells no
  // overcharge.
  expect_never_wrong({{"ar", "restaurant", "menu", "ممكن اخذ زيادة صوص مع الطلب؟"}});
}

// Cash named with the delivery a few words on asks to pay when the goods
// come, as "cash on delivery" does.
TEST_F(TopicQuestionsTest, CashWithTheDeliveryFurtherOnAsksCash) {
  expect_hits({{"ar", "grocery", "cash", "أقدر أعطي المندوب كاش للطلبية عند التوصيل؟"},
               {"ur", "restaurant", "cash", "کیش میں دے دوں جب ڈیلیوری والا آئے؟"},
               {"en", "pharmacy", "cash", "can i hand over cash to the guy at delivery?"},
               {"ar", "pharmacy", "cash", "الدفع كاش للجوال الجديد عند التوصيل ممكن؟"}});
}

// A number told as given or found is how the customer came: the ask is
// what follows it, not the number.
TEST_F(TopicQuestionsTest, ANumberToldAsGivenIsNoAskForIt) {
  expect_hits(
      {{"ar", "grocery", "delivery", "جارتي عطتني رقمكم، توصلون للملقا؟"},
       {"ar", "restaurant", "how_order", "لقيت رقمكم على علبة البيتزا، أطلب هنا على طول؟"},
       {"ro", "grocery", "delivery", "bhabhi ne aapka number diya, Bahria mein delivery hai?"},
       // A number asked again beside the one given is still asked.
       {"ro", "restaurant", "contact", "ye number chachu ne diya, landline number bhi milega?"}});
}

// Manners told lacking are a complaint about the staff.
TEST_F(TopicQuestionsTest, MannersToldLackingAreAComplaint) {
  expect_hits({{"ar", "barber", "complaint", "الحلاق كان قليل أدب معي أمس"},
               {"ar", "pharmacy", "complaint", "البنت اللي على الكاونتر قليلة ذوق مرة"},
               {"ro", "grocery", "complaint", "counter wale larke mein zara tameez nahi thi"}});
  // No taste of one's own to choose by is no complaint.
  expect_never_wrong({{"ar", "boutique", "menu", "ما عندي ذوق بالألوان، شو عندكم عبايات؟"}});
}

// A fault told back after a repair is a complaint; a repairer asked for
// again, or a repair's price, is not.
TEST_F(TopicQuestionsTest, AFaultBackAfterARepairIsAComplaint) {
  expect_hits({{"ar", "plumber", "complaint", "السباك صلح المغسلة الأحد واليوم رجعت تسرب"},
               {"ar", "mobile_repair", "complaint", "الجوال اللي صلحتوه لسا الشاشة تطفي لحالها"},
               {"en", "plumber", "complaint",
                "your plumber fixed the geyser on Friday and it is dripping again"},
               {"ro", "mobile_repair", "complaint",
                "laptop ka charging port theek karwaya tha, do din baad phir se dheela"},
               {"hi", "plumber", "complaint", "मिस्त्री ने मोटर ठीक की थी, आज फिर से आवाज़ कर रही है"}});
  expect_never_wrong(
      {{"ro", "plumber", "delivery", "plumber ko dobara bhej dein kal subah"},
       {"ro", "mobile_repair", "menu", "screen repair ka rate phir se batao"},
       {"ro", "restaurant", "hours", "theek hai, phir kal aata hoon, kitne baje kholte ho?"}});
}

// A first order told is the story beside another ask; alone, or with the
// way asked, it still asks how to order. The first "time" is no hour.
TEST_F(TopicQuestionsTest, AFirstOrderToldIsTheStoryBesideTheAsk) {
  expect_hits(
      {{"en", "grocery", "delivery",
        "first time ordering from you guys, do you deliver to Bahria Town?"},
       {"ro", "restaurant", "delivery_charges",
        "pehli dafa order kar raha hun, Gulshan tak delivery charges kitne?"},
       {"en", "pharmacy", "delivery", "first time here, do you deliver in Model Town?"},
       {"en", "restaurant", "how_order", "first time ordering, can I place it on WhatsApp?"},
       {"ro", "bakery", "how_order", "pehli dafa order kar rahi hun, cake order kaise karun?"}});
}

// In Arabic the opening hours met by a word of opening are not held back by
// a rule merely like another word of the message.
TEST_F(TopicQuestionsTest, ArabicOpeningHoursAreNotHeldBackByALikeness) {
  expect_hits({{"ar", "restaurant", "hours", "بتفتحون وقت الفطور الصبح؟"},
               {"ar", "grocery", "hours", "البقالة تفتح الساعة ٦ الفجر؟"},
               {"ar", "pharmacy", "hours", "هل الصيدلية مفتوحة يوم العيد بعد الظهر؟"},
               {"ar", "restaurant", "hours", "تفتحون وقت السحور في رمضان؟"}});
  // A car told not working tells a fault, and the customer's own duty is
  // no hours of the shop.
  expect_never_wrong({{"ar", "mechanic", "delivery", "الميكانيكي يقدر يجي البيت؟ السيارة ما تشتغل"},
                      {"ar", "grocery", "person", "الموظف يقدر يكلمني بعد الدوام؟ مشغول الحين"}});
}

// So is any entry met by its keyword in Arabic letters; a site, which may be
// the shop's web site, or a hurry alone is still asked.
TEST_F(TopicQuestionsTest, ArabicKeywordsAreNotHeldBackByALikeness) {
  expect_hits({{"ar", "restaurant", "delivery", "توصلون لجدة؟ عندنا عزيمة"},
               {"ar", "grocery", "delivery", "عندي بيبي صغير، توصلون حليب للبيت؟"},
               {"ar", "restaurant", "contact", "ضيعت رقمكم، ابعتوه مرة ثانية"}});
  expect_never_wrong({{"ar", "restaurant", "how_order", "في موقع إلكتروني أطلب منه؟"},
                      {"ar", "bakery", "how_order", "بسرعة، الطريقة؟"}});
}

// Goods told to have been in a bad state are a complaint, as each language
// puts its "was"; a state asked, denied, beside an ask or of the shop's
// number is not.
TEST_F(TopicQuestionsTest, GoodsToldInABadStateAreAComplaint) {
  expect_hits({{"en", "bakery", "complaint", "the cream on the cake was sour by evening"},
               {"en", "dairy", "complaint", "the milk packet you sent this morning is sour"},
               {"ro", "grocery", "complaint", "ande aadhe toote hue the"},
               {"ro", "bakery", "complaint",
                "bread ke packet pe phaphoond thi, aur expiry bhi guzri hui thi"},
               {"ur", "grocery", "complaint", "کل والا دہی بالکل کھٹا تھا"},
               {"hi", "grocery", "complaint", "ande aadhe toote hue the, poora tray kharab"},
               {"ar", "restaurant", "complaint", "el akl kanet barda khales"},
               {"ar", "restaurant", "complaint", "الشاورما كانت باردة والخبز بايت"}});
  expect_never_wrong(
      {{"ro", "grocery", "menu", "kacha aam hai aap ke paas?"},
       {"en", "fruits_veg", "menu",
        "Send the rate list please, my mother's phone screen is broken."},
       {"en", "restaurant", "contact",
        "the number on your flyer is torn off, please send it once more"},
       {"ro", "restaurant", "hours", "pichli dafa khana thanda nahi tha, aaj kab tak khule ho?"}});
}

// "kaha" after "ne" is said, not where: the ask passed on is what is asked;
// "kaha hai" alone still asks where the shop is.
TEST_F(TopicQuestionsTest, WhatSomeoneSaidIsNoAskForTheAddress) {
  expect_hits({{"ro", "restaurant", "menu", "abbu ne kaha hai rate list mangwa lo pehle"},
               {"hi", "bakery", "menu", "mummy ne kaha hai pehle price list dekh lo"},
               {"ur", "grocery", "menu", "papa ne kaha hai menu card mangwa lo"},
               {"ro", "grocery", "address", "dukaan kaha hai aap ki?"}});
  expect_never_wrong({{"ro", "restaurant", "menu", "papa ne kaha hai menu card mangwa lo"},
                      {"ro", "barber", "menu", "boss ne kaha hai aap ki services ki list le lo"}});
}

// Paying asked at the handover, or as the goods come, is cash on delivery; a
// wallet named, a sum or a charge paid then, or the payment's own coming, is
// not.
TEST_F(TopicQuestionsTest, PayingAtTheHandoverIsCashOnDelivery) {
  expect_hits(
      {{"ar", "restaurant", "cash", "ممكن يكون الدفع عند التوصيل للبيت؟"},
       {"ar", "grocery", "cash", "ادفع عند التوصيل ولا لازم قبل؟"},
       {"ro", "restaurant", "cash", "paise delivery ke time pe dun?"},
       {"ur", "pharmacy", "cash", "ادائیگی ڈیلیوری کے وقت کر دوں؟"},
       {"hi", "grocery", "cash", "पेमेंट डिलीवरी के टाइम पर कर सकते हैं?"},
       {"ro", "shoes", "cash", "online payment pe bharosa nahi, sandal pohnche to paise de dun?"},
       {"en", "pharmacy", "cash", "can i pay when the medicines arrive?"},
       {"ar", "grocery", "cash", "لما توصل الأغراض أعطي المندوب الفلوس؟"},
       {"hi", "bakery", "cash", "केक आ जाए तो पैसे दे दूँगी, ठीक है?"},
       {"ur", "shoes", "cash", "پارسل پہنچے تو پیسے دے دوں؟"},
       {"ro", "grocery", "cash", "paisa delivery pe dunga, theek hai?"}});
  expect_never_wrong(
      {{"ar", "restaurant", "wallet", "أقدر أدفع بأبل باي وقت الاستلام؟"},
       {"ur", "grocery", "wallet", "میری تنخواہ سادا پے میں آتی ہے، اس سے پیسے بھیج دوں؟"},
       {"ar", "restaurant", "wallet", "لما يوصل الطلب أدفع بأبل باي؟"},
       {"hi", "grocery", "wallet", "भाई GPay करेगा, उसका पेमेंट आ जाए तो चलेगा?"},
       {"ro", "bakery", "delivery_charges", "cake delivery ke waqt kitne paise extra dene honge?"},
       {"en", "restaurant", "delivery_charges", "do i need to pay for delivery at the door"}});
}

// A charge or a price asked of a kind of delivery is the delivery's charge;
// its time asked is still the time.
TEST_F(TopicQuestionsTest, AChargeAskedOfAKindOfDeliveryIsItsCharge) {
  expect_hits(
      {{"en", "bakery", "delivery_charges", "how much for same day delivery of a birthday cake"},
       {"ro", "grocery", "delivery_charges", "same day delivery ka charge kya hai?"},
       {"ro", "restaurant", "delivery_charges", "express delivery karwani hai, kitne ki padegi?"},
       {"en", "restaurant", "delivery_time", "how much time does express delivery take"}});
}

// The hour asked beside a verb of the goods or the worker coming ("kitne baje
// ayega", "what time will it reach", "الساعة كم يوصل") is when they come; the
// customer's own coming, or the shop's opening, still asks the hours.
TEST_F(TopicQuestionsTest, TheHourAskedOfAComingIsTheDeliveryTime) {
  expect_hits(
      {{"ro", "plumber", "delivery_time", "plumber bhai kitne baje ayega? main office mein hun"},
       {"ro", "restaurant", "delivery_time", "biryani order ki hai, kis waqt tak aaye gi?"},
       {"ur", "bakery", "delivery_time", "کیک کا آرڈر دیا ہے، کتنے بجے پہنچے گا؟"},
       {"hi", "grocery", "delivery_time", "सामान किस समय तक पहुँचेगा? घर पर कोई नहीं होगा बाद में"},
       {"en", "restaurant", "delivery_time", "what time will the food reach if i order now"},
       {"ar", "bakery", "delivery_time", "طلبت تورتة، الساعة كم توصل؟"},
       {"ar", "restaurant", "delivery_time", "كم الساعة بيوصل الطلب لو طلبت هلأ"},
       {"ro", "restaurant", "delivery_time",
        "party 7 baje hai, delivery wala kitne baje tak pohanche ga?"},
       {"ur", "laundry", "hours", "کل شام کتنے بجے تک کپڑے دے سکتی ہوں؟"},
       {"ro", "restaurant", "hours", "kitne baje aaun ke aap khule hon"},
       {"ar", "restaurant", "hours", "الساعة كم تفتحون يوم الجمعة"}});
}

// Cash on delivery asked of a place ("outside the city", another town) is the
// cash asked there, not whether the shop delivers there.
TEST_F(TopicQuestionsTest, CashOnDeliveryAskedOfAPlaceIsTheCash) {
  expect_hits({{"hi", "grocery", "cash", "शहर के बाहर वाले ऑर्डर में कैश ऑन डिलीवरी मिलती है?"},
               {"hi", "boutique", "cash", "मैं इंदौर से हूँ, शहर के बाहर भी सीओडी मिलेगा?"},
               {"ur", "pharmacy", "cash", "شہر سے باہر دوائی منگوائیں تو کیش آن ڈلیوری ہو گی؟"},
               {"ro", "boutique", "cash", "shehar se bahar wale order pe COD milta hai?"}});
  expect_never_wrong(
      {{"hi", "grocery", "delivery", "शहर के बाहर डिलीवरी करते हो? कैश ऑन डिलीवरी तो है ना"}});
}

// A sum told and the bill another, or more asked at the door, is an
// overcharge; a call cut by the shop is a complaint of the staff. A call that
// only dropped, or a price told without a bill, is not.
TEST_F(TopicQuestionsTest, AQuoteBilledHigherOrACallCutIsAComplaint) {
  expect_hits({{"ro", "mechanic", "complaint",
                "workshop walon ne 3000 bataya tha, bill 4500 ka thama diya"},
               {"hi", "grocery", "complaint", "ऐप पर 640 लिखा था पर बिल 720 का आया"},
               {"en", "ac_service", "complaint",
                "your guy quoted 2000 on the phone, the bill came to 3500"},
               {"hi", "restaurant", "complaint", "डिलीवरी बॉय ने 30 रुपये एक्स्ट्रा माँगे"},
               {"ro", "restaurant", "complaint",
                "order ka poochne ke liye call ki, aap ke banday ne phone kaat diya"},
               {"ur", "clinic", "complaint", "ریسیپشن پر فون کیا تو انہوں نے کال کاٹ دی"},
               {"hi", "laundry", "complaint", "कपड़ों का पूछने को फ़ोन किया, उधर से फ़ोन काट दिया"},
               {"ar", "restaurant", "complaint", "اتصلت أسأل عن طلبي والموظف سكّر الخط"}});
  expect_never_wrong(
      {{"ro", "restaurant", "contact", "call beech mein cut ho gayi, number dobara bhejein"},
       {"en", "restaurant", "menu", "your menu said 450 for the burger, what is it now?"}});
}

// A span asked beside the delivery ("kitna time lagta", "2 din mein", "kitni
// jaldi") is its time; the first time told of the customer's own order is not.
TEST_F(TopicQuestionsTest, ASpanAskedBesideTheDeliveryIsItsTime) {
  expect_hits(
      {{"ro", "grocery", "delivery_time", "Multan delivery kitnay time mein ho jati hai"},
       {"ro", "boutique", "delivery_time", "Quetta delivery 4 din mein aa jati hai ya zyada?"},
       {"ro", "restaurant", "delivery_time", "raat ko delivery mein ziada time lagta hai kya"},
       {"ro", "pharmacy", "delivery_time", "kitni jaldi deliver ho sakti hai dawai"},
       {"ro", "restaurant", "delivery_time", "45 minute mein delivery ho jaye gi?"}});
  expect_never_wrong({{"ro", "restaurant", "delivery",
                       "first time order kar rahi hun, Bahria mein delivery hai?"}});
}

// A digit far from the word "number" names a branch, a road or a sector, no
// menu choice: the number asked is the contact.
TEST_F(TopicQuestionsTest, ADigitAwayFromTheCueIsNoMenuChoice) {
  expect_hits({{"en", "restaurant", "contact", "contact number of your sector 3 branch please"},
               {"en", "grocery", "contact", "phone number for the Block 2 outlet?"},
               {"en", "restaurant", "hours", "are you guys open 24/7 or no"}});
}

// "ki jagah" told of what came is a complaint, not a change asked of an order;
// asked of the order it is still the change.
TEST_F(TopicQuestionsTest, WhatCameInsteadIsAComplaintNotAChange) {
  expect_hits({{"ro", "beauty_parlor", "complaint",
                "beautician 4 baje ki jagah 6 baje aayi, mehndi late ho gayi"},
               {"ur", "restaurant", "complaint", "کڑاہی کی جگہ قورمہ بھیج دیا آپ نے"},
               {"hi", "beauty_parlor", "complaint", "ब्यूटीशियन 4 बजे की जगह 6 बजे आई"},
               {"ro", "restaurant", "cancel", "karahi ki jagah korma kar dein mere order mein"}});
}

// An Arabic word of cost beside the delivery asks its charge, whatever kind of
// delivery a keyword of its time names; "كم ساعة" still asks the time.
TEST_F(TopicQuestionsTest, AnArabicWordOfCostIsTheDeliveryCharge) {
  expect_hits({{"ar", "bakery", "delivery_charges", "تكلفة التوصيل بنفس اليوم كم للتورتة؟"},
               {"ar", "grocery", "delivery_charges", "رسوم التوصيل السريع بنفس اليوم قديش؟"},
               {"ar", "grocery", "delivery_time", "التوصيل بنفس اليوم كم ساعة ياخذ؟"}});
}

// A deadline told around the goods' or the worker's coming asks when they come:
// with can ("aa sakta hai"), as a habit ("pahunch jata hai"), before an event
// ("iftari se pehle"), "uske pehle", soonest sent, or beside a closing of
// something else ("gate band hota hai"). The shop's own closing, and the
// customer's own coming, still ask the hours.
TEST_F(TopicQuestionsTest, ADeadlineToldAroundTheComingIsTheDeliveryTime) {
  expect_hits(
      {{"ro", "plumber", "delivery_time",
        "plumber sahab kitne baje tak aa sakta hai? 2 baje nikalna hai"},
       {"ro", "restaurant", "delivery_time",
        "iftari se pehle samosay pohanch jayein ge? abhi order kiya hai"},
       {"ro", "beauty_parlor", "delivery_time",
        "makeup wali kitne baje tak ghar aa jayengi, barat 8 baje aani hai"},
       {"ro", "restaurant", "delivery_time", "2 zinger abhi bhejo to kab tak DHA phase 5 aayenge"},
       {"ro", "restaurant", "delivery_time",
        "society ka gate 11 baje band hota hai, pizza usse pehle aa jayega?"},
       {"hi", "grocery", "delivery_time", "रोज़ सुबह दूध कितने बजे तक पहुँच जाता है?"},
       {"hi", "bakery", "delivery_time", "पार्टी 6 बजे है, क्या 5 बजे तक केक पहुँच सकता है?"},
       {"hi", "restaurant", "delivery_time", "ट्रेन 9 बजे की है, उसके पहले खाना आएगा?"},
       {"hi", "boutique", "delivery_time", "जल्दी से जल्दी कब तक भेज सकते हो लहंगा"},
       {"hi", "pharmacy", "delivery_time", "दवाई कितने बजे पहुँचेगी? घर पर बुज़ुर्ग अकेले हैं"},
       {"ro", "restaurant", "hours", "restaurant raat ko kitne baje band hota hai"},
       {"hi", "grocery", "hours", "कल दुकान कितने बजे बंद हो जाएगी"},
       {"ro", "clinic", "hours", "doctor sahab ke paas kitne baje tak aa sakta hoon"},
       {"ro", "grocery", "delivery_time",
        "doodh wala kinne vaje tak aa jauga? bache school ja rahe ne"},
       {"ro", "grocery", "hours", "dukaan kinne vaje khuldi ae"}});
}

// The Arabic delivery asked to take long or to need time, how long it takes in
// Arabizi, or how many days beside a place, asks its time; what the courier
// takes for the trip is still its charge.
TEST_F(TopicQuestionsTest, TimeTakenAskedOfTheDeliveryInArabicIsItsTime) {
  expect_hits({{"ar", "restaurant", "delivery_time", "يوم السبت يتأخر التوصيل عندكم ولا عادي؟"},
               {"ar", "grocery", "delivery_time", "شكد يحتاج وقت الطلب حتى يوصل البيت"},
               {"ar", "restaurant", "delivery_time", "addesh byekhod el delivery 3al Hamra?"},
               {"ar", "pharmacy", "delivery_time", "الدواء لخارج المدينة كم يوم يوصل؟"},
               {"ar", "restaurant", "delivery_time", "el delivery bitawwil 3al weekend?"}});
  expect_never_wrong(
      {{"ar", "restaurant", "delivery_charges", "كم ياخذ الكابتن على المشوار للبيت"}});
}

// The bank's own app named beside paying asks the bank's details, not the
// wallet's, whose keyword holds the app; a wallet named still asks the wallet.
TEST_F(TopicQuestionsTest, TheBanksOwnAppIsATransfer) {
  expect_hits({{"ur", "grocery", "bank", "اپنے بینک ایپ سے پیسے بھیجوں گا، اکاؤنٹ نمبر؟"},
               {"ro", "boutique", "bank", "meri bank app se payment ho jaye gi? account bhejo"},
               {"ur", "restaurant", "wallet", "جاز کیش ایپ سے پیسے بھیج دوں؟"}});
}

// Someone of the shop asked to call ("pharmacist call kar sakti hain?",
// "manager sahab is number par call kar lein") is a call back, the person;
// the customer's own call ("kis number pe call kar sakta hoon aap ko", "آپ
// کو فون کرے گی") still asks the number.
TEST_F(TopicQuestionsTest, SomeoneOfTheShopAskedToCallIsTheCallBack) {
  expect_hits({{"ro", "pharmacy", "person",
                "pharmacist sahiba call kar sakti hain? dawai ke bare mein poochna hai"},
               {"ro", "restaurant", "person", "Manager sahab is number par call kar lein please"},
               {"ro", "boutique", "person",
                "shaam 6 ke baad salesman call kar sakta hai? abhi meeting hai"},
               {"ro", "restaurant", "contact", "kis number pe call kar sakta hoon aap ko"},
               {"ur", "restaurant", "contact", "میری بیٹی آپ کو فون کرے گی، نمبر بتا دیں"},
               {"hi", "restaurant", "person", "मैनेजर को बोलो मुझे कॉल करें"},
               {"hi", "grocery", "person", "दुकान से किसी को कहो मुझे कॉल करे"},
               {"ur", "grocery", "person", "دکان کا کوئی بندہ مجھ سے رابطہ کرے"}});
}

// Goods bought or fixed and told not to work since are a complaint; a number
// of the shop that does not work still asks the number.
TEST_F(TopicQuestionsTest, GoodsGotAndNotWorkingAreAComplaint) {
  expect_hits(
      {{"ro", "electronics", "complaint",
        "pichle hafte aap se headphones liya, kaam hi nahi karta"},
       {"ro", "electronics", "complaint", "LCD badli thi, ek hafte mein kaam karna band kar diya"},
       {"en", "electronics", "complaint", "the kettle i bought from you on monday is not working"},
       {"ar", "electronics", "complaint", "السماعة اللي اشتريتها منكم ما تشتغل"},
       {"en", "electronics", "contact",
        "the number my cousin gave me is not working, any other number?"}});
}

// A day told as when it is wanted ("same day", "aaj hi") is the why beside a
// charge, a payment or the menu asked; asked alone it is the delivery's time.
TEST_F(TopicQuestionsTest, ADayToldBesideAChargeOrTheMenuIsTheWhy) {
  expect_hits({{"ur", "grocery", "delivery_charges", "آج ہی ڈیلیوری کروانی ہے، چارجز کتنے ہوں گے"},
               {"ro", "bakery", "delivery_charges", "same day pe charges kitne lagte hain"},
               {"hi", "sweets", "menu", "आज ही कुछ मंगवाना है, कैटलॉग भेजिए"},
               {"en", "cleaning", "cash", "can I pay the cleaners in cash on the same day"},
               {"ar", "restaurant", "menu", "ابي المنيو، لازم نطلب اليوم نفسه"},
               {"ur", "bakery", "delivery_time", "آج ہی کیک پہنچ جائے گا؟"},
               {"ro", "bakery", "delivery_time", "same day ho jayega cake?"}});
}

// Something the shop's people did, told and not asked ("rider ne parcel gate pe
// phenk diya", "the delivery guy threw the bag at my door"), is a complaint,
// whatever keyword its words meet; asked beside it, the question leads.
TEST_F(TopicQuestionsTest, ADeedOfTheShopsPeopleToldIsAComplaint) {
  expect_hits(
      {{"ro", "restaurant", "complaint", "rider ne mera parcel gate pe phenk diya"},
       {"en", "restaurant", "complaint",
        "the delivery guy threw the bag at my door and walked off"},
       {"hi", "plumber", "complaint", "मिस्त्री ने नल ठीक करने के बजाय पाइप तोड़ दिया"},
       {"ar", "grocery", "complaint", "المندوب أخذ الفلوس وما عطاني الفاتورة"},
       {"ur", "grocery", "complaint", "ڈیلیوری والے نے آدھا سامان گاڑی میں ہی چھوڑ دیا"},
       {"ro", "restaurant", "delivery_time",
        "rider ne kaha tha 5 baje aayega, abhi tak nahi aaya, kab aayega?"},
       {"en", "restaurant", "cancel", "the rider hasn't gone out yet, so stop my order please"},
       {"ro", "restaurant", "delivery", "Khud aana parega ya phir rider bhejo ge"}});
}

// A span told gone by, with nothing asked ("45 minute ho gaye", "three hours
// and still no sign"), is how late: a complaint. Asked how much longer, it is
// the delivery's time.
TEST_F(TopicQuestionsTest, ASpanToldGoneByIsHowLate) {
  expect_hits(
      {{"ro", "restaurant", "complaint", "45 minute ho gaye abhi tak khana nahi pohncha"},
       {"hi", "restaurant", "complaint", "डेढ़ घंटा हो गया, खाना अभी तक नहीं आया"},
       {"en", "bakery", "complaint", "three hours and still no sign of my parcel"},
       {"ro", "restaurant", "delivery_time", "aadha ghanta ho gaya, aur kitna time lagega"}});
}

// The wrong thing told sent ("ghalat cake bhej diya", "غلط رنگ کا سوٹ بھیج
// دیا") is a complaint, whatever span the story names beside it.
TEST_F(TopicQuestionsTest, TheWrongThingToldSentIsAComplaint) {
  expect_hits(
      {{"ro", "bakery", "complaint", "ghalat cake bhej diya aap ne, naam bhi alag likha hai"},
       {"hi", "shoes", "complaint", "गलत साइज़ का जूता भेज दिया"},
       {"ur", "boutique", "complaint", "غلط رنگ کا سوٹ بھیج دیا گیا"},
       {"ro", "bakery", "complaint", "wrong flavour bhej diya, aur party 20 min mein hai"}});
}

// What is taken for something ("كم تاخذون على التوصيل", "شحال كتاخدو على")
// asks its price, whatever span or deadline the message tells beside it;
// taken until it comes ("على ما يوصل") still asks the time.
TEST_F(TopicQuestionsTest, WhatIsTakenForAThingIsItsPrice) {
  expect_hits(
      {{"ar", "restaurant", "delivery_charges", "كم تاخذون على توصيل الطلب لحي النسيم قبل العشاء؟"},
       {"ar", "grocery", "delivery_charges", "السباك كم ياخذ على الزيارة للبيت؟"},
       {"ar", "plumber", "delivery_charges", "شحال كتاخدو على الخدمة بالمنزل؟"},
       {"ar", "restaurant", "delivery_time", "كم ياخذ على ما يوصل الطلب؟"}});
}

// A day told of an event in a clause of its own says why the delivery is
// asked, not when it should come.
TEST_F(TopicQuestionsTest, AnEventsDayIsWhyTheDeliveryIsAsked) {
  expect_never_wrong({{"ar", "restaurant", "delivery", "توصلون للفندق؟ عندي حفلة بكرة"}});
  expect_hits({{"ar", "grocery", "delivery", "توصلون للفندق؟ عندي حفلة بكرة"},
               {"ro", "grocery", "delivery", "hostel tak delivery karte ho? kal exam hai"}});
}

// How long yet, asked of an order told late, asks the delivery's time; a
// refund told late is still a complaint.
TEST_F(TopicQuestionsTest, HowLongYetOfALateOrderIsItsTime) {
  expect_hits(
      {{"ro", "restaurant", "delivery_time", "KHANA KAB AAYEGA, DO GHANTE HO GAYE"},
       {"ro", "restaurant", "delivery_time", "parcel abhi tak nahi aaya aur kitna time"},
       {"hi", "restaurant", "delivery_time", "खाना कब आएगा, दो घंटे हो गए"},
       {"en", "restaurant", "delivery_time", "it's been forty minutes since my order, ETA?"},
       {"ro", "restaurant", "complaint", "refund kab milega, 10 din ho gaye"},
       {"en", "grocery", "complaint", "two weeks since I returned it, when do I get my refund"}});
}

// Health told bad ("tabiyat kharab hai") is why the customer asks, not a
// complaint; food told bad still is one.
TEST_F(TopicQuestionsTest, HealthToldBadIsWhyTheQuestionIsAsked) {
  expect_hits({{"ro", "pharmacy", "delivery",
                "abbu ki tabiyat bohat kharab hai, dawaiyan ghar bhijwa sakte ho?"},
               {"hi", "clinic", "hours", "दादी की तबियत खराब है, क्लिनिक कितने बजे तक खुला है?"},
               {"ur", "clinic", "contact", "ابو کی طبیعت خراب ہے، کلینک کا نمبر دے دیں"},
               {"ro", "restaurant", "complaint", "biryani kharab thi, sab ki tabiyat bigar gayi"}});
}

// The menu or a price list asked beside a wish to order shows the menu,
// where an item only looks like a word of the message ("Raat" and "Roti");
// how ordering goes, asked beside the menu, is still how to order.
TEST_F(TopicQuestionsTest, TheMenuAskedWithAWishToOrderIsTheMenu) {
  expect_hits(
      {{"ro", "restaurant", "menu", "Raat ke khane ka order karna hai, menu bhej dein"},
       {"ro", "restaurant", "menu", "aaj kya kya bana hai? order karna hai"},
       {"en", "clinic", "how_order", "How does ordering work here, do I pick from the menu?"}});
}

// More taken told of a time before, asking nothing, is the complaint; asked
// beside a charge, it asks the charge now.
TEST_F(TopicQuestionsTest, AnOverchargeToldOfBeforeIsAComplaint) {
  expect_hits({{"ar", "barber", "complaint", "المرة اللي فاتت أخذوا مني ٣٠ ريال زيادة على الحلاقة"},
               {"ro", "restaurant", "delivery_charges",
                "pichli dafa rider ne 100 zyada liye the, sahi delivery charges batayein"}});
}

// Home reached told before what was found there ("ghar aa ke dekha") is
// where the story happened, no delivery asked; a visit home asked
// ("ghar aa kar check kare") still asks the delivery's entry.
TEST_F(TopicQuestionsTest, HomeReachedInAStoryAsksNoDelivery) {
  expect_never_wrong(
      {{"ro", "pharmacy", "complaint", "syrup ki date nikal chuki thi, ghar aa ke dekha"},
       {"ur", "grocery", "complaint", "بل میں دو سو زیادہ جوڑے گئے، گھر آ کر دیکھا"}});
  expect_hits({{"ro", "ac_service", "delivery_charges",
                "mistri ghar aa kar check kare to kitne paise lagenge?"}});
}

// With the complaint box open the readings find the same entries: a late
// order asked when still asks its time, a told complaint still opens the
// complaint entry, and a cue word still asks for the complaint.
TEST_F(TopicQuestionsTest, TheComplaintBoxOpenKeepsTheReadings) {
  use("ro", "restaurant");
  edit([](Json& d) { d["settings"]["complaints_enabled"] = true; });
  expect_hits({{"ro", "restaurant", "delivery_time", "KHANA KAB AAYEGA, DO GHANTE HO GAYE"},
               {"ro", "restaurant", "delivery", "kya aap ghar pe delivery kar sakte hain"},
               {"ro", "restaurant", "complaint", "aap ke rider ne khana gate pe phenk diya"},
               {"ro", "restaurant", "complaint", "shikayat darj karni hai"}});
}

// Till when the shop will send, asked as will, asks the delivery's time
// ("kab tak bhejoge", "भेज दोगे", "بھیجو گے"); asked as can, it asks till
// when orders are taken. Goods told to reach as a habit ("roz kitne baje
// tak pohanchti hai") ask the same.
TEST_F(TopicQuestionsTest, TillWhenTheShopWillSendIsTheDeliveryTime) {
  expect_hits({{"ro", "restaurant", "delivery_time", "mera parcel kab tak bhejo ge"},
               {"ro", "grocery", "delivery_time", "saman kab tak pohnchaoge bhai"},
               {"hi", "pharmacy", "delivery_time", "दवाइयाँ कब तक भेज दोगे?"},
               {"ur", "bakery", "delivery_time", "کیک کب تک بھیجو گے؟"},
               {"hi", "restaurant", "delivery_time", "टिफिन रोज़ कितने बजे तक पहुँचता है"},
               {"ro", "restaurant", "hours", "raat kab tak order bhej sakte hain"},
               {"ro", "restaurant", "hours", "kab tak khula rehta hai"}});
}

// So many days asked, or a choice of so many ("2 din ya 3", "how many
// days"), asks the delivery's time, not whether it delivers.
TEST_F(TopicQuestionsTest, HowManyDaysAskedIsTheDeliveryTime) {
  expect_hits({{"en", "boutique", "delivery_time", "is delivery 3 days or 5 days usually"},
               {"ro", "boutique", "delivery_time", "parcel ki delivery kitne din mein hoti hai"},
               {"hi", "electronics", "delivery_time", "डिलीवरी में कितने दिन लगते हैं, दो या तीन?"},
               {"en", "grocery", "delivery_time", "how many days for delivery"},
               {"ro", "boutique", "complaint", "delivery 4 din late aayi, bohat bura hua"}});
}

// A phone told of in a story that asks nothing ("phone pe bataya tha",
// "फोन पर रूखी थी") is no number asked: the complaint it tells leads, or
// the bot says it did not understand; asked for, the number still opens.
TEST_F(TopicQuestionsTest, APhoneToldOfInAStoryIsNoNumberAsked) {
  expect_hits(
      {{"ro", "ac_service", "complaint", "mistri ne phone pe 1500 ka kaha tha, dugna le liya"},
       {"hi", "clinic", "complaint", "रिसेप्शन वाली फोन पर बहुत रूखी थी"},
       {"ro", "restaurant", "contact", "aap ka phone number bhej dein"},
       {"hi", "clinic", "contact", "क्लिनिक का फोन?"}});
  expect_never_wrong(
      {{"ro", "restaurant", "complaint", "cashier phone pe laga raha, kisi ne order hi nahi liya"},
       {"hi", "mobile_repair", "complaint", "मोबाइल ठीक करवाया पर स्पीकर अब भी नहीं चलता"}});
}

// The shop's opening asked beside a day or a span told ("mehmaan ek ghante
// mein aa rahe hain, abhi khula hai?") asks the hours, not the delivery's
// time; with the goods coming named, the span asks that time.
TEST_F(TopicQuestionsTest, OpeningAskedBesideASpanIsTheHours) {
  expect_hits({{"ro", "bakery", "hours", "dost 2 ghante mein aa rahe hain, bakery abhi khuli hai?"},
               {"hi", "pharmacy", "hours", "दिवाली के अगले दिन दुकान कब खुलेगी?"},
               {"ro", "restaurant", "hours", "raat nu kinni der tak khulde ho"},
               {"ro", "restaurant", "delivery_time", "khana ek ghante mein pohanch jayega?"}});
}

// A number told wrong or dead with the right one asked ("الرقم ما يشتغل،
// عطوني الرقم الصحيح") asks for the number; the number's own entry holding
// its being wrong ("number nahi lag raha") still opens.
TEST_F(TopicQuestionsTest, TheRightNumberAskedAfterAWrongOneIsTheContact) {
  expect_hits(
      {{"ar", "pharmacy", "contact", "الرقم اللي على الكيس ما يشتغل، عطوني الرقم الصحيح"},
       {"ar", "bakery", "contact", "رقمكم اللي في الإعلان غلط، وش الرقم الصح؟"},
       {"ro", "bakery", "contact", "flyer wala number nahi lag raha, sahi number kya hai?"},
       {"ur", "clinic", "contact", "اخبار میں جو نمبر تھا وہ بند ہے، صحیح نمبر بتا دیں"},
       {"hi", "academy", "contact", "पैम्फलेट वाला नंबर बंद आ रहा है, सही नंबर क्या है?"},
       {"ro", "bakery", "contact", "insta pe jo number diya wo band hai, sahi number bhejo"},
       {"ar", "clinic", "contact", "عندكم رقم ارضي للعيادة؟"},
       {"en", "academy", "contact", "please share your office number"}});
}

// The number asked of an account or a wallet is theirs, not the shop's
// phone, however far the two words stand apart; a wallet's account stays
// the wallet's.
// "على حسابكم" is also "at your cost": the delivery asked so is no bank, a
// transfer to it is.
TEST_F(TopicQuestionsTest, AnAccountsNumberIsTheBank) {
  expect_hits({{"ro", "grocery", "bank", "account ka number bhej do"},
               {"hi", "pharmacy", "bank", "खाते का नंबर भेजो"},
               {"ar", "restaurant", "bank", "بدي حط المصاري بحسابكم، شو الرقم؟"},
               {"ar", "boutique", "bank", "الحساب اللي بالانستا لسا شغال؟ ارسل الرقم"},
               {"ro", "bakery", "wallet", "mobile account ka number bata dein"},
               {"ro", "bakery", "wallet", "jazzcash account ka number bhejo"}});
  expect_hits({{"ar", "ac_service", "delivery_charges", "التوصيل على حسابكم ولا علي انا؟"}});
  expect_opens({{"ar", "grocery", "bank", "ما معي نقد اليوم، أحوّل على حسابكم؟"},
                {"ar", "bakery", "bank", "البطاقة ما تمشي، احول على حسابكم طيب؟"}});
}

// A call asked of someone to the customer ("mujhe aaj call kar lein", "staff
// mein se koi") asks to talk with them; the customer's own call asks the
// number.
TEST_F(TopicQuestionsTest, SomeoneAskedToCallIsTalkingToAPerson) {
  expect_hits({{"ur", "restaurant", "person", "اسٹاف میں سے کوئی کال کر لے"},
               {"hi", "catering", "person", "मैनेजर साहब मुझे शाम को कॉल कर लें"},
               {"ro", "grocery", "person", "wholesale wale bhai call kar lein"},
               {"ar", "ac_service", "person", "رجعولي اتصال بسرعة"},
               {"ro", "grocery", "contact", "main call kar lunga, number bhejo"},
               {"ur", "bakery", "contact", "میں کال کر لوں؟ نمبر کیا ہے"}});
  expect_never_wrong({{"ro", "restaurant", "contact", "mujhe call karni hai, number do"},
                      {"ro", "restaurant", "contact",
                       "calls ke liye konsa number hai, whatsapp wale pe koi uthata nahi"}});
}

// A span or a hurry told as the story ("guests come in an hour") is no
// delivery time asked, where another entry is asked beside it; asked,
// or with the goods' coming named, it still is.
TEST_F(TopicQuestionsTest, ASpanToldBesideAnotherAskIsTheStory) {
  expect_hits(
      {{"ro", "bakery", "address", "mehmaan ek ghante mein aa rahe hain, shop ka pata kya hai?"},
       {"hi", "sweets", "delivery_charges", "दो घंटे में पार्टी है, डिलीवरी का कितना चार्ज लगेगा?"},
       {"ro", "catering", "contact", "function 3 ghante baad hai, manager ka number kya hai"},
       {"ar", "restaurant", "address", "الموقع بسرعة لو سمحت"},
       {"ro", "bakery", "delivery_time", "ek ghante mein mil jayega?"},
       {"ro", "bakery", "delivery_time", "mehmaan aa rahe hain, kitni der mein delivery hogi?"}});
}

// "Call me on this number" asks for a call back, not the shop's number;
// this number told not answering asks for another.
TEST_F(TopicQuestionsTest, CallMeOnThisNumberIsTalkingToAPerson) {
  expect_hits({{"ro", "ac_service", "person", "isi number pe call kar dein please, jaldi"},
               {"hi", "pharmacy", "person", "इसी नंबर पर कॉल कर दीजिए"},
               {"ro", "restaurant", "contact",
                "is number pe call karo to koi uthata nahi, dusra number do"},
               {"ro", "restaurant", "contact", "kya is number pe call kar sakta hun?"}});
  expect_hits({{"ar", "clinic", "person", "كلموني على هذا الرقم لو سمحتوا"},
               {"ar", "restaurant", "person", "اتصلوا علي على نفس الرقم اللي أرسلت منه"}});
}

// Contact asked with one of the shop's people asks to talk with them; asked
// of the shop, or with a number named, it is the number.
TEST_F(TopicQuestionsTest, ContactWithTheStaffIsTalkingToAPerson) {
  expect_hits({{"ar", "restaurant", "person", "ممكن أتواصل مع موظف؟"},
               {"ro", "bakery", "person", "kisi staff member se rabta ho sakta hai?"},
               {"ar", "clinic", "contact", "كيف أتواصل معكم؟"},
               {"ar", "clinic", "contact", "ابي رقم الموظف اتواصل معه"},
               {"ro", "restaurant", "contact", "rabta kaise karun aap se?"}});
}

// A family member's thing told broken is why something is asked, not a
// complaint of the shop; bought of the shop, it may still be one.
TEST_F(TopicQuestionsTest, AFamilysThingBrokenIsWhyItIsAsked) {
  expect_hits({{"ro", "electronics", "delivery_charges",
                "ammi ka juicer kharab ho gaya, naya mangwana hai, delivery kitne ki hai?"},
               {"hi", "grocery", "menu", "दादी की मशीन खराब हो गई है, कौन से मॉडल हैं और किस रेट के?"},
               {"en", "restaurant", "delivery_charges",
                "dad's car broke down so he can't come, what do you charge to deliver?"}});
  expect_never_wrong({{"ro", "electronics", "complaint",
                       "abbu ke liye jo fridge aap se liya tha wo kharab ho gaya hai?"}});
}

// The customer's own means told broken ("ATM kharab hai") is the reason
// for the ask, as a family member's thing is; sent by the shop, a thing
// broken is still the complaint.
TEST_F(TopicQuestionsTest, TheCustomersMeansBrokenIsWhyItIsAsked) {
  expect_hits(
      {{"ro", "grocery", "cash", "ATM kharab hai yaar, COD hai?"},
       {"ro", "pharmacy", "cash", "card kharab hai, cod kar doge?"},
       {"hi", "pharmacy", "delivery", "मेरी स्कूटी खराब पड़ी है, दवाई घर भिजवा दोगे?"},
       {"ro", "electronics", "complaint", "aapki bheji hui light kharab nikli, kya karun?"}});
  expect_hits({{"ar", "electronics", "person", "أبي أتواصل مع فريق المبيعات"}});
}

// Someone asked to be there at an hour, or when the customer comes, asks
// the hours; asked for with talking, a bot or a not, it is a person or the
// story of something else.
TEST_F(TopicQuestionsTest, SomeoneThereAtAnHourAsksTheHours) {
  expect_hits(
      {{"ar", "pharmacy", "hours", "امي بتمر علينا بعد صلاة العشاء، بيكون فيه احد بالصيدلية؟"},
       {"ar", "barber", "hours", "لو جيت العصر ألقى أحد بالمحل؟"},
       {"en", "tailor", "hours", "will someone be at the shop after 10pm? i finish work late"},
       {"hi", "laundry", "hours", "रात 10 बजे के बाद आऊं तो कोई होगा दुकान पर?"},
       {"ar", "restaurant", "person", "فيه احد حقيقي يرد علي الحين؟"},
       {"ar", "clinic", "person", "في أحد أقدر أكلمه الحين؟"},
       {"ar", "laundry", "cancel", "الغوا الاستلام الليلة، ما في احد بالبيت"}});
}

// "If I cancel" asks about calling off, whatever it asks of the money.
TEST_F(TopicQuestionsTest, IfICancelAsksTheCallOff) {
  expect_hits({{"ar", "boutique", "cancel", "لو ألغيت الطلب الحين ترجعون المبلغ كامل؟"},
               {"ar", "clinic", "cancel", "اذا لغيت الموعد بكرة في رسوم؟"},
               {"ar", "bakery", "cancel", "لو كنسلت الكيكة بتردون العربون؟"}});
}

// A change asked with its price is the shop's work on the customer's own
// thing, never an order changed; with the order, the booking or no price
// named, it still is a change of the order.
TEST_F(TopicQuestionsTest, AChangeAskedWithItsPriceIsNoOrderChanged) {
  expect_never_wrong({{"ar", "mobile_shop", "menu", "ابي اغير بطارية جوالي، بكم؟"},
                      {"ar", "optical", "menu", "أبغى أغير عدسات نظارتي، وش أسعارها؟"}});
  expect_hits({{"ar", "restaurant", "cancel", "أبي أغير الطلب، أضيف مشروب"},
               {"ar", "beauty_parlor", "cancel", "ممكن اغير موعد الحجز لبكرة؟"}});
}

// A payment told made, or how one will pay told beside the question, is the
// story around what is asked; asked itself, with its number or details, or
// asked whether it will do, it is still the payment.
TEST_F(TopicQuestionsTest, APaymentToldBesideAnAskIsTheStory) {
  expect_hits(
      {{"en", "restaurant", "delivery_time",
        "paid via easypaisa 20 min ago, how long till it comes?"},
       {"ro", "grocery", "delivery_time",
        "JazzCash se payment kar di hai, order kitni der mein aayega?"},
       {"ar", "restaurant", "delivery_time", "كم يبي له الطلب؟ حولت لكم بـ STC Pay"},
       {"en", "furniture", "delivery", "do you deliver a sofa to DHA phase 6? we will pay cash"},
       {"ro", "electronics", "delivery",
        "Johar Town mein fridge deliver karte ho? payment cash mein karunga"},
       {"ro", "pharmacy", "delivery_time",
        "dawai COD pe mangwayi thi subah, kitni der aur lagegi?"},
       {"ro", "grocery", "wallet", "COD pe order kiya tha, ab easypaisa se de sakta hun?"},
       {"ro", "mobile_accessories", "delivery_time",
        "kal charger mangwaya tha aur easypaisa se paise bhi bhej diye, Multan kitne din mein "
        "aayega?"},
       {"ur", "mobile_accessories", "delivery_time",
        "کل ایزی پیسہ سے پیسے بھی بھیج دیے تھے، لاہور کتنے دن میں پہنچے گا؟"},
       {"hi", "shoes", "delivery_time", "कल बैंक से पैसे भेजे थे, जयपुर कब पहुँचेंगे?"},
       {"en", "grocery", "delivery_time", "ordered at 9 with cash on delivery. approx time?"},
       {"ur", "furniture", "delivery", "ملتان میں صوفہ ڈیلیور ہو جائے گا؟ کیش دے دیں گے"},
       {"ro", "grocery", "cash", "order karna hai, cash on delivery milega?"},
       {"ro", "grocery", "wallet", "easypaisa se payment kar sakta hun?"},
       {"en", "restaurant", "cash", "can i pay cash when the rider comes?"},
       {"ro", "restaurant", "cash", "cash dunga, chalega?"},
       {"en", "catering", "delivery", "do you deliver to Bahria Town? i'll pay through jazzcash"},
       {"ro", "bakery", "hours", "subah kitne baje khulte ho? cash counter pe dunga"},
       {"en", "boutique", "how_order", "i'll pay on delivery. how do i place an order here?"},
       {"hi", "electronics", "delivery", "क्या नोएडा में डिलीवरी करते हो? पेमेंट UPI से कर दूँगा"},
       {"en", "restaurant", "menu",
        "what's on the menu and for how much? i'll pay cash on delivery"},
       {"ur", "furniture", "delivery", "ملتان بھیج سکتے ہیں؟ بینک ٹرانسفر کر دوں گا"},
       {"ur", "grocery", "delivery_charges",
        "ڈیلیوری کے پیسے کتنے ہیں؟ ادائیگی ایزی پیسہ سے کروں گی"},
       {"hi", "grocery", "delivery_time", "Paytm से आधा घंटा पहले पेमेंट कर दी, ऑर्डर कब आएगा?"},
       {"ar", "restaurant", "delivery", "بدفع كاش، بس قولي توصلون الخبر؟"},
       {"hi", "electronics", "delivery_charges", "GPay से पेमेंट करूँगा, डिलीवरी चार्ज बता दो"},
       {"ro", "grocery", "wallet", "easypaisa se dunga, number kya hai?"},
       {"ro", "grocery", "wallet", "hum saare bill sadapay se dete hain, us se ho jayega?"},
       {"ur", "bakery", "cash", "کیک کی ادائیگی نقد ہوگی، رائیڈر کے پاس کھلا ہوگا؟"},
       {"en", "bakery", "cash", "i'll pay cash on delivery, is that ok?"},
       {"ro", "pharmacy", "bank", "bank transfer karunga, account details bhej dein"},
       {"ur", "shoes", "delivery_time", "جاز کیش پر ایڈوانس بھیج دیا ہے، پارسل کب ملے گا؟"},
       // After the question, the way named with no word of a plan is told
       // too; "??" ends the question, not the clause after it; "khula"
       // beside no money is the shop open.
       {"ro", "grocery", "delivery", "Model Town delivery ho jayegi? ghar pe card se payment"},
       {"en", "restaurant", "delivery_time", "how long to Clifton? paying with Apple Pay"},
       {"ro", "restaurant", "hours", "kal khula hoga?? cash dunga"},
       // With no question mark, what is asked to be sent is asked.
       {"ro", "grocery", "address", "pin location bhej dein zara, aa kar cash hi dunga"}});
  expect_never_wrong(
      {{"ur", "grocery", "delivery_time", "کیش آن ڈیلیوری پر آٹا منگوایا تھا، اور کتنی دیر؟"},
       // A way asked after the question is asked.
       {"ro", "grocery", "cash", "delivery ho jayegi? aur cash on delivery bhi hai?"}});
}

// A branch named as where the thing asked is asks that thing; asked where,
// or alone, it is the branches.
TEST_F(TopicQuestionsTest, ABranchNamedIsWhereTheThingAskedIs) {
  expect_hits({{"ro", "restaurant", "menu", "Gulshan branch ka menu bhej dein"},
               {"en", "grocery", "bank", "IBAN for the Saddar branch please"}});
  expect_never_wrong({{"ro", "grocery", "address", "Gulberg branch kahan hai?"},
                      {"en", "grocery", "address", "any branch in Karachi?"},
                      {"hi", "grocery", "contact", "हौज़ ख़ास ब्रांच वालों का नंबर भेजना ज़रा"}});
}

// Breaking the fast ("roza kholna") is no shop opening: the time beside it
// asks what it asks.
TEST_F(TopicQuestionsTest, BreakingTheFastOpensNothing) {
  expect_hits(
      {{"ro", "restaurant", "delivery_time",
        "aadha ghanta ho gaya order kiye, roza kholne mein 15 minute reh gaye, kitni der aur?"},
       {"ro", "bakery", "hours", "dukaan kitne baje khulti hai?"}});
}

// One way of paying told out of reach (blocked, lost, not had, its limit
// used) is why another is asked: the one asked opens. Asked with "only",
// or keyed by the "not" itself ("bank account nahi" keys the wallet), the
// words still decide.
TEST_F(TopicQuestionsTest, AWayOfPayingOutOfReachIsWhyAnotherIsAsked) {
  expect_hits(
      {{"ar", "grocery", "cash", "بطاقتي انسرقت امس. ينفع ادفع كاش عند الاستلام؟"},
       {"ar", "furniture", "bank", "ما اقدر ادفع للمندوب لاني بالدوام. احول لحسابكم تحويل بنكي؟"},
       {"hi", "grocery", "cash", "आज UPI की लिमिट खत्म हो गई, डिलीवरी पर कैश दे दूँ?"},
       {"ur", "optical", "cash", "میرا کارڈ کھو گیا ہے، کیا نقد ادائیگی ہو جائے گی؟"},
       {"ro", "pharmacy", "cash", "mera easypaisa band ho gaya hai. rider ko cash de dun?"},
       {"ur", "grocery", "wallet", "میرے پاس بینک اکاؤنٹ نہیں ہے۔ ایزی پیسہ سے ہو جائے گا؟"},
       {"hi", "shoes", "cash", "पिछली बार Paytm से दिए थे, इस बार कैश है। जूते पहुँचें तो दे दूँ?"},
       {"ar", "bakery", "cash", "كاش ولا لازم تحويل؟"},
       {"ro", "shoes", "cash", "online transfer se darr lagta hai, cash on delivery hai?"},
       {"ro", "pharmacy", "cash", "easypaisa band hai. COD kar dein"},
       {"hi", "furniture", "bank", "UPI की लिमिट ख़त्म हो गई है। बैंक अकाउंट की डिटेल भेज दो"},
       {"ar", "electronics", "bank", "أبي رقم الآيبان، ما أستخدم أبل باي"},
       {"ar", "grocery", "cash", "ابل باي معلق اليوم، أقدر أدفع كاش عند الاستلام؟"}});
  expect_never_wrong(
      {{"ur", "boutique", "bank", "شاید آپ ٹرانسفر نہیں لیتے، صرف کیش؟"},
       {"ur", "grocery", "cash", "میں رائیڈر کو نقد دوں گی۔ پہلے ٹرانسفر تو نہیں کرنا؟"}});
}

// Something ruled out in a clause of its own (a cancel not wanted, the
// delivery not needed as the customer will come) is the story around the
// question; a keyword that holds the not itself still keys its entry.
TEST_F(TopicQuestionsTest, SomethingRuledOutBesideTheQuestionIsTheStory) {
  expect_hits(
      {{"ro", "grocery", "delivery_time", "order cancel nahi karna, bas batao kitni der lagegi?"},
       {"ar", "restaurant", "delivery_time", "ما أبي ألغي الطلب، بس قولي متى يوصل؟"},
       {"ur", "bakery", "delivery_time", "آرڈر منسوخ نہیں کرنا، بس بتائیں کتنی دیر لگے گی"},
       {"ro", "pharmacy", "address",
        "delivery charges bohat zyada hain to main khud aa jaungi. dukaan kahan hai?"},
       // A thing of another rule, or a price, not wanted calls nothing off.
       {"ro", "bakery", "address", "location bhej do, rider nahi chahiye"},
       {"ur", "boutique", "address", "رائیڈر نہیں چاہیے، دکان کا پتا بھیج دیں"},
       {"ro", "electronics", "menu", "zyada mehngi nahi chahiye, sasti wali LED kitne ki hai?"},
       {"ur", "boutique", "menu", "بہت مہنگا نہیں چاہیے، سستے سوٹ کتنے کے ہیں؟"},
       // With no question mark, what is asked to be sent is asked.
       {"ro", "grocery", "menu", "number pehle se hai, call nahi karni. menu yahin bhej dein"},
       {"ro", "grocery", "address", "rider nahi chahiye, address bhejo"},
       // Details, a link or a location not wanted call nothing off either;
       // a price asked is what is wanted.
       {"ro", "bakery", "menu", "link nahi chahiye bhai, rate list yahin bhej do"},
       {"ro", "grocery", "menu", "details nahi chahiye yaar, bas atta ka rate bata do"},
       // "don't" and "don’t" are "dont".
       {"en", "grocery", "delivery_time", "I don't want to cancel it, when will my order reach?"},
       {"en", "restaurant", "delivery_time",
        "don’t cancel anything, just tell me how long the food takes"}});
  expect_never_wrong({{"ro", "restaurant", "cancel", "order cancel kar do, ab nahi chahiye"},
                      {"ro", "bakery", "cancel", "cake ab nahi chahiye, order hata dein"},
                      {"hi", "grocery", "cancel", "ये वाला नहीं चाहिए अब, ऑर्डर रद्द करो"},
                      {"ro", "grocery", "delivery", "delivery karte ho? main khud nahi aa sakti"}});
}

// A thing told as had or known before the question is the story around it;
// an ask pointing back at it, or a keyword of its rule in the ask, keeps it.
TEST_F(TopicQuestionsTest, AThingToldAsHadIsTheStory) {
  expect_hits(
      {{"en", "grocery", "hours", "I already have the address. Are you open on Friday?"},
       {"ro", "grocery", "address", "bank details mil gayi, shop kahan hai?"},
       {"ar", "grocery", "hours", "العنوان عندي، بس متى تفتحون؟"},
       {"hi", "grocery", "hours", "पता मालूम है, बस बताओ कितने बजे खुलते हो?"},
       {"ur", "restaurant", "delivery_charges", "مینو مل گیا ہے، ڈیلیوری کے پیسے کتنے ہیں؟"},
       {"en", "grocery", "menu",
        "already have your number, don't want to call. send the rate list here"},
       // "pata hai" is known; "I know", "أعرف" told; a thing asked to be given.
       {"ro", "restaurant", "delivery_charges",
        "location pata hai apki, bas delivery charges bata do"},
       {"hi", "restaurant", "hours", "दुकान का पता है मुझे, संडे को खुली रहती है?"},
       {"en", "restaurant", "hours", "i know where you are, what time do you open tomorrow?"},
       {"ar", "restaurant", "menu", "أعرف وين محلكم، بس ابعتلي المنيو."},
       {"en", "restaurant", "contact",
        "already know where the shop is, just give me the phone number"}});
  expect_never_wrong(
      {{"ar", "grocery", "wallet", "عندي بطاقة مدى بس، تقبلونها عند المندوب؟"},
       {"en", "grocery", "complaint",
        "I already paid, but the order never came and nobody answers"},
       {"ro", "grocery", "address",
        "google maps pe aapki dukaan nahi mil rahi, sahi location bhej do"},
       {"en", "restaurant", "hours", "no complaint today haha, just tell me what time you close"},
       {"ro", "restaurant", "address", "dukaan ka pata hai?"},
       {"ar", "restaurant", "hours", "بدي اعرف متى تفتحون؟"}});
}

// One way of paying asked instead of another: the one asked opens, and its
// "ki jagah" asks no change of the order.
TEST_F(TopicQuestionsTest, AWayOfPayingInsteadOfAnother) {
  expect_hits(
      {{"hi", "electronics", "wallet", "बैंक ट्रांसफ़र के बजाय फ़ोनपे से कर दूँ?"},
       {"en", "boutique", "wallet", "instead of bank transfer, is easypaisa ok?"},
       {"ro", "grocery", "cash", "JazzCash ki bajaye cash on delivery ho sakta hai?"},
       {"ar", "furniture", "wallet", "بدل التحويل البنكي أقدر أدفع STC Pay؟"},
       {"ro", "boutique", "bank", "naqad ki jagah bank transfer kar dun? account number do"}});
}

// A card printed or bought (a wedding's, one with the address written on
// it) is no card payment; a wrong thing printed on it is the complaint.
TEST_F(TopicQuestionsTest, APrintedCardIsNoCardPayment) {
  expect_hits({{"ro", "printing", "complaint", "walima card pe dulhan ka naam ghalat chhaap diya"},
               {"hi", "printing", "complaint", "शादी के कार्ड पर तारीख ग़लत छाप दी"},
               {"ur", "printing", "complaint", "شادی کارڈ پر ہال کا نام غلط چھاپ دیا"},
               {"ro", "printing", "complaint", "shadi card pe mobile number ghalat chhap gaya"},
               {"ro", "boutique", "address",
                "card pe likha hai Shop 4, Ground floor. kaunsi market hai?"}});
}

// "kab tak" beside an order or its coming asks when it comes; with a word
// of opening, or beside the customer coming, it is the hours.
TEST_F(TopicQuestionsTest, UntilWhenOfAnOrderIsItsTime) {
  expect_hits({{"hi", "grocery", "delivery_time", "मेरा ऑर्डर 5521 कब तक?"},
               {"ur", "tailor", "delivery_time", "میرے کپڑے کب تک ملیں گے؟"},
               {"hi", "pharmacy", "delivery_time", "दवाइयाँ घर कब तक पहुँचेंगी?"},
               {"hi", "bakery", "hours", "आज दुकान कब तक खुली है?"},
               {"hi", "clinic", "hours", "लंच ब्रेक कब तक है, उस टाइम आएँ तो मिलेंगे?"}});
}

// A call asked of someone (a tutor, an agent), with the number to call
// given between, is a call back; asked for "from your side" too.
TEST_F(TopicQuestionsTest, ACallAskedAroundANumberIsACallBack) {
  expect_hits(
      {{"ro", "restaurant", "person", "koi abbu ko 0300-1234567 pe call kar le please"},
       {"hi", "grocery", "person", "कोई मेरी मम्मी को 98111 22233 पर कॉल कर ले"},
       {"en", "gym", "person", "i'd prefer a call from your side about the plans"},
       {"ur", "clinic", "person", "آپ کی طرف سے کال آ جائے تو بہتر ہے"},
       {"ro", "academy", "person", "kya tutor aaj raat phone kar sakta hai? fees ka poochna hai"},
       {"ur", "travel", "person", "ایجنٹ صاحب خود کال کر لیں؟ ویزا کا پوچھنا ہے"}});
  expect_never_wrong(
      {{"ro", "restaurant", "contact", "abbu khud call kar lenge, unhe kaunsa number dun?"},
       {"ro", "academy", "contact", "tutor ka number do, main khud phone kar lunga"},
       {"en", "gym", "complaint", "still no call from you, this is very bad"}});
}

// Calling off said without "cancel": scrapped, withdrawn, pulled out of.
TEST_F(TopicQuestionsTest, CallingOffInOtherWordsIsTheCancel) {
  expect_hits({{"en", "catering", "cancel", "please withdraw our booking for friday"},
               {"en", "beauty_parlor", "cancel", "scratch that appointment, something came up"},
               {"ar", "gym", "cancel", "سجلت امس بالاشتراك وابي اتراجع"}});
}

// How late the shop stays open, asked without "open" or "close", or as
// "kitni der tak" with nothing told coming.
TEST_F(TopicQuestionsTest, HowLateAsksTheHours) {
  expect_hits({{"en", "restaurant", "hours", "how late is your place serving tonight?"},
               {"en", "barber", "hours", "what's the latest i can walk in today"},
               {"ro", "bakery", "hours", "aaj kitni der tak dukaan pe ho?"},
               {"hi", "pharmacy", "hours", "रात कितनी देर तक खुले रहते हो?"},
               {"ro", "restaurant", "delivery_time", "order kitni der tak pohnchega?"}});
}

// Opening asked beside a deadline or a span ("do you open before sehri?",
// "till how much time is the clinic open?") asks the hours; the working days
// asked are the hours too, where "3 working days" is the delivery's time.
TEST_F(TopicQuestionsTest, OpeningAskedBeforeADeadlineIsTheHours) {
  expect_hits({{"en", "bakery", "hours", "do you open before sehri?"},
               {"en", "clinic", "hours", "till how much time is the clinic open?"},
               {"en", "beauty_parlor", "hours", "which are your working days?"},
               {"en", "grocery", "hours", "is today off for you?"},
               {"en", "pharmacy", "hours", "what is the openin and closin time"},
               {"en", "grocery", "delivery_time", "how many working days to Quetta?"}});
}

// A thing's price asked beside a story of the delivery ("details nahi
// chahiye, bas sab cheezon ka rate batao", "I know you deliver. rates
// for the big bottles?") asks the menu; the bare cost after it is still the
// delivery's ("deliver karte ho ye maloom hai, kharcha batayein").
TEST_F(TopicQuestionsTest, AThingsPriceAskedBesideTheDeliveryIsTheMenu) {
  expect_hits(
      {{"ro", "restaurant", "menu",
        "delivery ki details nahi chahiye, bas sab cheezon ka rate batao"},
       {"en", "water", "menu", "I know you deliver. What are the rates for the big bottles?"},
       {"hi", "grocery", "menu", "घर पहुँचाते हो ये मालूम है। आज आलू का भाव क्या है?"}});
  expect_never_wrong({{"ro", "restaurant", "delivery_charges",
                       "deliver karte ho ye maloom hai, kharcha batayein"}});
}

// The charge or cost of work done, held alone, is the menu's price ("what
// are the charges to fix a tap", "बाइक धुलाई का खर्चा"), as is a hall's
// hire; money asked of the coming alone ("teesri manzil tak pohanchane ke
// kitne paise") is the delivery's charge, and "how much longer" its time.
TEST_F(TopicQuestionsTest, TheCostOfWorkOrOfTheComingIsAsked) {
  expect_hits({{"en", "plumber", "menu", "what are the charges to fix a tap"},
               {"hi", "car_wash", "menu", "बाइक धुलाई का खर्चा कितना है"},
               {"ro", "wedding_hall", "menu", "walima ke liye hall ka kiraya kitna hai"},
               {"ro", "water", "delivery_charges", "teesri manzil tak pohanchane ke kitne paise"},
               {"en", "restaurant", "delivery_time", "ordered 25 min ago, how much longer?"}});
}

// Someone of the shop told to call this number ("manager se kaho is number
// pe call kar lein", "مالک سے کہیں اس نمبر پر فون کریں") is a call back;
// asked ("इसी नंबर पे कॉल करें?"), the number is the shop's.
TEST_F(TopicQuestionsTest, SomeoneToldToCallThisNumberIsACallBack) {
  expect_hits({{"ro", "mechanic", "person", "manager se kaho is number pe call kar lein"},
               {"ur", "restaurant", "person", "مالک سے کہیں اس نمبر پر فون کریں"},
               {"hi", "tailor", "person", "मास्टर जी को बोलो इस नंबर पर कॉल करें"},
               {"ur", "pharmacy", "person", "اسی نمبر پر ابھی کال کریں"},
               {"hi", "grocery", "contact", "इसी नंबर पे कॉल करें?"}});
}

// Goods told stale, half empty or smelling are a complaint; a voice typing's
// split words ("the a dress", "working ours") still ask.
TEST_F(TopicQuestionsTest, StaleGoodsAndMisheardWordsAreUnderstood) {
  expect_hits({{"ro", "dairy", "complaint", "kal ka doodh taaza nahi tha"},
               {"en", "water", "complaint", "the bottle came half empty"},
               {"ur", "butcher", "complaint", "گوشت سے بو آ رہی تھی"},
               {"hi", "dairy", "complaint", "दही ताज़ा नहीं था, पूरा खट्टा"},
               {"en", "boutique", "address", "what is the a dress of your shop"},
               {"en", "gym", "hours", "what are the working ours on sunday"}});
}

// An order told placed ("agar abhi book karun to") beside when it comes asked
// ("kab tak milne ki umeed") asks the delivery's time; ordering asked with a
// when and no coming is still the way to order.
TEST_F(TopicQuestionsTest, AnOrderToldPlacedThenWhenItComesIsTheDeliveryTime) {
  expect_hits(
      {{"en", "bakery", "delivery_time", "if i book a cake now, when can i expect it"},
       {"ro", "restaurant", "delivery_time", "order abhi book karun to kab tak milne ki umeed hai"},
       {"ur", "grocery", "delivery_time", "آج آرڈر بک کروں تو کب تک ملنے کی امید ہے"},
       {"hi", "pharmacy", "delivery_time", "अभी ऑर्डर बुक करूँ तो कब तक मिलने की उम्मीद है"},
       {"en", "restaurant", "how_order", "if i want to order, when can i place it and how"}});
}

// A street's, a lane's or a plot's number is part of the address; the shop's
// number with a call is its phone, and so is the number asked beside the
// customer's own house number given in figures, in any script.
TEST_F(TopicQuestionsTest, ANumberOfAPlaceIsTheAddress) {
  expect_hits({{"en", "tailor", "address", "plot number of your shop?"},
               {"en", "grocery", "address", "tell me the street number of your store"},
               {"ro", "grocery", "address", "aap ki dukaan ki gali number kya hai"},
               {"ur", "pharmacy", "address", "آپ کا مکان نمبر اور گلی نمبر کیا ہے"},
               {"hi", "boutique", "address", "आपका गली नंबर बता दो"},
               {"en", "tailor", "contact", "what is your shop number i want to call"},
               {"ar", "grocery", "contact", "رقم البيت ٤٥، ارسل لي واتسابكم"}});
}

// Hurried short asks: a span after "in", a spelling of tomorrow, a shortened
// account or time, a wallet's or a helpline's number, cash named with its
// article, misspelled or as the way an order is paid.
TEST_F(TopicQuestionsTest, HurriedShortAsksAreUnderstood) {
  expect_hits({{"en", "bakery", "delivery_time", "delivery in 1 hr possible?"},
               {"en", "pharmacy", "delivery_time", "can u deliver by tmrw"},
               {"hi", "grocery", "delivery_time", "डिलिवरी का टाइम क्या है"},
               {"en", "mobile_shop", "contact", "customer care ka no pls"},
               {"ro", "boutique", "bank", "accnt number bhej do"},
               {"hi", "restaurant", "wallet", "गूगल पे वाला नंबर भेज दो"},
               {"ar", "pharmacy", "cash", "الكاش عند التوصيل متاح؟"},
               {"ro", "restaurant", "delivery_time", "dlvry tym kitna?"},
               {"ro", "grocery", "cash", "cash pe order ho jata hai?"},
               {"en", "mobile_shop", "cash", "can i pay cache on delivery"}});
}

// A number told wrong, dead, faded or lost and the right, whole or new one
// asked, or asked to be sent again, is the shop's number; a menu asked beside
// the customer's own new number is still the menu.
TEST_F(TopicQuestionsTest, ANumberToldWrongOrLostIsAskedAgain) {
  expect_hits(
      {{"en", "grocery", "contact", "the number on your van is not working, what is the right one"},
       {"en", "bakery", "contact",
        "the sticker with the number on it got wet, can you send it again"},
       {"ro", "beauty_parlor", "contact",
        "board pe number ka aik digit mit gaya hai, poora number bata dein"},
       {"ur", "tailor", "contact", "رسید والا نمبر غلط ہے، صحیح نمبر کون سا ہے؟"},
       {"hi", "pharmacy", "contact", "कार्ड पर छपा नंबर बंद है, नया नंबर भेजो"},
       {"ar", "grocery", "contact", "الرقم المكتوب على الكيس ناقص رقم، ارسل لي الرقم الكامل"},
       {"en", "restaurant", "menu", "new number here, send the full menu pls"}});
}

// An order told as a condition and its coming asked by a time after it is the
// delivery time, whatever else a word of ordering, an hour or a home meets;
// an opening asked so is still the hours.
TEST_F(TopicQuestionsTest, AnOrderToldAsAConditionThenItsComingByATimeIsTheDeliveryTime) {
  expect_hits(
      {{"ro", "bakery", "delivery_time", "cake abhi mangwaun to shaam 6 baje tak pohonch jayega?"},
       {"ur", "grocery", "delivery_time", "کتابیں آج منگواؤں تو ہفتے تک لاہور مل جائیں گی؟"},
       {"hi", "pharmacy", "delivery_time", "किताबें आज मँगवाऊँ तो शनिवार तक पुणे मिल जाएँगी?"},
       {"en", "grocery", "delivery_time",
        "if i place the order around noon, at what time does it normally get to my house?"},
       {"ro", "grocery", "hours", "agar kal order karun to dukaan kitne baje khulti hai?"}});
}

// Someone asked to come or be sent home to mend a thing told broken asks for
// the service at home, not a complaint to the shop; a visit told gone wrong is
// still the complaint.
TEST_F(TopicQuestionsTest, SomeoneAskedHomeToMendABrokenThingIsTheHomeService) {
  expect_hits({{"en", "electrician", "delivery", "can someone come home to repair the geyser"},
               {"ro", "ac_service", "delivery", "fan kharab hai, koi banda ghar bhej sakte ho?"},
               {"ur", "plumber", "delivery", "فریج خراب ہے، کیا مستری گھر بھیج سکتے ہیں"},
               {"hi", "electrician", "delivery", "गीज़र खराब है, कोई घर आकर ठीक कर सकता है?"},
               {"ar", "ac_service", "delivery", "الغسالة خربانة، تقدرون ترسلون فني للبيت؟"},
               {"en", "plumber", "complaint",
                "your technician came home yesterday and left the tap leaking worse than before"}});
}

// Money told paid and the order then told wanting is a complaint, whatever
// way of paying it names; a call-off or a request told after the payment
// stays what it asks.
TEST_F(TopicQuestionsTest, MoneyToldPaidAndTheOrderWantingIsAComplaint) {
  expect_hits(
      {{"en", "grocery", "complaint",
        "paid the full amount through the bank on monday but the parcel still has not come"},
       {"ro", "pharmacy", "complaint",
        "bank se poore paise transfer kar diye, phir bhi booking confirm nahi hui"},
       {"ur", "tailor", "complaint", "ایزی پیسہ پر ایڈوانس بھیجا تھا مگر سامان آج تک نہیں پہنچا"},
       {"hi", "tailor", "complaint", "यूपीआई से एडवांस दे दिया था मगर सामान अब तक नहीं पहुँचा"},
       {"ar", "grocery", "complaint", "حولت المبلغ كامل للحساب بس الطلب ما انشحن"},
       {"ro", "grocery", "cancel",
        "jazzcash se advance de diya tha lekin ab order cancel karna hai"},
       {"en", "tailor", "bank",
        "paid half by bank transfer, but for the rest please send the account details again"}});
}

// A person asked for with a payment told as why asks to talk with them; a
// number asked of someone, or cash asked of the staff, stays the payment's.
TEST_F(TopicQuestionsTest, APersonAskedWithAPaymentAsWhyIsTheTalkWithThem) {
  expect_hits(
      {{"en", "pharmacy", "person",
        "is there a real human I can chat with, I want to pay through EasyPaisa but not sure how"},
       {"ro", "bakery", "person", "agent se baat karwa dein, easypaisa se advance dena hai"},
       {"ur", "grocery", "person", "کسی اصلی بندے سے بات کرنی ہے، جاز کیش سے پیسے بھیجنے ہیں"},
       {"hi", "pharmacy", "person",
        "किसी असली इंसान से बात करनी है, Paytm से पैसे भेजने हैं पर समझ नहीं आ रहा"},
       {"ar", "bakery", "person", "ممكن أكلم إنسان؟ أبي أدفع بأبل باي ومو فاهم الطريقة"},
       {"en", "grocery", "wallet", "is there someone who can send me the JazzCash number"},
       {"ro", "grocery", "cash", "staff ko cash de sakte hain delivery pe?"}});
}

// The shop told looked for and not found is the story around asking where it
// is; where nothing keys the place asked, that story opens no wrong entry.
TEST_F(TopicQuestionsTest, TheShopToldNotFoundIsWhereItIsAsked) {
  expect_hits(
      {{"en", "bakery", "address",
        "which floor of the plaza are you on? went round it twice and couldnt find you"},
       {"ar", "tailor", "address", "لفيت الحارة مرتين وما لقيت المحل، وينكم بالضبط؟"},
       {"ur", "bakery", "address", "دو بار گلی کا چکر لگایا مگر دکان نہیں ملی، آپ کہاں ہیں؟"},
       {"hi", "tailor", "address", "दो बार चक्कर लगाया पर दुकान नहीं मिली, आप कहाँ हो?"}});
  expect_never_wrong({{"en", "bakery", "address",
                       "what floor is the salon on, went up and down twice and couldnt find you"}});
}

// How to order asked beside a way of paying told as planned or done is how
// to order; a number asked of the wallet beside it stays the wallet's.
TEST_F(TopicQuestionsTest, HowToOrderAskedBesideAPaymentToldIsHowToOrder) {
  expect_hits({{"en", "restaurant", "how_order",
                "how do i book a table for friday, will pay through easypaisa"},
               {"hi", "bakery", "how_order", "पिछली बार GPay से पेमेंट किया था, इस बार ऑर्डर कैसे करूँ?"},
               {"ar", "bakery", "how_order", "كيف أطلب الكيكة؟ بدفع بأبل باي"},
               {"ro", "restaurant", "wallet", "order kaise karun aur jazzcash ka number kya hai"}});
}

// A choice of days asked of the delivery asks when it comes; asked of the
// shop, its hours.
TEST_F(TopicQuestionsTest, AChoiceOfDaysAskedOfTheDeliveryIsWhenItComes) {
  expect_hits({{"ro", "bakery", "delivery_time", "delivery aaj hogi ya phir kal?"},
               {"ur", "bakery", "delivery_time", "ڈیلیوری آج ہوگی یا پھر کل؟"},
               {"hi", "bakery", "delivery_time", "डिलीवरी आज होगी या फिर कल?"},
               {"ro", "pharmacy", "hours", "shop aaj khuli hai ya kal?"},
               {"en", "pharmacy", "hours", "are you open today or tomorrow"}});
}

// Whether the goods reach a place, or what bringing them there costs, asked
// with no time is whether the shop delivers there and at what charge; a day,
// a span or a deadline beside the verb still asks when they come.
TEST_F(TopicQuestionsTest, WhetherItReachesAPlaceIsWhetherTheShopDelivers) {
  expect_hits(
      {{"ro", "grocery", "delivery", "hamare hostel mein saman pohanch jaye ga?"},
       {"ur", "pharmacy", "delivery", "دوائی ہسپتال کے وارڈ تک پہنچ جائے گی؟"},
       {"hi", "bakery", "delivery", "केक हमारी सोसाइटी के गेट तक पहुँचा दोगे?"},
       {"ro", "restaurant", "delivery", "masjid tak iftari pohncha dete ho?"},
       {"hi", "grocery", "delivery_charges", "पार्सल नोएडा तक पहुँचाने के कितने लोगे?"},
       {"ro", "bakery", "delivery_charges", "cooler Gulshan tak pohanchane ka extra lagega?"},
       {"ro", "bakery", "delivery_time", "cake mangal tak pohanch jaye ga?"},
       {"ur", "grocery", "delivery_time", "کتنے دنوں میں لاہور پہنچ جائے گا؟"},
       {"hi", "grocery", "delivery_time", "पहुँचाने में कितने दिन लगेंगे?"}});
}

// "Before" told of an earlier order is no deadline: the delivery asked after
// it is whether the shop delivers. Before a day or an hour it still is one.
TEST_F(TopicQuestionsTest, BeforeToldOfAnEarlierOrderIsNoDeadline) {
  expect_hits({{"en", "bakery", "delivery",
                "bought from you before and loved it, can you deliver to Gulberg?"},
               {"ar", "bakery", "delivery", "اشتريت منكم قبل ممكن توصلون للبيت في الروضة؟"},
               {"en", "bakery", "delivery_time", "can you deliver it before 5 today?"}});
}

// Where asked by one who comes to collect, or of the shop itself beside a
// delivery told, is the address; where the shop delivers is still the delivery.
TEST_F(TopicQuestionsTest, WhereAskedByOneWhoCollectsIsTheAddress) {
  expect_hits({{"en", "grocery", "address",
                "no delivery needed, I'll collect it myself. where is the shop exactly?"},
               {"ro", "bakery", "address", "khud lene aaungi, dukaan kahan hai?"},
               {"ur", "grocery", "address", "ڈیلیوری والے سے نمبر لیا تھا، دکان خود کہاں ہے؟"},
               {"ar", "pharmacy", "address", "ما أبي توصيل، بجي آخذه بنفسي. وين موقع المحل؟"},
               {"hi", "grocery", "address", "खुद लेने आऊँगा, दुकान कहाँ है?"},
               {"ro", "grocery", "delivery", "kahan kahan delivery karte ho?"}});
}

// Cash asked by one who has no bank account, or beside a wallet as the only
// other way, is cash; the account asked with cash on delivery turned down is
// the bank's.
TEST_F(TopicQuestionsTest, CashAskedWithNoBankAccountIsCash) {
  expect_hits(
      {{"en", "grocery", "cash", "i don't have any bank account, will you take cash at the door?"},
       {"en", "pharmacy", "cash", "we dont have a bank account so can we pay the rider cash"},
       {"ro", "grocery", "cash", "cash chalega ya sirf easypaisa?"},
       {"hi", "grocery", "cash", "नकद चलेगा या सिर्फ़ PhonePe?"},
       {"ro", "grocery", "bank", "cod nahi chahiye, account number bhej do"}});
}

// The ready rules' keywords of one thing hold no other: the rider taking
// cash is cash, not what the rider takes for coming; an item taken off the
// order is a change to it, not one told short.
TEST_F(TopicQuestionsTest, AReadyKeywordHoldsNoOtherAsk) {
  expect_hits({{"en", "grocery", "cash", "does the rider take cash at the door?"},
               {"en", "grocery", "delivery_charges", "how much does the rider take for my block?"},
               {"ro", "grocery", "cancel", "meri booking se ek cheez kam kar dein"},
               {"ur", "grocery", "cancel", "میرے آرڈر سے ایک چیز کم کر دو"},
               {"hi", "grocery", "cancel", "मेरे ऑर्डर से एक चीज़ कम कर दीजिए"},
               {"ur", "grocery", "complaint", "آرڈر آیا تو ایک چیز کم تھی"},
               {"hi", "grocery", "complaint", "पार्सल खोला तो एक चीज़ कम थी"}});
}
