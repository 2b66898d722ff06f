/*
 * Checks the business topics a shop can pick, from the built-in tables up to the replies a
 * customer gets. Catalogue tests read topics, categories and items as plain data, and the rule
 * tests turn a topic key plus a shop currency into an example rule tree. The switching tests run
 * svc_set_topic on a real store and compare the stored document, the activity lines and the
 * example cache before and after. The last tests send typed messages to the main menu of a built
 * tree and look at which rule opens. The interface language outlives a test, so tests that change
 * it put English back at their end.
 */
#include "rules/topics.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/regex.hpp"
#include "base/unicode.hpp"
#include "records/faq_record.hpp"
#include "rules/rule_services.hpp"
#include "rules/rule_tree.hpp"
#include "rules/topic_examples.hpp"
#include "support/store_account.hpp"
#include "text/languages.hpp"
#include "text/match_chars.hpp"
#include "text/matching.hpp"
#include "text/strings.hpp"
#include "text/understand.hpp"

namespace qv {
namespace {

// Key, icon and English name of every topic, in picker order.
const std::vector<std::array<std::string, 3>> kTopicList{
    {"restaurant", "🍛", "Restaurant (Desi food)"},
    {"fast_food", "🍔", "Fast food / Burgers"},
    {"pizza", "🍕", "Pizza"},
    {"biryani", "🍚", "Biryani / Pulao"},
    {"bbq", "🍢", "BBQ / Tikka"},
    {"bakery", "🎂", "Bakery & Cakes"},
    {"cafe", "☕", "Cafe / Coffee"},
    {"ice_cream", "🍦", "Ice cream / Desserts"},
    {"juice", "🥤", "Juice / Shakes corner"},
    {"sweets", "🍬", "Sweets / Mithai"},
    {"chinese", "🥡", "Chinese food"},
    {"home_kitchen", "🍱", "Home kitchen / Tiffin"},
    {"catering", "🍽️", "Catering service"},
    {"dairy", "🥛", "Milk shop / Dairy"},
    {"grocery", "🛒", "Grocery / Kiryana store"},
    {"fruits_veg", "🍎", "Fruits & Vegetables"},
    {"butcher", "🥩", "Meat shop / Butcher"},
    {"chicken_shop", "🐔", "Chicken shop"},
    {"fish", "🐟", "Fish / Seafood"},
    {"water", "💧", "Mineral water delivery"},
    {"mobile_shop", "📱", "Mobile shop"},
    {"computer_shop", "💻", "Computer / Laptop shop"},
    {"electronics", "📺", "Electronics / Home appliances"},
    {"clothing_men", "👔", "Men clothing"},
    {"boutique", "👗", "Ladies boutique"},
    {"kids_wear", "🧒", "Kids clothing"},
    {"toys", "🧸", "Toy shop"},
    {"shoes", "👟", "Shoes"},
    {"jewelry", "💍", "Jewellers (Gold)"},
    {"artificial_jewelry", "📿", "Artificial jewellery"},
    {"cosmetics", "💄", "Cosmetics"},
    {"perfume", "🌸", "Perfume / Attar"},
    {"watches", "⌚", "Watches"},
    {"optical", "👓", "Optical / Glasses"},
    {"bags", "👜", "Bags shop"},
    {"furniture", "🛋️", "Furniture"},
    {"home_decor", "🖼️", "Home decor"},
    {"hardware", "🔧", "Hardware store"},
    {"paint_shop", "🎨", "Paint shop"},
    {"electrical", "💡", "Electrical store"},
    {"sanitary", "🚿", "Sanitary store"},
    {"building_material", "🧱", "Building material"},
    {"stationery", "📚", "Stationery / Book shop"},
    {"gift_shop", "🎁", "Gift shop"},
    {"flower_shop", "💐", "Flower shop"},
    {"pharmacy", "💊", "Pharmacy / Medical store"},
    {"pet_shop", "🐶", "Pet shop"},
    {"sports_shop", "⚽", "Sports shop"},
    {"auto_parts", "🚗", "Auto parts"},
    {"tyre_shop", "🛞", "Tyre shop"},
    {"bike_shop", "🏍️", "Motorbike / Bicycle shop"},
    {"car_showroom", "🚘", "Car showroom"},
    {"fabric", "🧵", "Fabric / Cloth shop"},
    {"tailor", "✂️", "Tailor"},
    {"kitchenware", "🍳", "Kitchenware / Crockery"},
    {"solar", "☀️", "Solar panels"},
    {"cctv", "📹", "CCTV / Security systems"},
    {"printing", "🖨️", "Printing press / Flex"},
    {"mobile_repair", "🔧", "Mobile repair"},
    {"barber", "💈", "Barber / Men salon"},
    {"beauty_parlor", "💅", "Beauty parlor (Ladies)"},
    {"gym", "🏋️", "Gym / Fitness"},
    {"clinic", "🩺", "Clinic / Doctor"},
    {"dental", "🦷", "Dental clinic"},
    {"laboratory", "🧪", "Laboratory / Lab tests"},
    {"physio", "🦵", "Physiotherapy"},
    {"vet", "🐾", "Veterinary clinic"},
    {"school", "🏫", "School"},
    {"academy", "📖", "Tuition / Academy"},
    {"online_courses", "🎓", "Online courses / Coaching"},
    {"driving_school", "🚗", "Driving school"},
    {"daycare", "🧸", "Daycare"},
    {"real_estate", "🏠", "Real estate / Property dealer"},
    {"rent_a_car", "🚙", "Rent a car"},
    {"taxi", "🚕", "Taxi / Ride service"},
    {"courier", "📦", "Courier / Delivery service"},
    {"travel", "✈️", "Travel agency"},
    {"hotel", "🏨", "Hotel"},
    {"guest_house", "🏡", "Guest house"},
    {"wedding_hall", "💒", "Wedding hall / Marquee"},
    {"event_planner", "🎉", "Event planner"},
    {"photography", "📸", "Photography studio"},
    {"laundry", "🧺", "Laundry / Dry clean"},
    {"car_wash", "🚿", "Car wash"},
    {"mechanic", "🔩", "Car mechanic / Workshop"},
    {"ac_service", "❄️", "AC repair / Service"},
    {"electrician", "🔌", "Electrician"},
    {"plumber", "🚰", "Plumber"},
    {"cleaning", "🧹", "Home cleaning"},
    {"pest_control", "🪳", "Pest control"},
    {"movers", "🚚", "Packers & movers"},
    {"it_company", "💻", "IT / Software house"},
    {"marketing_agency", "📈", "Digital marketing agency"},
    {"internet", "📶", "Internet provider"},
    {"lawyer", "⚖️", "Lawyer / Legal services"},
    {"accountant", "🧾", "Accountant / Tax consultant"},
    {"charity", "🤲", "Charity / NGO"},
    {"lpg", "🔥", "LPG gas cylinder"},
    {"wholesale", "🏬", "Wholesale / Distributor"},
    {"mobile_accessories", "🎧", "Mobile accessories"},
    {"tea_stall", "🍵", "Tea stall / Dhaba"},
    {"shawarma", "🌯", "Shawarma / Rolls"},
    {"cosmetic_clinic", "✨", "Skin / Aesthetic clinic"},
    {"hostel", "🛏️", "Hostel"},
    {"furniture_repair", "🪚", "Carpenter / Wood work"},
    {"other", "🏢", "Other business"},
};

// Tells whether every topic of the list above is present, by count alone. Tests with fixed totals
// skip themselves when it is false, while the row by row checks still run on a shorter catalogue.
bool full_catalogue() { return TOPICS().size() == kTopicList.size(); }

// The smallest shop document the price and rule builders are given here: just a settings object
// with the order currency.
Json shop(std::string currency) { return Json{{"settings", {{"order_currency", currency}}}}; }

// A picker row is an array with the topic key in its first place. The order of the rows is kept,
// so a comparison with the result also checks the order of a search.
std::vector<std::string> keys_of(const Json& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r[0].get<std::string>());
  return out;
}

// ---- catalogue --------------------------------------------------------------

TEST(TopicCatalogue, BuiltInDataIsWellFormedAndInPickerOrder) {
  // Reads the two tables again instead of using TOPICS(), because only this result carries the
  // list of problems.
  TopicCatalogue c =
      read_topic_catalogue(topic_data_file("topics.tsv"), topic_data_file("topic_cats.tsv"));
  EXPECT_TRUE(c.problems.empty()) << ::testing::PrintToString(c.problems);
  ASSERT_EQ(c.topics.size(), TOPICS().size());
  std::size_t at = 0;
  // The position in kTopicList only moves forward, so the catalogue must be an ordered subsequence
  // of that list. A topic out of order runs the position to the end and fails the range check,
  // which must stop the test before the list is indexed.
  for (const auto& t : TOPICS()) {
    while (at < kTopicList.size() && kTopicList[at][0] != t.key) ++at;
    ASSERT_LT(at, kTopicList.size()) << t.key << " missing or out of order";
    EXPECT_EQ(t.icon, kTopicList[at][1]) << t.key;
    EXPECT_EQ(t.name, kTopicList[at][2]) << t.key;
    // Compares addresses, not contents: the lookup has to hand out the very element stored in
    // TOPICS(). A second topic with the same key would fail here, as one key cannot lead to two
    // elements.
    EXPECT_EQ(find_topic(t.key), &t);
    std::size_t items = 0;
    for (const auto& cat : t.cats) items += topic_category_items(cat).size();
    // Seven categories of five items make 35. The upper bound leaves room for two categories with
    // a sixth item.
    EXPECT_GE(items, 35u) << t.key;
    EXPECT_LE(items, 37u) << t.key;
  }
  // With equal sizes no key was lost or merged in the lookup table. The key for the shop's own
  // earlier rules is not a catalogue topic, so looking it up must give null.
  EXPECT_EQ(TOPIC_BY_KEY().size(), TOPICS().size());
  EXPECT_EQ(find_topic(TOPIC_OWN), nullptr);
  EXPECT_EQ(TOPIC_DATA().size(), TOPICS().size());
}

TEST(TopicCatalogue, PricesSitOnTheRoundingGrid) {
  // Every price passes a rupee shop unchanged, but for three 999-rupee deals.
  std::set<std::string> at_999;
  // Runs over whatever topics are present, so the grid rule is checked even when the exact list of
  // exceptions below is skipped.
  for (const auto& t : TOPICS())
    for (const auto& cat : t.cats)
      for (const auto& item : topic_category_items(cat)) {
        // 999 is off the grid and would come out as 1000, so it is collected by topic and item
        // name instead of compared. Unpriced items need no exception, since 0 stays 0.
        if (item.price == 999) {
          at_999.insert(t.key + ": " + item.name);
          continue;
        }
        EXPECT_EQ(topic_price(shop("PKR"), item.price), item.price) << t.key << ": " << item.name;
      }
  if (!full_catalogue()) GTEST_SKIP() << "catalogue incomplete";
  EXPECT_EQ(at_999.size(), 3u) << ::testing::PrintToString(at_999);
  EXPECT_TRUE(at_999.count("fast_food: Midnight Deal"));
  // With three entries in the set and one of them the Midnight Deal, the other two must belong to
  // pizza or shawarma, in whatever split.
  EXPECT_EQ(std::count_if(at_999.begin(), at_999.end(),
                          [](const std::string& s) {
                            return s.rfind("pizza: ", 0) == 0 || s.rfind("shawarma: ", 0) == 0;
                          }),
            2);
}

TEST(TopicCatalogue, Totals) {
  if (!full_catalogue()) GTEST_SKIP() << "catalogue incomplete";
  std::size_t cats = 0, six = 0, items = 0, unpriced = 0;
  for (const auto& t : TOPICS())
    for (const auto& cat : t.cats) {
      ++cats;
      // Counts the parsed items, not the raw text, so a change in how item texts are split shows
      // up in these totals too.
      auto list = topic_category_items(cat);
      six += list.size() == 6;
      items += list.size();
      for (const auto& i : list) unpriced += i.price == 0;
    }
  // The totals depend on each other: 106 topics with 7 categories each give 742, and 733
  // categories of five plus 9 of six give 3719 items. An item added to or removed from the tables
  // therefore changes several numbers here.
  EXPECT_EQ(cats, 742u);
  EXPECT_EQ(six, 9u);
  EXPECT_EQ(items, 3719u);
  EXPECT_EQ(unpriced, 944u);
  EXPECT_EQ(TOPICS().front().key, "restaurant");
  EXPECT_EQ(TOPICS().back().key, "other");
  EXPECT_EQ(find_topic("pizza"), &TOPICS()[2]);
}

TEST(TopicCatalogue, FastFoodRow) {
  const TopicTemplate* t = find_topic("fast_food");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->words, "fast food burger zinger fries shawarma");
  EXPECT_EQ(t->note, "Fresh banta hai, 15-20 minute mein tayyar.");
  EXPECT_EQ(t->cats[0].emoji, "🍔");
  EXPECT_EQ(t->cats[0].name, "Burgers");
  auto first = topic_category_items(t->cats[0]);
  EXPECT_EQ(first[0].name, "Zinger Burger");
  EXPECT_EQ(first[0].price, 550);
  // The same 36 priced items return as orderable rules in the tree test below, so a change to this
  // row of the table touches both.
  std::size_t priced = 0;
  for (const auto& cat : t->cats)
    for (const auto& i : topic_category_items(cat)) priced += i.price > 0;
  EXPECT_EQ(priced, 36u);
}

