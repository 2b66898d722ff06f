#include "text/understand.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qv {
namespace {

using Words = std::vector<std::string>;

Json rule(const std::string& id, const std::string& question, const std::string& keywords = "",
          const std::string& parent = "") {
  return {{"id", id}, {"question", question}, {"keywords", keywords}, {"parent", parent}};
}

// An account document and the menu a customer sees at one level.
struct Shop {
  Json d = {{"faqs", Json::array()}};
  bool orders_on = false;
  bool complaints_on = false;
  std::vector<std::string> extra;  // top-level entries after the rules ("#c", "#o", ...)

  Shop(std::initializer_list<Json> rules) {
    for (const auto& r : rules) d["faqs"].push_back(r);
  }

  std::vector<const Json*> level(const std::string& ctx) const {
    std::vector<const Json*> out;
    for (const Json& f : d["faqs"])
      if (f.value("parent", "") == ctx) out.push_back(&f);
    return out;
  }

  Understanding read(const std::string& text, const std::string& ctx = "") const {
    MenuView menu;
    menu.ctx = ctx;
    for (const Json* f : level(ctx)) menu.tokens.push_back("#r:" + f->value("id", ""));
    if (ctx.empty()) menu.tokens.insert(menu.tokens.end(), extra.begin(), extra.end());
    menu.orders_on = orders_on;
    menu.complaints_on = complaints_on;
    return understand(d, text, level(ctx), menu);
  }
};

std::vector<std::string> option_ids(const Understanding& u) {
  std::vector<std::string> ids;
  for (const Json& f : u.options) ids.push_back(f.value("id", ""));
  return ids;
}

// --- option words and scoring ---

TEST(UnderstandOptions, OptionWordsDropStopWordsAndDigits) {
  Json f = rule("p1", "Pizza Deal 2 ke liye menu dikhao", " Deals, PIZZA deal ,ok,,  ");
  OptionWords ow = option_words(f);
  EXPECT_EQ(ow.q, (Words{"pizza", "deal", "liye", "menu"}));
  EXPECT_EQ(ow.kws, (Words{"deals", "pizza deal", "ok"}));

  EXPECT_TRUE(option_words(rule("s", "Mujhe 2 do please")).q.empty());
  EXPECT_TRUE(option_words(Json::object()).q.empty());
  EXPECT_TRUE(option_words(Json("not a rule")).kws.empty());
}

TEST(UnderstandOptions, ScoreMatchesQuestionWordsAndKeywords) {
  Json f = rule("p1", "Pizza Deal 2 ke liye menu dikhao", " Deals, PIZZA deal ,ok,,  ");
  OptionScore s = score_option({"pizaa", "dil"}, "pizaa dil", f);
  EXPECT_EQ(s.matched, (Words{"pizza", "deal"}));
  EXPECT_EQ(s.q, (Words{"pizza", "deal", "liye", "menu"}));
  EXPECT_FALSE(s.hit_kw);

  struct Case {
    const char* raw_lower;
    bool hit;
  };
  const Case cases[] = {
      {"ok", true},                   // the whole text equals a short keyword
      {"ok thanks", false},           // short keywords only hit as the whole text
      {"mujhe deals chahiye", true},  // a whole word
      {"mydeals", false},
      {"deals_x", false},  // the underscore is a word character
      {"pizza-deals!", true},
      {"pizza deal", true},
      {"pizza dealer", false},     // a last word under 5 letters never bends
      {"koi dealsss hain", true},  // one of 5 letters takes an ending of up to 4
      {"dealsabcde", false},
      {"deals2", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(score_option({}, c.raw_lower, f).hit_kw, c.hit) << c.raw_lower;

  // Keywords are matched as written, in any script, and literally.
  Json urdu = rule("u1", "Price", "قیمت, a+b");
  EXPECT_TRUE(score_option({}, "قیمت کیا ہے", urdu).hit_kw);
  EXPECT_TRUE(score_option({}, "is a+b ok", urdu).hit_kw);
  EXPECT_FALSE(score_option({}, "is aab ok", urdu).hit_kw);
  // A combining vowel sign is no word character: "मेन" ends before the sign "ू".
  EXPECT_TRUE(score_option({}, "मेनू", rule("h1", "x", "मेन")).hit_kw);
  EXPECT_FALSE(score_option({}, "मेनका", rule("h1", "x", "मेन")).hit_kw);
}

// --- understand ---

TEST(Understand, NothingToRead) {
  Shop shop{rule("a1", "Pizza menu")};
  for (const char* text : {"", "   ", "\t\n", "🙂🙏", "?!", "\xff\xfe"})
    EXPECT_EQ(shop.read(text).kind, "none") << text;
  EXPECT_EQ(shop.read("zzzz qqqq").kind, "none");  // no rule matches
}

TEST(Understand, MenuNumbersPickEntries) {
  Shop shop{rule("a1", "Pizza"), rule("a2", "Burger"), rule("a3", "Fries"),
            rule("s1", "7", "", "a1")};
  shop.extra = {"#c", "#k"};  // five entries at the top level
  struct Case {
    const char* text;
    const char* kind;
    const char* what;  // rule id or token
  };
  const Case cases[] = {
      {"3", "open", "a3"},
      {"teesra", "open", "a3"},
      {"۲", "open", "a2"},
      {"option 4", "complaint", ""},
      {"5", "token", "#k"},
      {"7", "none", ""},  // beyond the last entry, even with a rule "7" elsewhere
  };
  for (const auto& c : cases) {
    Understanding u = shop.read(c.text);
    EXPECT_EQ(u.kind, c.kind) << c.text;
    if (u.kind == "open") {
      EXPECT_EQ(u.faq["id"], c.what) << c.text;
    } else if (u.kind == "token") {
      EXPECT_EQ(u.token, c.what) << c.text;
    }
  }
  // "0" is no menu number; "option 9" is dropped by the number reader: both go on as text.
  Shop zero{rule("z1", "0"), rule("n1", "Option nine")};
  EXPECT_EQ(zero.read("0").kind, "open");
  EXPECT_EQ(zero.read("0").faq["id"], "z1");
  EXPECT_EQ(zero.read("option 9").kind, "open");
  EXPECT_EQ(zero.read("option 9").faq["id"], "n1");
}

TEST(Understand, DeletedRuleEntryGivesItsToken) {
  Json d = {{"faqs", Json::array()}};
  MenuView menu;
  menu.tokens = {"#r:gone1234"};
  Understanding u = understand(d, "1", {}, menu);
  EXPECT_EQ(u.kind, "token");
  EXPECT_EQ(u.token, "#r:gone1234");
  EXPECT_EQ(u.to_json(), Json::parse(R"({"kind": "token", "token": "#r:gone1234"})"));
}

TEST(Understand, MyOrdersOnlyAtTopWithOrderingOn) {
  Shop shop{rule("t1", "Menu", "", ""), rule("t2", "Orders status"), rule("s1", "Small", "", "t1")};
  shop.orders_on = true;
  Understanding u = shop.read("  My   ORDERS ");
  EXPECT_EQ(u.kind, "token");
  EXPECT_EQ(u.token, "#o");
  // In a sub-menu or with ordering off the phrase is ranked: "my" is a stop word.
  EXPECT_EQ(shop.read("my orders", "t1").faq["id"], "t2");
  shop.orders_on = false;
  EXPECT_EQ(shop.read("my orders").faq["id"], "t2");
}

TEST(Understand, ExactQuestionOfThisLevel) {
  Shop shop{rule("a1", "Delivery Time"), rule("a2", "delivery time"),
            rule("b1", "Opening hours", "", "a1"), rule("b2", "قیمت")};
  Understanding u = shop.read("  dELIVERY time ");
  EXPECT_EQ(u.kind, "open");
  EXPECT_EQ(u.faq["id"], "a1");  // the first in level order
  // Another level's question is not exact here; ranking still finds it.
  u = shop.read("opening hours");
  EXPECT_EQ(u.kind, "open");
  EXPECT_EQ(u.faq["id"], "b1");
  // A question in Urdu letters is never equal to the folded message; ranking finds it.
  u = shop.read("قیمت");
  EXPECT_EQ(u.kind, "open");
  EXPECT_EQ(u.faq["id"], "b2");
}

TEST(Understand, ComplaintWords) {
  Shop shop{rule("c1", "Complaint policy")};
  shop.complaints_on = true;
  EXPECT_EQ(shop.read("shikayat hai").kind, "complaint");
  EXPECT_EQ(shop.read("complain").kind, "complaint");
  EXPECT_EQ(shop.read("order late complaint cold pizza").kind, "complaint_detail");  // 5 words
  EXPECT_EQ(shop.read("order late complaint pizza").kind, "complaint");              // 4 words
  EXPECT_EQ(shop.read("mera order late complaint hai pizza").kind, "complaint");     // stop words
  EXPECT_EQ(shop.read("shikyat darj karni hai").kind, "complaint");                  // a typo
  EXPECT_EQ(shop.read("شکایت").kind, "complaint");
  // "sakte" shares the outline of "shikayat" and files no complaint.
  for (const char* asked : {"abbu ki tabiyat kharab hai, dawai ghar bhej sakte ho?",
                            "kya aap ghar pe delivery kar sakte hain"}) {
    const std::string kind = shop.read(asked).kind;
    EXPECT_TRUE(kind != "complaint" && kind != "complaint_detail") << asked << ": " << kind;
  }
  shop.complaints_on = false;
  Understanding u = shop.read("complaint");
  EXPECT_EQ(u.kind, "open");
  EXPECT_EQ(u.faq["id"], "c1");
}

TEST(Understand, LoneCandidate) {
  Shop shop{rule("p1", "Chicken tikka pizza", "bbq special"), rule("x1", "Contact us")};
  struct Case {
    const char* text;
    const char* kind;
  };
  const Case cases[] = {
      {"tikka", "ask"},           // 1 of 3 question words
      {"chicken tikka", "open"},  // 2 of 3
      {"bbq special", "open"},    // keyword hit
      {"i want bbq special", "open"},
  };
  for (const auto& c : cases) {
    Understanding u = shop.read(c.text);
    EXPECT_EQ(u.kind, c.kind) << c.text;
    if (u.kind == "ask") {
      EXPECT_EQ(option_ids(u), Words{"p1"});
    } else {
      EXPECT_EQ(u.faq["id"], "p1");
    }
  }
  Shop one{rule("b1", "Biryani"), rule("x1", "Contact us")};
  EXPECT_EQ(one.read("biryani chahiye").kind, "open");  // cover 1.0
}

TEST(Understand, SeveralCandidates) {
  // Equal scores: ask, even when the first covers all its question words.
  Shop tie{rule("a", "Pizza"), rule("b", "Pizza deal")};
  Understanding u = tie.read("pizza chahiye");
  EXPECT_EQ(u.kind, "ask");
  EXPECT_EQ(option_ids(u), (Words{"a", "b"}));

  // The first wins on score and cover, but another matches an extra word.
  Shop extra{rule("a", "Pizza price"), rule("b", "Burger")};
  u = extra.read("pizza price burger");
  EXPECT_EQ(u.kind, "ask");
  EXPECT_EQ(option_ids(u), (Words{"a", "b"}));

  // A keyword hit opens the first whatever its cover, when nobody adds a word.
  Shop kw{rule("k", "Pizza offers", "discount"), rule("p", "Pizza")};
  u = kw.read("pizza discount");
  EXPECT_EQ(u.kind, "open");
  EXPECT_EQ(u.faq["id"], "k");
}

TEST(Understand, CurrentLevelComesFirst) {
  // The same question here and elsewhere: this level's rule scores 0.25 more.
  Shop shop{rule("m", "Menu"), rule("top", "Pizza price"), rule("sub", "Pizza price", "", "m")};
  Understanding u = shop.read("pizza ka price", "m");
  EXPECT_EQ(u.kind, "open");
  EXPECT_EQ(u.faq["id"], "sub");
  u = shop.read("pizza ka price");
  EXPECT_EQ(u.faq["id"], "top");

  // Partly covered here: ask, this level's rule first.
  Shop partial{rule("m", "Menu"), rule("top", "Pizza price"),
               rule("sub", "Pizza price list", "", "m")};
  u = partial.read("pizza ka price", "m");
  EXPECT_EQ(u.kind, "ask");
  EXPECT_EQ(option_ids(u), (Words{"sub", "top"}));
}

// The matcher keeps what it read of each rule's texts between messages: a rule
// edited where it stands (the same length, so the same storage) and the shop's
// rules read on several threads at once are read as they are now.
TEST(Understand, RulesEditedInPlaceAreReadAsTheyAreNow) {
  Shop shop{rule("a", "Burger box", "zinger"), rule("b", "Samosa plate", "chaat")};
  EXPECT_EQ(shop.read("zinger").faq["id"], "a");
  auto text = [&](std::size_t i, const char* key) -> std::string& {
    return shop.d["faqs"][i][key].get_ref<std::string&>();
  };
  text(0, "keywords") = "kebabs";
  text(1, "keywords") = "zinger";
  text(1, "question") = "Kachori box!";
  EXPECT_EQ(shop.read("zinger").faq["id"], "b");
  EXPECT_EQ(shop.read("kebabs").faq["id"], "a");
  EXPECT_EQ(shop.read("kachori").faq["id"], "b");
  EXPECT_EQ(shop.read("samosa").kind, "none");

  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int n = 0; n < 300; ++n)
        if (shop.read(n % 2 ? "zinger" : "kebabs").faq["id"] != (n % 2 ? "b" : "a")) ++wrong;
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(Understand, AskListsFiveInRankingOrder) {
  Shop shop{rule("m", "Menu"),
            rule("o1", "Pizza one"),
            rule("l1", "Pizza small", "", "m"),
            rule("o2", "Pizza two"),
            rule("l2", "Pizza large", "", "m"),
            rule("o3", "Pizza three"),
            rule("o4", "Pizza four"),
            rule("o5", "Pizza five")};
  Understanding u = shop.read("pizza", "m");
  EXPECT_EQ(u.kind, "ask");
  // Equal score and cover keep their order: this level's rules, then the rest as stored.
  EXPECT_EQ(option_ids(u), (Words{"l1", "l2", "o1", "o2", "o3"}));
  Json j = u.to_json();
  EXPECT_EQ(j["kind"], "ask");
  EXPECT_EQ(j["options"].size(), 5u);
  EXPECT_FALSE(j.contains("faq"));
}

TEST(Understand, RulesAreComparedWithoutScriptTroubles) {
  Shop shop{rule("o1", "Order kahan hai", "track"), rule("d1", "Delivery charges")};
  EXPECT_EQ(shop.read("आर्डर kahan").faq["id"], "o1");  // Devanagari folded to "aardr"
  EXPECT_EQ(shop.read("ڈیلیوری چارجز").kind, "open");  // Urdu folded to Latin words
  EXPECT_EQ(shop.read("ڈیلیوری چارجز").faq["id"], "d1");
}

// Asking for the menu or the price list in any words shows the main menu; a rule
// the shop named so, by a keyword or its whole question, answers instead.
TEST(Understand, RequestsForTheMenu) {
  Shop shop{rule("z", "Zinger Burger", "zinger burger"), rule("c", "Card payment", "card, visa"),
            rule("m", "Medicine Price"), rule("r", "Raita")};
  struct Case {
    const char* text;
    const char* kind;
    const char* id;
  };
  const Case cases[] = {
      {"send me the menu", "menu", ""},
      {"pls send menu card pic", "menu", ""},  // not the card payment
      {"price list?", "menu", ""},             // not "Medicine Price"
      {"menu card ki pic bhej do", "menu", ""},
      {"ریٹ لسٹ بھیجیں", "menu", ""},  // not "Raita"
      {"मेन्यू कार्ड की फोटो भेज दो", "menu", ""},
      {"ابي اشوف الاسعار", "menu", ""},
      {"what do you have?", "menu", ""},
      {"kya kya milta hai", "menu", ""},
      {"وش عندكم", "menu", ""},
      // What the shop has, naming one thing the shop has no rule for.
      {"what cakes do you have", "menu", ""},
      {"what do you have in stock", "menu", ""},
      {"cake kaun kaun se hain", "menu", ""},
      {"کون کون سے کیک ہیں", "menu", ""},
      {"कौन कौन सी मिठाइयाँ हैं", "menu", ""},
      {"وش عندكم كيك؟", "menu", ""},
      {"do you sell baby diapers", "menu", ""},
      {"کیکس کی تصویریں بھیج سکتے ہیں", "menu", ""},
      {"koi deal chal rahi hai?", "menu", ""},
      {"which burgers do you have", "open", "z"},  // a rule holds the thing named
      {"which cards do you take", "open", "c"},    // a keyword hit is no menu ask
      {"do you have raita", "open", "r"},
      {"zinger burger price", "open", "z"},
      {"card?", "open", "c"},
      {"medicine price", "open", "m"},
  };
  for (const auto& c : cases) {
    Understanding u = shop.read(c.text);
    EXPECT_EQ(u.kind, c.kind) << c.text;
    if (*c.id) {
      EXPECT_EQ(u.faq.value("id", ""), c.id) << c.text;
    }
  }
  // Goods asked for plainly are goods, though an entry's keyword names them.
  Shop phones{rule("p", "Contact number", "phone, mobile, number")};
  EXPECT_EQ(phones.read("what kind of phones do you sell").kind, "menu");
  EXPECT_EQ(phones.read("mobile kis kis brand ke hain").kind, "menu");
  EXPECT_EQ(phones.read("which number do you have").faq.value("id", ""), "p");
  EXPECT_EQ(phones.read("what is your phone number").faq.value("id", ""), "p");
  Shop own{rule("p", "Our rates", "price list"), rule("q", "قیمت")};
  EXPECT_EQ(own.read("price list bhejo").faq.value("id", ""), "p");
  EXPECT_EQ(own.read("قیمت").faq.value("id", ""), "q");
}

// A word in Urdu or Devanagari letters is read as its outline: one such word
// like a rule in Latin letters is offered, not opened; two are enough. An
// emoji makes no Latin message an outline.
TEST(Understand, OutlineLikenessAcrossScripts) {
  Shop shop{rule("k", "Shami Kabab"), rule("p", "Chicken Pulao"), rule("x", "Contact us")};
  EXPECT_NE(shop.read("دکان کب کھلتی ہے").kind, "open");
  EXPECT_EQ(shop.read("شامی کباب").faq.value("id", ""), "k");
  EXPECT_NE(shop.read("you people sent me expired product 😡").kind, "open");
  EXPECT_EQ(shop.read("chicken pulao 😋").faq.value("id", ""), "p");
}

// A menu met by its title's words alone opens when that is all the message
// says; with more words its entries may not hold the answer, so it is offered.
TEST(Understand, MenuByItsTitleAlone) {
  Shop shop{rule("info", "Shop info"), rule("addr", "Address", "address", "info"),
            rule("bbq", "BBQ"), rule("tikka", "Chicken Tikka", "", "bbq")};
  EXPECT_EQ(shop.read("shop info").faq.value("id", ""), "info");
  EXPECT_EQ(shop.read("bbq").faq.value("id", ""), "bbq");
  EXPECT_EQ(shop.read("is your shop in gulshan or johar?").kind, "ask");
  EXPECT_EQ(shop.read("bbq kab tak milegi").kind, "ask");
  EXPECT_EQ(shop.read("shop address?").faq.value("id", ""), "addr");
}

// Two entries hit, the first owns the other's word in its own phrases; a rule
// meeting three words clearly ahead of the rest opens without a keyword.
TEST(Understand, ClearWinnersAmongEntries) {
  Shop shop{rule("buy", "Buying from us"),
            rule("cash", "Cash", "cash, cash on delivery, pay on delivery", "buy"),
            rule("areas", "Delivery / service areas", "delivery, home delivery", "buy"),
            rule("how", "ऑर्डर / बुकिंग कैसे करें", "", "buy"),
            rule("cancel", "ऑर्डर रद्द / बदलें", "", "buy")};
  Understanding u = shop.read("can i give cash to the delivery guy");
  EXPECT_EQ(u.kind, "open");
  EXPECT_EQ(u.faq.value("id", ""), "cash");
  EXPECT_EQ(shop.read("delivery to gulberg?").faq.value("id", ""), "areas");
  u = shop.read("ऑर्डर कैसे करें");
  EXPECT_EQ(u.kind, "open");
  EXPECT_EQ(u.faq.value("id", ""), "how");

  // A longer keyword hit wins over the part another rule hits, though that
  // rule's question meets more of the message.
  Shop order{rule("how", "Booking kaise karein", "booking kaise"),
             rule("cancel", "Cancel order", "booking kaise cancel")};
  u = order.read("booking kaise cancel karein");
  EXPECT_EQ(u.kind, "open");
  EXPECT_EQ(u.faq.value("id", ""), "cancel");
  EXPECT_EQ(order.read("booking kaise karein").faq.value("id", ""), "how");
}

// Random mixes of Latin, Urdu, Devanagari, digits of every script, emoji, controls
// and broken UTF-8: every message gets one of the defined answers.
TEST(Understand, AnyBytesGiveADefinedAnswer) {
  const char* const pieces[] = {"pizza",  " ",        "ڈیلیوری",   "क़ीमत",     "۳",    "३",
                                "١",      "😀",        "\xff",      "\xe0\xa4", "\x01", "#",
                                "option", "shikayat", ",",         "\t",       "İ",    "my orders",
                                "ऑ",      "ـ",        "price list"};
  Shop shop{rule("a1", "Pizza deal", "deal, ڈیل"), rule("a2", "Delivery time"),
            rule("b1", "Large pizza", "", "a1")};
  shop.extra = {"#c", "#o"};
  shop.orders_on = shop.complaints_on = true;
  std::mt19937 rng(3);
  const std::set<std::string> kinds{"none", "open", "token", "complaint", "complaint_detail",
                                    "ask",  "menu"};
  for (int n = 0; n < 2000; ++n) {
    std::string text;
    for (std::size_t k = rng() % 8; k > 0; --k) text += pieces[rng() % std::size(pieces)];
    for (const char* ctx : {"", "a1"}) {
      Understanding u = shop.read(text, ctx);
      ASSERT_TRUE(kinds.count(u.kind)) << text;
      if (u.kind == "ask") {
        ASSERT_TRUE(!u.options.empty() && u.options.size() <= 5) << text;
      }
      if (u.kind == "open") {
        ASSERT_TRUE(u.faq.is_object()) << text;
      }
    }
  }
}

// The catalogue's own words asked of the shop ("delivery", "cash", "how long")
// answer whatever keywords the owner gave: with "cash" and "tomorrow" on the
// delivery entry itself, asking one of them leads back to the same entry, and
// the message still ends with an answer.
TEST(Understand, OwnersKeywordsOnTheCatalogueWordsEndWithAnAnswer) {
  Shop shop{rule("d", "Delivery", "delivery, cash, tomorrow, before, arrive"),
            rule("t", "Time", "how long"), rule("c", "Pay at the door", "cash on delivery")};
  const std::set<std::string> kinds{"none", "open", "token", "complaint", "complaint_detail",
                                    "ask",  "menu"};
  for (const char* text : {"cash delivery?", "delivery tomorrow", "cash tomorrow?",
                           "will it arrive before Eid", "how long cash", "delivery cash kal"})
    EXPECT_TRUE(kinds.count(shop.read(text).kind)) << text;
}

TEST(Understand, LongMessageIsRead) {
  std::vector<Json> rules;
  for (int i = 0; i < 200; ++i)
    rules.push_back(rule("r" + std::to_string(i),
                         "Pizza deal number " + std::to_string(i) + " with extra cheese",
                         "deal" + std::to_string(i)));
  Shop shop{};
  for (auto& r : rules) shop.d["faqs"].push_back(std::move(r));
  std::string text;
  while (text.size() < 10000) text += "pizzaaa delivery kahan hai 😀 ڈیلیوری ";
  text += std::string(2000, 'x');  // one very long word too
  Understanding u = shop.read(text);
  EXPECT_EQ(u.kind, "ask");
  EXPECT_EQ(u.options.size(), 5u);
}

}  // namespace
}  // namespace qv