TEST(TopicCatalogue, SearchOverAllRows) {
  if (!full_catalogue()) GTEST_SKIP() << "catalogue incomplete";
  Json rows = topic_choices(Json::object());
  struct Case {
    std::string q;
    std::vector<std::string> keys;
  };
  // The words of a query may come in any order, and letter case does not count. Results stay in
  // picker order, not best match first, which is why cosmetics stands before car_showroom for
  // "car". "own" finds nothing here because these rows were made without a saved own set.
  std::vector<Case> cases{
      {"milk", {"dairy"}},
      {"doodh", {"dairy"}},
      {"FAST food", {"fast_food"}},
      {"food fast", {"fast_food"}},
      {"mobile repair", {"mobile_repair"}},
      {"car",
       {"cosmetics", "home_decor", "auto_parts", "car_showroom", "printing", "driving_school",
        "daycare", "rent_a_car", "car_wash", "mechanic", "furniture_repair"}},
      {"xyz", {}},
      {"own", {}},
      {"پیزا", {"pizza"}},
  };
  for (const auto& c : cases) EXPECT_EQ(keys_of(topic_search(c.q, rows)), c.keys) << c.q;
  // A saved own set adds a row of its own to the picker, and the search then finds it, even though
  // the set is empty.
  Json with_own = topic_choices(Json{{"topic_rules", {{"own", Json::array()}}}});
  EXPECT_EQ(keys_of(topic_search("own", with_own)), std::vector<std::string>{"own"});
  // A null, empty or blank query is no filter: all rows come back unchanged.
  for (const Json& q : {Json(), Json(""), Json("   ")}) EXPECT_EQ(topic_search(q, rows), rows);
}

TEST(TopicCatalogue, BrokenDataNamesTheRowAndField) {
  // One topic with exactly seven categories of five items, about the smallest input the reader
  // accepts. Each case below spoils one place in it.
  const std::string topics =
      "key\ticon\tname\tur\twords\tnote\n"
      "tea_stall\t🍵\tTea stall / Dhaba\tچائے کا ڈھابہ\ttea chai dhaba\tGaram chai.\n";
  std::string cats = "key\temoji\tname\titems\n";
  for (int i = 1; i <= 7; ++i)
    cats += "tea_stall_" + std::to_string(i) + "\t🍵\tCat " + std::to_string(i) +
            "\tA:10, B:20, C:30, D:0, E:50\n";
  // The base must have no problems of its own, or a case below could pass on a complaint its edit
  // did not cause.
  ASSERT_TRUE(read_topic_catalogue(topics, cats).problems.empty());
  struct Case {
    std::string from, to;
    bool in_cats;
    std::string problem;
  };
  std::vector<Case> cases{
      {"چائے کا ڈھابہ", "Chai ka dhaba", false, "topics.tsv:2: tea_stall: ur: "},
      {"tea chai dhaba", "Tea  chai", false, "topics.tsv:2: tea_stall: words: "},
      {"Garam chai.", "", false, "topics.tsv:2: tea_stall: note: "},
      {"\t🍵\tTea", "\t\tTea", false, "topics.tsv:2: tea_stall: icon: "},
      {"tea_stall\t", "Tea_Stall\t", false, "topics.tsv:2: "},
      {"Cat 3\tA:10, B:20", "Cat 3\tA:10, B:x", true, "topic_cats.tsv:4: tea_stall_3: items: "},
      {"Cat 3\tA:10, B:20", "Cat 3\tA:10, A:20", true,
       "topic_cats.tsv:4: tea_stall_3: items: item name 'A' repeats"},
      {"Cat 3\tA:10, B:20", "Cat 3\tA:10,B:20", true, "topic_cats.tsv:4: tea_stall_3: items: "},
      {"Cat 3\tA:10, B:20", "Cat 3\tA:10, Size: XL:20", true,
       "topic_cats.tsv:4: tea_stall_3: items: "},
      {"Cat 3\tA:10, B:20, C:30, D:0, E:50", "Cat 3\tA:10, B:20, C:30, D:0", true,
       "topic_cats.tsv:4: tea_stall_3: items: 4 items"},
      {"Cat 3\t", "\t", true, "topic_cats.tsv:4: tea_stall_3: name: "},
      {"tea_stall_7\t🍵", "tea_stall_8\t🍵", true, "topic_cats.tsv:8: tea_stall_8: key: "},
      {"tea_stall_7\t🍵\tCat 7\tA:10, B:20, C:30, D:0, E:50\n", "", true,
       "topics.tsv:2: tea_stall: cats: 6 categories"},
  };
  for (const auto& c : cases) {
    std::string t = topics, k = cats;
    std::string& target = c.in_cats ? k : t;
    auto at = target.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    // Replaces only the first occurrence, so the text to replace must be long enough to point at
    // the wanted row: "Cat 3" is part of it because the item text is the same in all seven rows.
    target.replace(at, c.from.size(), c.to);
    TopicCatalogue got = read_topic_catalogue(t, k);
    bool named = false;
    // One edit may lead to several problems, so it is enough that one of them starts with the
    // expected row and field. The wording after that prefix is free wherever the case does not
    // spell it out.
    for (const auto& p : got.problems) named = named || p.rfind(c.problem, 0) == 0;
    EXPECT_TRUE(named) << c.problem << " in " << ::testing::PrintToString(got.problems);
  }
}

// ---- picker, items and prices -----------------------------------------------

TEST(TopicPicker, RowsWithAndWithoutASavedOwnSet) {
  set_current_lang("en");
  // A null in place of the saved sets must read as no sets at all: no extra row, and the last
  // field of each row false.
  Json plain = topic_choices(Json{{"topic_rules", nullptr}});
  ASSERT_EQ(plain.size(), TOPICS().size());
  for (const auto& r : plain) EXPECT_FALSE(r[5].get<bool>());
  const Json* ff = nullptr;
  for (const auto& r : plain)
    if (r[0] == "fast_food") ff = &r;
  ASSERT_NE(ff, nullptr);
  // Pins the order of the fields in a row: key, icon, English name, Urdu name, search words, and
  // whether rules are saved for the topic. The other tests rely on these positions by number.
  EXPECT_EQ(*ff, Json::array({"fast_food", "🍔", "Fast food / Burgers", "فاسٹ فوڈ",
                              "fast food fast food burger zinger fries shawarma", false}));

  Json saved =
      topic_choices(Json{{"topic_rules", {{"own", Json::array()}, {"pizza", Json::array()}}}});
  // The own row exists only when such a set is saved, and it comes first, pushing the catalogue
  // rows down by one.
  ASSERT_EQ(saved.size(), TOPICS().size() + 1);
  EXPECT_EQ(saved[0], Json::array({"own", "🗂️", "My own rules (made before the topic)",
                                   "My own rules (made before the topic)",
                                   "own old purane mere apne", true}));
  // Saved means that the key is present, not that the set holds rules: the pizza set is an empty
  // array and still turns its flag on.
  for (std::size_t i = 1; i < saved.size(); ++i)
    EXPECT_EQ(saved[i][5].get<bool>(), saved[i][0] == "pizza");
}

TEST(TopicPicker, CurrentTopicAndLabel) {
  struct Case {
    Json stored;
    std::string topic;
  };
  // A stored topic counts only when it is a string that matches a key exactly. Nothing is trimmed
  // or lowercased here, so " pizza" gives no topic, while svc_set_topic does trim the key it is
  // handed. "own" is accepted even though this document holds no own set.
  std::vector<Case> cases{{"pizza", "pizza"}, {"own", "own"},   {"Pizza", ""},
                          {" pizza", ""},     {"bookshop", ""}, {Json(), ""},
                          {"", ""},           {7, ""},          {Json::array({"pizza"}), ""}};
  for (const auto& c : cases)
    EXPECT_EQ(current_topic(Json{{"settings", {{"business_topic", c.stored}}}}), c.topic)
        << c.stored.dump();
  EXPECT_EQ(current_topic(Json::object()), "");
  EXPECT_EQ(topic_label(nullptr), "");
  // Only Urdu has a topic name of its own. Hindi and Arabic fall back to the English one.
  for (const char* lang : {"en", "ro", "hi", "ar"}) {
    set_current_lang(lang);
    EXPECT_EQ(topic_label(find_topic("pizza")), "🍕 Pizza") << lang;
  }
  set_current_lang("ur");
  EXPECT_EQ(topic_label(find_topic("pizza")), "🍕 پیزا");
  set_current_lang("en");
}

TEST(TopicItems, ParsesItemTexts) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, double>> items;
  };
  // Items are separated by a comma and a space, and the last colon splits name from price. So
  // "A:10,B:20" is one item named "A:10,B", and "Size: XL:900" keeps its first colon. When the
  // part after the colon is no number, or the name would be empty, the whole text becomes the name
  // with price 0. Empty text gives one nameless item, not an empty list.
  std::vector<Case> cases{
      {"Roti:30, Naan:50", {{"Roti", 30}, {"Naan", 50}}},
      {" Tea : 40 ", {{"Tea", 40}}},
      {"A:10,B:20", {{"A:10,B", 20}}},
      {"Tea:free", {{"Tea:free", 0}}},
      {":100", {{":100", 0}}},
      {"Gift Wrap", {{"Gift Wrap", 0}}},
      {"Size: XL:900", {{"Size: XL", 900}}},
      {"", {{"", 0}}},
      {"Half:2.5, Big:1e3", {{"Half", 2.5}, {"Big", 1000}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, double>> got;
    for (const auto& i : topic_category_items({"", "", c.text})) got.emplace_back(i.name, i.price);
    EXPECT_EQ(got, c.items) << c.text;
  }
}

TEST(TopicPrice, RoundsInStepsInTheShopCurrency) {
  struct Case {
    std::string currency;
    double pkr, want;
  };
  // Steps grow with the amount: 0.1 below 10, 1 from 10, 5 in the hundreds and 50 from 1000. Ties
  // go to the even step: 1125 is 22.5 steps of 50 and becomes 1100, while 1175 is 23.5 steps and
  // becomes 1200. Any price above zero comes out at 0.5 or more, and zero or less gives 0, which
  // means unpriced.
  std::vector<Case> cases{
      {"PKR", 1000, 1000}, {"PKR", 999, 1000},  {"PKR", 1125, 1100}, {"PKR", 1075, 1100},
      {"PKR", 1175, 1200}, {"PKR", 99.5, 100},  {"PKR", 10, 10},     {"PKR", 9.96, 10},
      {"PKR", 9.95, 9.9},  {"PKR", 0.2, 0.5},   {"PKR", 0, 0},       {"PKR", -5, 0},
      {"USD", 30, 0.5},    {"USD", 1200, 4.3},  {"USD", 2200, 7.9},  {"USD", 4500, 16},
      {"AED", 1200, 16},   {"AED", 2200, 29},   {"AED", 4500, 59},   {"KWD", 1200, 1.3},
      {"KWD", 2200, 2.4},  {"KWD", 4500, 4.9},  {"INR", 30, 9.1},    {"INR", 1200, 365},
      {"INR", 2200, 665},  {"INR", 4500, 1350}, {"JPY", 30, 16},     {"JPY", 1200, 630},
      {"JPY", 2200, 1150}, {"JPY", 4500, 2350}, {"EUR", 1200, 3.9},  {"EUR", 2200, 7.2},
      {"EUR", 4500, 15},   {"KWD", 30, 0.5},    {"CAD", 4100, 20},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(topic_price(shop(c.currency), c.pkr), c.want) << c.currency << " " << c.pkr;
}

// ---- example rule tree ------------------------------------------------------

TEST(TopicRules, BuildsTheTreeForEachKindOfRow) {
  static const Regex kHex("[0-9a-f]{8}");
  struct Case {
    std::string key;
    std::size_t rules, priced, unpriced;
  };
  // The rule count is 10 menus, plus the items, plus 16 information entries. Restaurant has 10 +
  // 37 + 16 = 63, and other has 10 + 18 + 17 + 16 = 61, its items being partly unpriced.
  std::vector<Case> cases{{"restaurant", 63, 37, 0},
                          {"fast_food", 62, 36, 0},
                          {"real_estate", 61, 0, 35},
                          {"other", 61, 18, 17}};
  for (const char* lang : {"en", "ro"}) {
    set_current_lang(lang);
    const std::string pick = tr("topic_pick_below"), ask = tr("topic_ask_rate");
    for (const auto& c : cases) {
      const TopicTemplate& t = *find_topic(c.key);
      // The topic's note is added to item answers only in the "ro" language. In English the answer
      // stays without it.
      const std::string note = std::string(lang) == "ro" ? "\n" + t.note : "";
      Json rules = build_topic_rules(shop("PKR"), c.key);
      ASSERT_EQ(rules.size(), c.rules) << c.key;
      std::set<std::string> ids;
      std::size_t top = 0, priced = 0, unpriced = 0, entries = 0;
      std::string menu;  // the id of the menu rule above
      // The check leans on the order of the list: a menu rule comes first and its children follow
      // directly, so a child's parent must be the last menu id seen. A rule moved away from its
      // menu fails even when its parent id is right.
      for (const auto& r : rules) {
        EXPECT_EQ(r.size(), FAQ_FIELDS.size());
        std::string id = r["id"].get<std::string>();
        EXPECT_TRUE(kHex.matches(id)) << id;
        EXPECT_TRUE(ids.insert(id).second) << id;
        EXPECT_EQ(r["source"], "text");
        EXPECT_EQ(r["submenu_stay"], true);
        std::string q = r["question"].get<std::string>();
        if (r["parent"] == "") {
          ++top;
          menu = id;
          EXPECT_EQ(r["answer"], r["emoji"].get<std::string>() + " *" + q + "*\n" + pick);
          continue;
        }
        EXPECT_EQ(r["parent"], menu);
        // The category menus come before the information menus. Once more menus have passed than
        // the topic has categories, each child is an information entry, which can't be ordered and
        // counts as neither priced nor unpriced.
        if (top > t.cats.size()) {
          ++entries;
          EXPECT_FALSE(r["orderable"].get<bool>());
          continue;
        }
        EXPECT_EQ(r["keywords"], to_lower(q));
        // Orderable and priced go together: an item without a price is offered for reading only,
        // its answer ends with the request to ask for the rate, and it must not carry a currency
        // or ask for a quantity.
        if (r["orderable"].get<bool>()) {
          ++priced;
          EXPECT_EQ(r["answer"], "*" + q + "*" + note);
          EXPECT_TRUE(r["price_on"].get<bool>());
          EXPECT_GT(r["price"].get<double>(), 0);
          EXPECT_EQ(r["currency"], "PKR");
          EXPECT_TRUE(r["qty_ask"].get<bool>());
          EXPECT_EQ(r["qty_max"], 20);
        } else {
          ++unpriced;
          EXPECT_EQ(r["answer"], "*" + q + "*" + note + "\n" + ask);
          EXPECT_FALSE(r["price_on"].get<bool>());
          EXPECT_EQ(r["price"], 0);
          EXPECT_EQ(r["currency"], "");
          EXPECT_FALSE(r["qty_ask"].get<bool>());
        }
      }
      // Seven category menus and three information menus.
      EXPECT_EQ(top, 10u) << c.key;
      EXPECT_EQ(priced, c.priced) << c.key;
      EXPECT_EQ(unpriced, c.unpriced) << c.key;
      EXPECT_EQ(entries, 16u) << c.key;
    }
  }
  set_current_lang("en");
}

TEST(TopicRules, FastFoodWorkedExample) {
  set_current_lang("en");
  Json r = build_topic_rules(shop("PKR"), "fast_food");
  EXPECT_EQ(r[0]["question"], "Burgers");
  EXPECT_EQ(r[0]["answer"], "🍔 *Burgers*\nChoose below 👇");
  EXPECT_EQ(r[1]["question"], "Zinger Burger");
  EXPECT_EQ(r[1]["answer"], "*Zinger Burger*");
  EXPECT_EQ(r[1]["parent"], r[0]["id"]);
  EXPECT_EQ(r[1]["price"], 550);
  EXPECT_EQ(r[1]["keywords"], "zinger burger");
  // Index 43 follows from the sizes: 7 category menus and 36 items fill places 0 to 42, so the
  // first information menu stands at 43 and its first entry at 44.
  EXPECT_EQ(r[43]["question"], "Shop info");
  EXPECT_EQ(r[43]["answer"], "ℹ️ *Shop info*\nChoose below 👇");
  EXPECT_EQ(r[44]["answer"], "We are open every day 10:00 AM - 10:00 PM. (Write your timing here)");
  bool midnight = false;
  for (const auto& f : r)
    if (f["question"] == "Midnight Deal") midnight = f["price"] == 1000;
  EXPECT_TRUE(midnight);

  Json usd = build_topic_rules(shop("USD"), "fast_food");
  EXPECT_EQ(usd[1]["price"], 2.0);
  EXPECT_EQ(usd[1]["currency"], "USD");
  Json kwd = build_topic_rules(shop("KWD"), "restaurant");
  for (const auto& f : kwd) {
    if (f["question"] == "Roti") {
      // The lower limit of 0.5 at work: 30 rupees would be far less than that in this currency.
      EXPECT_EQ(f["price"], 0.5);
    }
  }

  set_current_lang("ro");
  Json ro = build_topic_rules(shop("PKR"), "fast_food");
  EXPECT_EQ(ro[0]["answer"], "🍔 *Burgers*\nNeeche se chunein 👇");
  EXPECT_EQ(ro[1]["answer"], "*Zinger Burger*\nFresh banta hai, 15-20 minute mein tayyar.");
  set_current_lang("en");
  // The own set is not a catalogue topic, so no example tree can be built for it. It can only be
  // restored from what was saved.
  EXPECT_THROW(build_topic_rules(shop("PKR"), "own"), std::exception);
}

// ---- switching topics -------------------------------------------------------

class TopicSwitchTest : public ::testing::Test, protected qvtest::StoreTest {
 protected:
  void SetUp() override { open_store(); }
  // Unbinds the account before destroying it, as the binding was made from a plain pointer to it.
  void TearDown() override { close_store(); }
  // Reads a fresh snapshot at each call and returns a copy, so a value taken before a switch does
  // not change with it.
  Json saved() { return doc()["topic_rules"]; }
  std::string topic() { return doc()["settings"]["business_topic"].get<std::string>(); }
};

TEST_F(TopicSwitchTest, NewAccountTakesTheExampleTree) {
  SvcResult r = svc_set_topic("fast_food");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message,
            "🍔 Fast food / Burgers chosen: 10 main rules (62 rules in all) are ready. Edit them in "
            "Rules.");
  // 10 menus, 36 items and 16 information entries. The message counts only the menus as main
  // rules.
  EXPECT_EQ(faqs().size(), 62u);
  EXPECT_EQ(saved(), Json::object());  // the untouched sample rule is not kept
  EXPECT_EQ(topic(), "fast_food");
  EXPECT_EQ(activity(), std::vector<std::string>{"Business topic: fast_food (new example rules)"});
}

// Walks own rules, fast food, pizza, fast food, own. Leaving a topic stores its current rules
// under its key, and coming back restores them. Comparing dumped text catches a changed field or
// id as well as a changed order.
TEST_F(TopicSwitchTest, RoundTripsRestoreEditedSetsExactly) {
  set_faqs(Json::array(
      {clean_faq_input(Json{{"id", "mine"}, {"question", "My rule"}, {"answer", "x"}})}));
  const std::string own = faqs().dump();
  ASSERT_TRUE(svc_set_topic(" fast_food ").ok);
  EXPECT_EQ(saved()["own"].dump(), own);

  // Edit the fast food rules, leave and come back.
  ASSERT_TRUE(svc_delete_faq(3).ok);
  // The deletion changes the number of rules, 62 to 61, and the move changes their order.
  // Restoring has to bring back both, not build a new example tree.
  ASSERT_TRUE(svc_move_faq(1, 1).ok);
  const std::string edited = faqs().dump();
  SvcResult pizza = svc_set_topic("pizza");
  EXPECT_EQ(pizza.message.find("🍕 Pizza chosen: 10 main rules"), 0u) << pizza.message;
  EXPECT_EQ(saved()["fast_food"].dump(), edited);

  mark_log();
  SvcResult back = svc_set_topic("fast_food");
  EXPECT_EQ(back.message,
            "🍔 Fast food / Burgers chosen: your saved rules of this topic are back (61 rules).");
  EXPECT_EQ(faqs().dump(), edited);
  // Restoring copies the set and does not take it out: the saved one stays in place while the same
  // rules are active. The pizza set, left without an edit, is kept as well.
  EXPECT_EQ(saved()["fast_food"].dump(), edited);
  EXPECT_TRUE(saved().contains("pizza"));
  EXPECT_EQ(activity(), std::vector<std::string>{"Business topic: fast_food (saved rules back)"});

  SvcResult mine = svc_set_topic("own");
  EXPECT_EQ(mine.message,
            "My own rules (made before the topic) chosen: your saved rules of this topic are back "
            "(1 rules).");
  EXPECT_EQ(faqs().dump(), own);
  EXPECT_EQ(topic(), "own");
}

TEST_F(TopicSwitchTest, BadOrRepeatedKeysChangeNothing) {
  ASSERT_TRUE(svc_set_topic("pizza").ok);
  const std::string before = doc().dump();
  mark_log();
  // Puts something in the example cache, so that the check further down can tell a cache left
  // alone from one that was never filled.
  topic_example_set("pizza");
  // "own" is refused because no own set was saved: the new account held nothing but its untouched
  // sample rule, which is not kept on a switch. Values that are not strings get the same answer as
  // unknown names.
  for (const Json& key : {Json(), Json(""), Json("Pizza"), Json("own"), Json(7),
                          Json::array({"pizza"}), Json("no_such")}) {
    SvcResult r = svc_set_topic(key);
    EXPECT_FALSE(r.ok) << key.dump();
    EXPECT_EQ(r.message, "Choose a topic from the list.");
  }
  // The trailing space is trimmed, so this is the current topic again. That counts as success but
  // must neither rebuild the rules, which would lose edits, nor write a log line.
  SvcResult same = svc_set_topic("pizza ");
  EXPECT_TRUE(same.ok);
  EXPECT_EQ(same.message, "🍕 Pizza is already chosen.");
  EXPECT_EQ(doc().dump(), before);
  EXPECT_TRUE(activity().empty());
  EXPECT_GT(topic_example_cache_size(), 0u);  // only a done switch empties it
  ASSERT_TRUE(svc_set_topic("bbq").ok);
  EXPECT_EQ(topic_example_cache_size(), 0u);
}

TEST_F(TopicSwitchTest, AFailedSaveLogsNothingAndKeepsTheCache) {
  ASSERT_TRUE(svc_set_topic("pizza").ok);
  const std::string file = qvtest::read_file(tmp / "acc" / "bot_data.json");
  topic_example_set("pizza");
  mark_log();
  // The hook throws at both named steps, so the save fails whichever of the two it reaches. It
  // belongs to the Database class, not to this account, and has to be cleared again before
  // anything else saves.
  Database::set_save_step_hook([](std::string_view step) {
    if (step == "appended" || step == "written")
      throw std::runtime_error("No space left on device");
  });
  EXPECT_THROW((void)svc_set_topic("bbq"), std::runtime_error);
  Database::set_save_step_hook({});
  // The stored file must be the same byte for byte. The cache and the log follow the save: neither
  // may act as if the switch had happened.
  EXPECT_EQ(qvtest::read_file(tmp / "acc" / "bot_data.json"), file);
  EXPECT_GT(topic_example_cache_size(), 0u);
  EXPECT_TRUE(activity().empty());
}

TEST_F(TopicSwitchTest, AStaleStoredTopicSendsOwnRulesToTheOwnSet) {
  DB().tx([](Json& d) {
    // Neither value has the expected type: the topic is an array and the saved sets are a string.
    // The switch must still work, taking the current rules as the shop's own and replacing the
    // broken value with an object.
    d["settings"]["business_topic"] = Json::array({1});
    d["topic_rules"] = "broken";
    d["faqs"].push_back(clean_faq_input(Json{{"question", "Mine"}, {"answer", "x"}}));
  });
  ASSERT_TRUE(svc_set_topic("bakery").ok);
  EXPECT_EQ(saved()["own"].size(), 2u);  // the sample rule goes along
  EXPECT_EQ(topic(), "bakery");
}

// ---- example texts ----------------------------------------------------------

class TopicExampleTest : public TopicSwitchTest {
 protected:
  // This override replaces the one of the switch fixture, so the store has to be opened here
  // again. TearDown is inherited and closes it.
  void SetUp() override {
    open_store();
    init_topics();
  }
  // Writes the setting straight into the document. Unlike svc_set_topic it leaves the rules alone
  // and accepts values that are no topic, which the tests below need.
  void set_topic(const Json& v) {
    DB().tx([&](Json& d) { d["settings"]["business_topic"] = v; });
  }
};

TEST_F(TopicExampleTest, ExampleWordsFollowTheTopic) {
  const std::string words =
      "Ali Snacks|Zinger Burger|Chicken burger|Burgers|Zinger|Pepsi|kabab|Nashta "
      "deal|Samosa|samose|Chicken Burger";
  struct Case {
    std::string topic, text;
  };
  // The phrases map one to one between the bars. A whole phrase wins over a word inside it:
  // "Zinger Burger" is replaced once, although "Zinger" alone also stands for an item. Letter case
  // counts: "Chicken burger" is a known phrase, but in "Chicken Burger" only "Burger" is, which
  // gives "Chicken Zinger Burger".
  std::vector<Case> cases{
      {"fast_food",
       "Ali Fast food|Zinger Burger|Beef Burger|Burgers|Zinger Burger|Fresh Lime|2 pc "
       "Chicken|Regular Fries|"
       "Chicken Shawarma|chicken shawarma|Chicken Zinger Burger"},
      {"real_estate",
       "Ali Real estate|5 Marla House|10 Marla House|Houses for Sale|5 Marla House|Price Trend|5 "
       "Marla Plot|"
       "1 Bed Apartment|5 Marla (rent)|5 marla (rent)|Chicken 5 Marla House"},
      {"jewelry",
       "Ali Jewellers|Silver Ring|Silver Bracelet|Rings|Silver Ring|Plating|Gold Tops|Gold Bangles "
       "(pair)|"
       "Gold Necklace Set|gold necklace set|Chicken Silver Ring"},
  };
  for (const auto& c : cases) {
    set_topic(c.topic);
    EXPECT_EQ(topic_example(words), c.text) << c.topic;
  }
  set_topic("fast_food");
  // Names change and amounts do not, so the price stays Rs. 50. The keyword appears twice because
  // "samosa" and "samose" both turn into the same item name.
  EXPECT_EQ(tr("ex_rule_keywords"),
            "Question 'Chicken Shawarma ki price', keywords 'chicken shawarma, chicken shawarma, "
            "rate', answer "
            "'Chicken Shawarma Rs. 50 ka hai.'");
  EXPECT_EQ(topic_example("samose ka rate kya hai"), "chicken shawarma ka rate kya hai");
  // Only whole words are replaced. "samosay" is a known spelling, but "samosas" is not and stays
  // as it is.
  EXPECT_EQ(topic_example("samosay, Samosa ki price, samosas"),
            "chicken shawarma, Chicken Shawarma ki price, samosas");
  EXPECT_EQ(tr("ex_ai_enabled"),
            "On: a customer who writes 'chicken shawarma ka rate' or 'chicken shawarma ki qeemat' "
            "gets the "
            "Chicken Shawarma rule, even without a matching keyword.");
  // Two spellings of the word in Arabic script, one with a final letter more. The longer one has
  // to be matched whole, or its last letter would be left standing behind the new name.
  EXPECT_EQ(topic_example("\u0633\u0645\u0648\u0633\u06C1 \u0633\u0645\u0648\u0633"),
            "Chicken Shawarma Chicken Shawarma");
  // Text that looks like a group reference of a regular expression must pass through unchanged.
  EXPECT_EQ(topic_example("$1 \\1 Pepsi"), "$1 \\1 Fresh Lime");
  // The drink and the snack get new names but keep their example prices, so the sum still holds:
  // 100 + 300 = 400.
  EXPECT_EQ(tr("ex_delivery_charge")
                .rfind("150 -> Fresh Lime Rs. 100 + 2 pc Chicken Rs. 300 = Rs. 400", 0),
            0u)
      << tr("ex_delivery_charge");
  // Only "ex_" texts, and placeholders are filled after the rewrite.
  for (const char* key : {"ph_bot_name", "hint_cart", "dlg_emoji_search"}) {
    set_topic("");
    std::string plain = tr(key);
    set_topic("fast_food");
    EXPECT_EQ(tr(key), plain) << key;
  }
}

TEST_F(TopicExampleTest, TextsStayWithoutATopicOrAccount) {
  const std::string text = "Zinger Burger and Pepsi";
  // None of these is a catalogue key as it stands, so the text must come back unchanged.
  for (const Json& v : {Json(""), Json("own"), Json(" pizza"), Json("Pizza"), Json(), Json(5)}) {
    clear_topic_examples();
    set_topic(v);
    EXPECT_EQ(topic_example(text), text) << v.dump();
    // The lookup leaves one entry even when there is no example set for the topic. The cache is
    // cleared at the top of each round so that the count belongs to this value alone.
    EXPECT_EQ(topic_example_cache_size(), 1u) << v.dump();
    EXPECT_EQ(topic_example_set(v.is_string() ? v.get<std::string>() : ""), nullptr);
  }
  // With the thread's account unbound, the lookup has to ask the resolver, which throws. A text
  // must then come out in its plain form instead of passing the exception on. The later reset in
  // TearDown finds an empty pointer and does nothing.
  bind.reset();
  set_selected_account_resolver([]() -> AccountCore* { throw std::runtime_error("no account"); });
  EXPECT_EQ(topic_example(text), text);
  EXPECT_EQ(tr("ex_rule_keywords"),
            "Question 'Samosa ki price', keywords 'samosa, samose, rate', answer 'Samosa Rs. 50 ka "
            "hai.'");
  // The resolver is not part of the fixture, so it has to be taken out here or it would stay for
  // the tests that follow.
  set_selected_account_resolver({});
}

TEST_F(TopicExampleTest, ManyThreadsLookUpWhileTopicsSwitch) {
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  // The three texts a reader can meet: the plain one before the first switch, and one for each of
  // the two topics. Anything else would mean that a reader saw a half-made or mixed example set.
  const std::vector<std::string> allowed{"Question 'Samosa ki price'",
                                         "Question 'Chicken Shawarma ki price'",
                                         "Question 'Chicken Pulao ki price'"};
  for (int i = 0; i < 4; ++i)
    readers.emplace_back([&, acc = acc.get()] {
      // An account is bound per thread, so the binding made in SetUp does not reach the readers
      // and each of them makes its own.
      using_account bound(acc);
      while (!stop) {
        std::string t = tr("ex_rule_keywords");
        bool ok = false;
        for (const auto& a : allowed) ok = ok || t.rfind(a, 0) == 0;
        if (!ok) ++bad;
      }
    });
  for (int i = 0; i < 20; ++i) {
    // Starts with biryani and alternates, so all 20 calls are real switches and none ends early as
    // already chosen. The extra clear empties the cache once more while readers may be using it.
    EXPECT_TRUE(svc_set_topic(i % 2 ? "fast_food" : "biryani").ok);
    clear_topic_examples();
  }
  stop = true;
  // The readers hold a plain pointer to the account, so they must be finished before TearDown
  // destroys it. The joins also make the count below final.
  for (auto& t : readers) t.join();
  EXPECT_EQ(bad, 0);
}

// --- the information entries against what customers type ---

// What a customer at the main menu of a fresh example tree gets for `text`.
// The main menu of a rule tree, made once for the many messages read at it.
struct MainMenu {
  // A copy of the rules, declared before the pointers into it. The caller's list may go away, but
  // this document must not be changed after construction.
  Json doc;
  // The rules without a parent, in list order. The menu's tokens are filled in the same loop, so
  // place i in both means the same rule.
  std::vector<const Json*> level;
  MenuView menu;

  explicit MainMenu(const Json& rules) : doc(Json{{"faqs", rules}}) {
    for (const Json& f : doc["faqs"])
      if (f.value("parent", "") == "") {
        level.push_back(&f);
        menu.tokens.push_back("#r:" + f.value("id", ""));
      }
  }
  MainMenu(const MainMenu&) = delete;  // level points into doc
  Understanding read(const std::string& text) const { return understand(doc, text, level, menu); }
};

// Copies the rules and builds a menu for one message only. A loop over many messages at the same
// tree should keep one MainMenu instead.
Understanding read_main(const Json& rules, const std::string& text) {
  return MainMenu(rules).read(text);
}

// Puts a result into one line for comparing and for failure messages: "open Shop info" for an
// opened rule, or the kind followed by the offered questions, as in "ask | A | B".
std::string outcome(const Understanding& u) {
  if (u.kind == "open") return "open " + u.faq.value("question", "");
  std::string out = u.kind;
  for (const Json& o : u.options) out += " | " + o.value("question", "");
  return out;
}

// The commonest questions of real shops, as they type them, open their entry.
TEST(TopicInfo, CommonQuestionsOpenTheirEntry) {
  struct Case {
    const char* topic;
    const char* lang;
    const char* text;
    const char* entry;  // question key of the entry that must open
  } cases[] = {
      {"fast_food", "en", "timing", "ti_hours"},
      {"fast_food", "en", "address", "ti_address"},
      {"fast_food", "en", "delivery", "ti_delivery"},
      {"fast_food", "ro", "timing kya hai", "ti_hours"},
      {"fast_food", "ro", "order kaise karein", "ti_how"},
      {"pharmacy", "ur", "jazzcash", "ti_wallet"},
      {"pharmacy", "ur", "address kya hai", "ti_address"},
      {"pharmacy", "ur", "bank", "ti_bank"},
      {"pharmacy", "ur", "ٹائمنگ", "ti_hours"},
      {"pharmacy", "ur", "ڈیلیوری", "ti_delivery"},
      {"grocery", "hi", "timing", "ti_hours"},
      {"grocery", "hi", "पता", "ti_address"},
      {"restaurant", "ar", "address", "ti_address"},
      {"restaurant", "ar", "العنوان", "ti_address"},
      {"restaurant", "ar", "easypaisa", "ti_wallet"},
  };
  for (const auto& c : cases) {
    set_current_lang(c.lang);
    const Json rules = build_topic_rules(shop("PKR"), c.topic);
    // The expected question is translated in the language set for the case, the same one the tree
    // was built in. Latin spellings such as "jazzcash" must work in the Urdu, Hindi and Arabic
    // sets too.
    EXPECT_EQ(outcome(read_main(rules, c.text)), "open " + tr(c.entry))
        << c.topic << " / " << c.lang << ": " << c.text;
  }
  set_current_lang("en");
}

// A rule keeps its keywords up to a limit: the words of each entry, in every
// set, fit it whole, so none written in the table is silently left out.
TEST(TopicInfoKeywords, EveryEntryKeepsAllItsWordsInEverySet) {
  for (const TopicInfoMenu& m : TOPIC_INFO())
    for (const TopicInfoEntry& e : m.entries)
      for (const char* lang : {"en", "ro", "ur", "hi", "ar"}) {
        // English and "ro" have no script of their own in the table and use the Latin words alone.
        // For the other three, the words in their own script come first and the Latin ones after
        // them, joined by a comma.
        const std::string_view own = std::string_view(lang) == "ur"   ? e.ur
                                     : std::string_view(lang) == "hi" ? e.hi
                                     : std::string_view(lang) == "ar" ? e.ar
                                                                      : std::string_view();
        const std::string whole =
            own.empty() ? std::string(e.latin) : std::string(own) + ", " + std::string(e.latin);
        EXPECT_EQ(topic_info_keywords(e, lang), whole)
            << e.question << " in " << lang << ": " << char_count(whole) << " characters";
      }
}

// Every topic in every language: each keyword of each information entry opens
// that entry from the main menu, and no menu shares a word with its first entry.
// One test per language and eighth of the topics, so they run side by side
// (each some 75,000 messages, slow in a sanitizer build).
constexpr std::size_t kTopicShards = 8;
// The parameters are the language and the shard, a number from 0 to kTopicShards - 1.
class TopicInfoWords : public ::testing::TestWithParam<std::tuple<const char*, std::size_t>> {};

TEST_P(TopicInfoWords, EveryTopicOpensEachEntryByItsWords) {
  std::vector<std::string> wrong;
  std::size_t tried = 0;
  {
    const auto [lang, shard] = GetParam();
    set_current_lang(lang);
    // Every question text that belongs to the information menus, titles included. A rule whose
    // question is not in here is one of the shop's own. The texts are translated, so the set must
    // be built after the language is chosen.
    std::set<std::string> info_questions;
    for (const TopicInfoMenu& m : TOPIC_INFO()) {
      info_questions.insert(tr(m.title));
      for (const TopicInfoEntry& e : m.entries) info_questions.insert(tr(e.question));
    }
    // Steps through the topics by the number of shards: shard 3 takes topics 3, 11, 19 and so on.
    // Together the shards cover each topic once, without any of them knowing how many there are.
    for (std::size_t ti = shard; ti < TOPICS().size(); ti += kTopicShards) {
      const TopicTemplate& t = TOPICS()[ti];
      const Json rules = build_topic_rules(shop("PKR"), t.key);
      // Built once per topic, as every keyword below is read at the same menu.
      const MainMenu main(rules);
      for (const TopicInfoMenu& m : TOPIC_INFO()) {
        const OptionWords menu_words = option_words(Json{{"question", tr(m.title)}});
        // Question and keywords together, the same parts that the rule in the tree is matched by.
        // The title of the menu is compared with both.
        const Json first = Json{{"question", tr(m.entries.front().question)},
                                {"keywords", topic_info_keywords(m.entries.front(), lang)}};
        for (const std::string& w : option_words(first).q)
          if (std::find(menu_words.q.begin(), menu_words.q.end(), w) != menu_words.q.end())
            wrong.push_back(std::string(lang) + " " + t.key + ": menu " + tr(m.title) +
                            " shares \"" + w + "\" with its first entry");
        for (const TopicInfoEntry& e : m.entries) {
          std::string words = topic_info_keywords(e, lang);
          // Cuts the list at its commas. For "timing, hours" the first comma is at 6 and the next
          // piece starts at 7. No further comma is found, so the end is taken as 13, and start
          // becomes 14 and ends the loop. Without the limit to the size, the missing comma would
          // not give a usable end.
          for (std::size_t start = 0; start <= words.size();) {
            std::size_t comma = std::min(words.find(',', start), words.size());
            const std::string w = trim(std::string_view(words).substr(start, comma - start));
            start = comma + 1;
            if (w.empty()) continue;
            ++tried;
            const Understanding u = main.read(w);
            if (u.kind == "open" && u.faq.value("question", "") == tr(e.question)) continue;
            // The shop's own rule that the customer named ("Home Delivery" of a
            // grocery for "home delivery") may answer instead, or be offered
            // beside the entry.
            auto names_word = [&](const Json& f) {
              // The spaces around both texts make this a match of whole words: "bank" is found in
              // "my bank" but not in "banking". The typed words must appear together and in the
              // same order.
              const std::string q = f.value("question", "");
              return !info_questions.contains(q) &&
                     (" " + matchchars::lower_text(q) + " ")
                             .find(" " + matchchars::lower_text(w) + " ") != std::string::npos;
            };
            // Opening another information entry is still wrong, since names_word accepts only the
            // shop's own rules.
            if (u.kind == "open" && names_word(u.faq)) continue;
            // A looser test than names_word: one word in common with the rule's question or
            // keywords is enough, because here the rule is only offered and not opened.
            auto shares_word = [&](const Json& f) {
              const OptionWords own = option_words(f);
              return !info_questions.contains(f.value("question", "")) &&
                     std::any_of(own.q.begin(), own.q.end(), [&](const std::string& x) {
                       const std::vector<std::string> typed = norm_words(w);
                       return std::find(typed.begin(), typed.end(), x) != typed.end();
                     });
            };
            // A list of choices passes only if both are in it: a rule of the shop that explains
            // why the bot had to ask, and the entry itself, so the customer can still reach it.
            if (u.kind == "ask" && std::any_of(u.options.begin(), u.options.end(), shares_word) &&
                std::any_of(u.options.begin(), u.options.end(), [&](const Json& f) {
                  return f.value("question", "") == tr(e.question);
                }))
              continue;
            wrong.push_back(std::string(lang) + " " + t.key + ": \"" + w + "\" gives " +
                            outcome(u));
          }
        }
      }
    }
  }
  set_current_lang("en");
  // Guards against a loop that tried hardly anything and so found no mistakes. Each shard has at
  // least 106 / 8 = 13 topics, and with 16 entries and more than two words each on average it has
  // to pass 13 * 16 * 2 = 416 tries.
  EXPECT_GT(tried, 106u / kTopicShards * 16u * 2u);
  std::string shown;
  // Keeps the message to 60 lines at most by taking samples across the whole list: 600 wrong
  // answers give a step of 11 and 55 lines, while fewer than 60 are all shown.
  for (std::size_t i = 0; i < wrong.size(); i += 1 + wrong.size() / 60) shown += wrong[i] + "\n";
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong answers, the first ones:\n" << shown;
}

// Five languages times eight shards make 40 tests.
INSTANTIATE_TEST_SUITE_P(
    EveryLanguage, TopicInfoWords,
    ::testing::Combine(::testing::Values("en", "ro", "ur", "hi", "ar"),
                       ::testing::Range<std::size_t>(0, kTopicShards)),
    [](const ::testing::TestParamInfo<std::tuple<const char*, std::size_t>>& p) {
      // Gives names like "ur_3", so one language or shard can be run by a filter. GoogleTest
      // accepts only letters, digits and underscores in such a name.
      return std::string(std::get<0>(p.param)) + "_" + std::to_string(std::get<1>(p.param));
    });

}  // namespace
}  // namespace qv
