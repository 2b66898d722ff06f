#pragma once
// The offline menu matcher: what a customer's free text at one menu level asks
// for (a rule, a menu entry, a complaint, a choice among a few rules, or nothing),
// from the account's own rules and the word tools alone. It decides and changes
// nothing.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"

namespace qv {

// --- Option words and option scoring -------------------------------------------

struct OptionWords {
  std::vector<std::string> q;    // content words of the question, in order, repeats kept
  std::vector<std::string> kws;  // keywords, trimmed and lower-cased, in order
};
OptionWords option_words(const Json& f);

struct OptionScore {
  std::vector<std::string> matched;  // words of q alike to some message word, repeats kept
  std::vector<std::string> q;
  bool hit_kw = false;  // a keyword is the whole message or a whole word of it
};
// `words`: the message's lower-case Latin words; `raw_lower`: the whole message in
// lower case.
OptionScore score_option(const std::vector<std::string>& words, std::string_view raw_lower,
                         const Json& f);

// --- Understanding a message -------------------------------------------------

inline constexpr std::array<std::string_view, 7> MY_ORDERS_PHRASES{
    "orders", "my orders", "mere orders", "mera order", "mere order", "order list", "my order"};
inline constexpr std::array<std::string_view, 4> COMPLAINT_CUE_WORDS{"complaint", "shikayat",
                                                                     "shikayt", "complain"};

// Words that, beside the cue words above, make a message a complaint about
// whatever else it names ("the delivery boy was rude", "you charged the
// delivery fee twice"): a rule whose keyword hit holds one goes before the rules
// that only meet the subject. Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 155> COMPLAINT_WORDS{
    "complained",    "rude",        "twice",      "damaged",    "broken",
    "missing",       "expired",     "stale",      "refund",     "cheated",
    "cheating",      "fraud",       "worst",      "pathetic",   "unprofessional",
    "disappointed",  "overcharged", "defective",  "rotten",     "spoiled",
    "burnt",         "badtameez",   "badtameezi", "dhoka",      "ghatiya",
    "bakwas",        "toota",       "tuta",       "kharab",     "شکایت",
    "کمپلینٹ",       "بدتمیز",      "بدتمیزی",    "ٹوٹا",       "خراب",
    "ایکسپائر",      "باسی",        "دھوکہ",      "دھوکا",      "گھٹیا",
    "ریفنڈ",         "शिकायत",      "कंप्लेंट",       "बदतमीज",     "बदतमीज़",
    "टूटा",           "खराब",        "एक्सपायर",    "बासी",       "धोखा",
    "घटिया",         "रिफंड",        "شكوى",       "شكوة",       "مكسور",
    "تالف",          "منتهي",       "استرجاع",    "استرداد",    "نصب",
    "مرتين",         "وقح",         "خربان",      "बदतमीज़ी",    "बदतमीजी",
    "گڑبڑ",          "مقطوع",       "wa7esh",     "بکواس",      "बकवास",
    "बेकार",          "أسوأ",        "اسوأ",       "زفت",        "سيئة",
    "wasted",        "تأخر",        "عطل",        "مغشوش",      "مغشوشة",
    "ناقص",          "محروق",       "محروقة",     "خربانة",     "unacceptable",
    "terrible",      "horrible",    "disgusting", "ridiculous", "انكسر",
    "وانكسر",        "ممزق",        "upset",      "buri",       "bura",
    "bure",          "mayoos",      "mayus",      "mayoosi",    "مایوس",
    "مایوسی",        "निराश",       "naraz",      "ناراض",      "नाराज",
    "disappointing", "poor",        "lousy",      "awful",      "بری",
    "बुरा",           "बुरी",         "رمى",        "رمت",        "أدب",
    "ادب",           "وقحين",       "وقحة",       "حرقت",       "خربتو",
    "خربتوا",        "تأخرتوا",     "تأخرتو",     "خامجة",      "معفنة",
    "متعفنة",        "معفن",        "متعفن",      "خايبة",      "مهرسة",
    "مضروبة",        "بقع",         "تتقشر",      "يتقشر",      "بيزعق",
    "يزعق",          "بالغصب",      "حسبتوا",     "خصمتوا",     "عوج",
    "معوج",          "وعدتوني",     "promised",   "ghayab",     "gayab",
    "rukha",         "rookha",      "غائب",       "गायब",       "روکھا",
    "रूखा",           "phenk",       "phaink",     "پھینک",      "फेंक"};

// Words of one's health, and of it told bad ("ammi ki tabiyat kharab hai",
// "पापा की तबीयत ठीक नहीं"): the reason for asking, no complaint. Compared
// in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 14> HEALTH_WORDS{
    "tabiyat", "tabiat", "tabeeyat", "tabyat", "tabiyet", "tabeeat", "طبیعت",
    "तबीयत",   "तबियत",  "तबीअत",    "sehat",  "صحت",     "सेहत",     "health"};
inline constexpr std::array<std::string_view, 8> HEALTH_BAD_WORDS{
    "kharab", "kharaab", "خراب", "खराब", "ख़राब", "theek", "ٹھیک", "ठीक"};

// The customer's family, whose things told broken are theirs, not the
// shop's goods ("abbu ki machine kharab", "grandma's BP machine stopped").
inline constexpr std::array<std::string_view, 52> KIN_WORDS{
    "ammi", "ammy",   "ami",     "abbu",    "abu",    "nani",        "dadi",        "nana",
    "dada", "walid",  "walida",  "امی",     "ابو",    "ابا",         "نانی",        "دادی",
    "نانا", "دادا",   "والد",    "والدہ",   "मम्मी",   "पापा",        "माँ",          "मां",
    "नानी", "दादी",   "नाना",    "दादा",    "पिताजी", "माताजी",      "mom",         "mother",
    "dad",  "father", "grandma", "grandpa", "granny", "grandmother", "grandfather", "mum",
    "أبوي", "ابوي",   "أمي",     "امي",     "جدتي",   "جدي",         "الوالد",      "الوالدة",
    "papa", "mummy",  "amma",    "ammaa"};
// The customer's own means of paying, coming or reaching the shop, told
// broken as the reason for an ask ("ATM kharab hai", "गाड़ी खराब है").
inline constexpr std::array<std::string_view, 40> OWN_MEANS_WORDS{
    "atm",     "bijli",  "light",      "internet",   "wifi",       "net",      "gaadi",   "gari",
    "bike",    "car",    "scooty",     "ایم",        "بجلی",       "لائٹ",     "انٹرنیٹ", "گاڑی",
    "बिजली",   "लाइट",   "इंटरनेट",      "गाड़ी",       "एटीएम",      "الكهرباء", "الكهربا", "النت",
    "السيارة", "سيارتي", "الصراف",     "wallet",     "app",        "card",     "स्कूटी",    "سکوٹی",
    "बाइक",    "بائیک",  "motorcycle", "मोटरसाइकिल", "موٹرسائیکل", "موتري",    "السياره", "عربيتي"};
// Words of a thing broken down ("kharab", "stopped", "خربت"), and the words
// around them, which a keyword hit made of them alone only tells.
inline constexpr std::array<std::string_view, 14> BROKE_DOWN_WORDS{
    "kharab", "kharaab", "خراب", "खराब",  "ख़राब", "stopped", "broke",
    "broken", "خربت",    "خرب",  "خربان", "تعطل", "عطلان",   "معطل"};
inline constexpr std::array<std::string_view, 12> BROKE_DOWN_AROUND_WORDS{
    "working", "ho", "gayi", "gaya", "gai", "گئی", "گیا", "गई", "गया", "hai", "ہے", "है"};

// Words of a phone as the goods: bought or gone wrong. Compared in the
// matcher's Latin letters.
inline constexpr std::array<std::string_view, 39> PHONE_TROUBLE_WORDS{
    "problem", "issue",  "broke",   "broken", "cracked", "faulty", "bought", "masla",
    "masle",   "kharab", "kharaab", "toota",  "tuta",    "toot",   "مسئلہ",  "مسئلے",
    "خراب",    "ٹوٹا",   "ٹوٹ",     "प्रॉब्लम", "दिक्कत",   "समस्या",  "खराब",   "टूटा",
    "टूट",      "مشكلة",  "مشكله",   "خرب",    "خربان",   "مكسور",  "مكسورة", "انكسر",
    "اشتريته", "صلحت",   "تصلح",    "يشحن",   "شاشته",   "معطل",   "عطلان"};

// Words beside a phone that ask of it as the goods, with HAVE_WORDS and
// SELL_WORDS: one bought, its accessories, repair or screen, other devices
// ("naya mobile lena hai", "تصليح الجوال"). Not "new": "انا جديد على الجوال" is
// new to phones. Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 32> PHONE_GOODS_WORDS{
    "options",   "option",  "accessories", "accessory", "repair", "repairing", "screen",
    "laptop",    "laptops", "tablet",      "used",      "budget", "under",     "lena",
    "leni",      "buy",     "kharidna",    "khareedna", "لیپ",    "ریپیئر",    "سکرین",
    "اسکرین",    "एक्सेसरीज़", "एक्सेसरीज",     "रिपेयर",     "स्क्रीन",  "लैपटॉप",     "إكسسوارات",
    "اكسسوارات", "تصليح",   "شاشة",        "لابتوب"};

// Words of manners: told lacking ("قليلة أدب", "no manners", "tameez nahi thi"),
// the staff were rude. Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 19> MANNERS_WORDS{
    "manners",  "tameez", "tamiz", "tmeez",   "تمیز",   "तमीज़",  "तमीज",
    "أدب",      "ادب",    "الأدب", "الادب",   "ذوق",    "الذوق", "احترام",
    "الاحترام", "أخلاق",  "اخلاق", "الأخلاق", "الاخلاق"};
// Words of lacking, just before a word of manners. Compared in the matcher's
// Latin letters.
inline constexpr std::array<std::string_view, 14> LACKING_WORDS{
    "قليل", "قليلة", "قليلين", "قليلات", "عديم", "عديمة", "عديمين",
    "بلا",  "بدون",  "no",     "zero",   "bina", "बिना",  "بغیر"};

// Displeasure said outright: where no rule's keyword is met, a complaint.
// Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 104> DISPLEASURE_WORDS{
    "worst",        "pathetic",      "unprofessional",
    "disappointed", "disappointing", "rude",
    "cheated",      "fraud",         "ghatiya",
    "bakwas",       "badtameez",     "badtameezi",
    "unacceptable", "terrible",      "horrible",
    "disgusting",   "ridiculous",    "upset",
    "lousy",        "awful",         "buri",
    "bura",         "bure",          "mayoos",
    "mayus",        "mayoosi",       "naraz",
    "گھٹیا",        "بکواس",         "بدتمیز",
    "بدتمیزی",      "دھوکہ",         "دھوکا",
    "مایوس",        "مایوسی",        "ناراض",
    "بری",          "घटिया",         "बकवास",
    "बेकार",         "बदतमीज",        "बदतमीज़",
    "बदतमीज़ी",      "बदतमीजी",       "धोखा",
    "निराश",        "नाराज",         "बुरा",
    "बुरी",          "وقح",           "زفت",
    "سيئة",         "أسوأ",          "اسوأ",
    "نصب",          "مغشوش",         "مغشوشة",
    "wa7esh",       "unhappy",       "annoyed",
    "frustrated",   "angry",         "furious",
    "useless",      "shameful",      "ghussa",
    "ghusa",        "غصہ",           "afsos",
    "افسوس",        "bekaar",        "bekar",
    "بیکار",        "faltu",         "فضول",
    "bakwaas",      "गुस्सा",          "फालतू",
    "नाखुश",         "निराशा",        "زعلان",
    "زعلانة",       "متضايق",        "متضايقة",
    "مستاء",        "مستاءة",        "سيئ",
    "خايس",         "زبالة",         "مقرف",
    "مقرفة",        "فاشل",          "فاشلة",
    "terible",      "horible",       "pathatic",
    "disapointed",  "dissapointed",  "rukha",
    "rukhi",        "रूखा",           "रूखी",
    "روکھا",        "روکھی"};

// Words of being pleased, which a word of not beside them turns to
// displeasure ("service se mutmain nahi hun", "مش راضي عن الخدمة", "acha nahi
// laga"). Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 30> PLEASED_WORDS{
    "satisfied", "happy", "pleased", "khush", "mutmain", "mutmaeen", "mutmaen", "acha",
    "accha",     "achha", "achi",    "achhi", "مطمئن",   "خوش",      "اچھا",    "اچھی",
    "संतुष्ट",      "सन्तुष्ट", "खुश",      "अच्छा",  "अच्छी",    "راضي",     "راضى",    "راضية",
    "راضيه",     "مبسوط", "مبسوطة",  "مرتاح", "عاجبني",  "عاجبنا"};
// Words of not: beside a word of being pleased they say displeasure, beside a
// word of answering a call unanswered, and a message of ordering holding one
// asks no order.
inline constexpr std::array<std::string_view, 30> NOT_WORDS{
    "not",   "no",  "never", "dont", "didnt", "doesnt", "isnt", "wasnt", "don",  "didn",
    "doesn", "isn", "wasn",  "nahi", "nahin", "nai",    "nhi",  "mat",   "نہیں", "مت",
    "नहीं",   "नही", "मत",    "ما",   "وما",   "مش",     "مو",   "غير",   "مب",   "لم"};

// Words of calling an order or a booking off. Compared in the matcher's Latin
// letters.
inline constexpr std::array<std::string_view, 30> CANCEL_WORDS{
    "cancel", "cancelled", "canceled", "cancellation", "cansel", "cancl", "cncl",  "کینسل",
    "کینسیل", "کینسلیشن",  "कैंसल",      "कैंसिल",         "कैन्सल",   "रद्द",   "منسوخ", "الغاء",
    "إلغاء",  "الإلغاء",   "الالغاء",  "الغي",         "ألغي",   "الغوا", "ألغوا", "كنسل",
    "كنسلوا", "الغيلي",    "kainsal",  "kensal",       "cancil", "निरस्त"};

// Arabic words that ask for an order or a booking to be called off, said to
// the shop or of oneself ("الغوا واحد", "ألغيه", "كيف الغي"), never told of
// what was done. Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 24> CALL_OFF_ASKED_WORDS{
    "الغوا",  "ألغوا",  "الغوه",  "ألغوه",  "الغوها", "ألغوها", "الغي",  "ألغي",
    "الغيه",  "ألغيه",  "الغيلي", "ألغيلي", "الغولي", "ألغولي", "لغيلي", "لغولي",
    "كنسلوا", "كنسلوه", "كنسلو",  "فالغوا", "فالغي",  "نلغي",   "الغو",  "لغوا"};
// Words that tell a call-off as done, up to three words after the word of
// cancelling ("order cancel ho gaya", "بکنگ کینسل کر دی گئی", "रद्द कर
// दिया"), or of who did it just before it ("آپ نے کینسل", "has cancel"):
// "can you cancel" still asks.
inline constexpr std::array<std::string_view, 27> CALLED_OFF_DONE_WORDS{
    "gaya", "gya", "gayi", "gai", "diya", "dia", "kiya", "kia", "hua",
    "hui",  "گیا", "گئی",  "گئے", "دیا",  "دی",  "کیا",  "ہوا", "ہوئی",
    "गया",  "गई",  "दिया", "दी",  "किया", "हुआ",  "हुई",   "got", "was"};
inline constexpr std::array<std::string_view, 7> CALLED_OFF_BY_WORDS{"ne",   "نے",  "ने",  "has",
                                                                     "have", "had", "was"};

// Money told not given back: a refund, or money beside a word of back
// (GIVEN_BACK_WORDS), with a word of not near it ("refund abhi tak nahi aaya", "ما رجعتولي
// المصاري"). Not a refund said not wanted ("refund nahi chahiye, badal do"). Compared in the
// matcher's Latin letters.
inline constexpr std::array<std::string_view, 11> REFUND_WORDS{
    "refund",  "refunded", "refunds",   "ریفنڈ",     "रिफंड",   "रिफ़ंड",
    "استرجاع", "استرداد",  "الاسترجاع", "الاسترداد", "المرتجع"};
inline constexpr std::array<std::string_view, 17> REFUND_MONEY_WORDS{
    "paise",  "pese",  "paisay", "پیسے",    "पैसे",      "money",  "amount", "رقم",   "فلوس",
    "الفلوس", "فلوسي", "مصاري",  "المصاري", "مصرياتي", "المبلغ", "flous",  "masari"};
inline constexpr std::array<std::string_view, 13> WANTED_WORDS{
    "chahiye", "chahye", "چاہیے", "चाहिए", "want", "need", "بدي",
    "ابغى",    "أبغى",   "ابي",   "أبي",   "عايز", "بغيت"};

// Where asked of a branch ("فرعكم في الشارقة وين؟", "Gulberg wali branch
// kahan hai"): its address. Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 29> WHERE_WORDS{
    "where", "wher", "whr", "kahan", "kahaan", "kaha", "kidhar", "کہاں", "کدھر", "कहाँ",
    "कहां",   "किधर", "وين", "وينه",  "وينها",  "وينو", "وينكم",  "فين",  "فينه", "فينها",
    "فينكم", "أين",  "اين", "wein",  "wain",   "wen",  "fein",   "fain", "fen"};
inline constexpr std::array<std::string_view, 14> BRANCH_WORDS{
    "branch", "branches", "brnch", "outlet", "برانچ",  "ब्रांच", "शाखा",
    "فرع",    "الفرع",    "فرعكم", "فروع",   "الفروع", "fr3",  "far3"};

// A message asks for the menu or the price list when each of its words is one
// of these, at least one of the first list ("menu card bhej do", "ابي اشوف
// الاسعار"). Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 225> MENU_ASK_WORDS{
    "menu",      "menue",     "manu",     "mnu",       "menus",     "catalogue",  "catalog",
    "pricelist", "ratelist",  "price",    "prices",    "rate",      "rates",      "items",
    "products",  "list",      "have",     "qeemat",    "qeematein", "qeematen",   "keemat",
    "sell",      "selling",   "milta",    "milti",     "ملتا",      "ملتی",       "मिलता",
    "मिलती",     "عندكم",     "لديكم",    "تبيعون",    "مینو",      "مینیو",      "ریٹ",
    "ریٹس",      "قیمت",      "قیمتیں",   "لسٹ",       "فہرست",     "آئٹمز",      "کیٹلاگ",
    "मेन्यू",       "मेनू",        "मेनु",       "रेट",        "रेट्स",       "कीमत",       "कीमतें",
    "दाम",       "लिस्ट",      "सूची",      "आइटम",      "कैटलॉग",     "المنيو",     "منيو",
    "المينيو",   "القائمة",   "قائمة",    "الأسعار",   "الاسعار",   "أسعار",      "اسعار",
    "الأصناف",   "الاصناف",   "المنتجات", "منتجات",    "والاسعار",  "والأسعار",   "والمنتجات",
    "available", "product",   "item",     "stock",     "daam",      "saman",      "samaan",
    "cheezen",   "cheezein",  "banate",   "bechte",    "brochure",  "بیچتے",      "دستیاب",
    "پروڈکٹس",   "پروڈکٹ",    "چیزیں",    "چیزوں",     "نرخ",       "آئٹم",       "قیمتوں",
    "سامان",     "बेचते",       "उपलब्ध",    "प्रोडक्ट्स",   "प्रोडक्ट",    "चीज़ें",        "चीजें",
    "सामान",     "आइटम्स",     "बनाते",     "أصناف",     "اصناف",     "المتوفرة",   "متوفر",
    "المتوفر",   "كتالوج",    "الكتالوج", "الحاجات",   "منتجاتكم",  "بضاعة",      "البضاعة",
    "تبيعوا",    "بتبيعوا",   "تبيع",     "offer",     "cheezon",   "चीज़ों",       "चीजों",
    "أسعاركم",   "اسعاركم",   "وأسعارها", "واسعارها",  "اسعارها",   "collection", "collections",
    "arrivals",  "کلیکشن",    "कलेक्शन",    "بالأسعار",  "بالاسعار",  "الكولكشن",   "كولكشن",
    "3andkom",   "3ndkom",    "3andkum",  "andkom",    "اسٹاک",     "स्टॉक",       "deal",
    "deals",     "ڈیل",       "ڈیلز",     "डील",       "डील्स",      "ऑफर",        "ऑफ़र",
    "offers",    "عروض",      "العروض",   "services",  "پیکجز",     "पैकेज",        "الباقات",
    "باقات",     "special",   "specials", "स्पेशल",      "اسپیشل",    "سپیشل",      "اليومي",
    "خاص",       "سروسز",     "सर्विसेज़",   "सर्विसेज",    "الخدمات",   "packages",   "package",
    "پیکج",      "liste",     "prix",     "جدول",      "reet",      "ऑफ़र्स",       "ऑफर्स",
    "shno",      "التشكيلة",  "تصاميم",   "بالكتالوج", "پرائس",     "प्राइस",      "3orood",
    "3orod",     "3andkon",   "hav",      "combo",     "combos",    "کومبو",      "कॉम्बो",
    "بكجات",     "البكجات",   "3indkom",  "3indkum",   "3endkom",   "3ndkum",     "باقة",
    "catlog",    "catalouge", "catelog",  "katalog",   "عدكم",      "بروشور",     "البروشور",
    "للأسعار",   "للاسعار",   "tariff",   "tarif",     "tarifs",    "qeematon",   "fehrist",
    "لائحة",     "الأثمنة",   "मूल्य",      "الأسوام",   "الاسوام",   "أسوام",      "سعرها",
    "ليستة",     "بالأسوام",  "بالاسوام", "الكاتالوك", "الكاتالوگ", "كاتالوك",    "بالثمن",
    "الثمن"};
// Of the words above, those that name the menu or the price list itself.
inline constexpr std::array<std::string_view, 33> MENU_NAME_WORDS{
    "menu",       "menue",       "menus",     "catalogue", "catalog", "pricelist", "ratelist",
    "collection", "collections", "مینو",      "مینیو",     "کیٹلاگ",  "کلیکشن",    "मेन्यू",
    "मेनू",         "कैटलॉग",       "कलेक्शन",     "المنيو",    "منيو",    "الكولكشن",  "الكتالوج",
    "كتالوج",     "catlog",      "catalouge", "catelog",   "katalog", "بروشور",    "البروشور",
    "tariff",     "الكاتالوك",   "الكاتالوگ", "كاتالوك",   "القائمة"};
// Where the menu was seen or how it is sent, beside its name: the story around
// a request for it. Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 31> MENU_STORY_WORDS{
    "insta",     "instagram", "facebook", "fb",     "post",   "page",    "website",  "انسٹا",
    "انسٹاگرام", "फेसबुक",      "इंस्टा",     "ترسلون", "ترسلوا", "ترسلولي", "ارسلوا",   "أرسلوا",
    "بعتولي",    "ابعتولي",   "ابعتلي",   "ارسل",   "أرسل",   "الانستا", "بالانستا", "انستا",
    "للبيت",     "بالبيت",    "البيت",    "ghar",   "گھر",    "घर",      "home"};
// A first time told beside the menu's name ("menu please, first time",
// "pehli dafa order kar raha hoon, menu?"): why it is asked.
// Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 19> FIRST_TIME_WORDS{
    "first", "time", "pehli", "pehla", "dafa", "baar", "bar", "پہلی", "پہلا", "بار",
    "دفعہ",  "पहली", "पहला",  "बार",   "दफा",  "اول",  "أول", "مرة",  "مره"};
// Where a customer saw the shop: a page or an ad (a name split in two joins:
// "فیس بک", "tik tok"). A map is not one: named, it is mostly asked for.
// Beside a word of seeing (SEEN_WORDS) they tell the story, not ask for the
// page ("فیس بک پر اشتہار دیکھا، دکان کہاں ہے"). Compared in the matcher's
// Latin letters.
inline constexpr std::array<std::string_view, 33> SIGHTING_WORDS{
    "facebook", "fb",    "insta",   "instagram", "tiktok",   "youtube",   "google",
    "page",     "post",  "ad",      "فیسبک",     "انسٹا",    "انسٹاگرام", "ٹکٹاک",
    "گوگل",     "फेसबुक",  "इंस्टा",    "इंस्टाग्राम",  "गूगल",      "यूट्यूब",      "فيسبوك",
    "الفيس",    "انستا", "الانستا", "بالانستا",  "انستقرام", "جوجل",      "قوقل",
    "پیج",      "पेज",    "صفحة",    "الصفحة",    "صفحتكم"};
// A map, told beside a word of having found or seen the shop (FOUND_WORDS), is
// where the customer found it ("found you on Google Maps, open now?", "گوگل میپ
// پر دیکھا"), not an ask for the pin. Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 14> MAP_WORDS{
    "map",  "maps", "میپ",  "میپس",  "نقشہ",    "मैप",    "मैप्स",
    "नक्शा", "ماب",  "مابس", "خرائط", "الخرائط", "خريطة", "الخريطة"};
// Words of having found or seen the shop; not what a map shows ("google maps
// is showing the wrong place"), which asks for the pin. Compared in the
// matcher's Latin letters.
inline constexpr std::array<std::string_view, 23> FOUND_WORDS{
    "found", "saw",    "seen", "spotted", "dekha",   "dekhi", "mila", "dikha",
    "دیکھا", "دیکھی",  "ملا",  "देखा",     "देखी",     "मिला",  "दिखा", "شفت",
    "شفتكم", "شفناكم", "لقيت", "لقيتكم",  "لقيناكم", "شاهدت", "رأيت"};
// A number told as given, passed on or found ("friend gave me your number",
// "dost ne number diya", "पड़ोसी ने नंबर दिया", "ولد عمي عطاني الرقم"): how the
// customer came, not an ask for it. Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 30> NUMBER_GIVEN_WORDS{
    "gave",   "given",  "forwarded", "shared", "passed", "found",  "saw",    "diya",
    "di",     "mila",   "bheja",     "dia",    "دیا",    "دی",     "ملا",    "بھیجا",
    "दिया",   "दी",     "मिला",      "भेजा",    "عطاني",  "أعطاني", "اعطاني", "عطتني",
    "اعطتني", "أعطتني", "اداني",     "إداني",  "ادتني",  "لقيت"};
// A first order told: the words of the how-to-order keywords "first time
// ordering", "pehli dafa order" and their kin. Compared in the matcher's Latin
// letters.
inline constexpr std::array<std::string_view, 20> FIRST_ORDER_WORDS{
    "first", "time", "ordering", "order", "pehli", "dafa", "dafah", "baar", "bar", "پہلی",
    "دفعہ",  "بار",  "آرڈر",     "पहली",  "बार",   "दफा",  "ऑर्डर",  "أول",  "اول", "مرة"};
// What a shop's number is named with, beside a word of PHONE_NUMBER_WORDS
// ("your number", "aap ka number", "رقمكم"). Compared in the matcher's Latin
// letters.
inline constexpr std::array<std::string_view, 22> NUMBER_NAMING_WORDS{
    "your", "ur", "aapka", "apka", "aap",  "ka", "ki", "ye", "yeh", "this", "آپ",
    "کا",   "کی", "آپکا",  "आपका", "आपकी", "आप", "का", "की", "رقم", "رقمك", "whatsapp"};
// Words of having seen or found something, or of what a page shows.
// Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 40> SEEN_WORDS{
    "dekha", "dekhi",   "dekhe",  "dekh",  "saw",   "seen",  "found", "says",  "shows", "showing",
    "dikha", "dikhaya", "likha",  "mila",  "دیکھا", "دیکھی", "دیکھے", "دکھا",  "لکھا",  "ملا",
    "देखा",   "देखी",     "देखे",     "दिखा",  "दिख",   "लिखा",  "मिला",  "شفت",   "شفنا",  "شفتكم",
    "شفتو",  "لقيت",    "لقيتكم", "شاهدت", "رأيت",  "شايف",  "كاتب",  "مكتوب", "dikh",  "spotted"};
// What the customer can spend: beside no rule's keyword, the menu shows what it
// buys. Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 7> BUDGET_WORDS{
    "budget", "bajat", "بجٹ", "बजट", "ميزانية", "ميزانيتي", "ميزانيه"};
// Words of a list: beside a price word ("price list", "قائمة أسعار") they name
// the price list itself. Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 11> LIST_WORDS{
    "list", "لسٹ", "فہرست", "लिस्ट", "सूची", "قائمة", "القائمة", "جدول", "fehrist", "لائحة", "ليستة"};
// A message asks what the shop has ("what cakes do you have", "cake kaun kaun
// se hain", "وش عندكم كيك؟", "do you sell baby diapers") when a word of the first
// list stands doubled or the message holds a word of having, selling or pictures,
// and two of its other words at most do not ask for the menu: unless a rule holds
// one of those, the menu answers. Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 27> WHICH_WORDS{
    "what", "which", "kaun", "kon", "kya", "kia", "konsa", "konsi", "konse",
    "کون",  "کیا",   "कौन",  "क्या", "ايش", "إيش", "وش",    "شو",    "ايه",
    "إيه",  "ماذا",  "eh",   "shu", "kis", "کس",  "किस",   "أي",    "اي"};
inline constexpr std::array<std::string_view, 43> HAVE_WORDS{
    "have",    "sell",     "selling", "stock",  "available", "milta",    "milti",   "milte",
    "paas",    "pas",      "پاس",     "पास",    "ملتا",      "ملتی",     "ملتے",    "मिलता",
    "मिलती",   "मिलते",     "بیچتے",   "बेचते",    "رکھتے",     "रखते",      "دستیاب",  "उपलब्ध",
    "عندكم",   "عندك",     "لديكم",   "تبيعون", "تبيعوا",    "بتبيعوا",  "تبيع",    "متوفر",
    "المتوفر", "المتوفرة", "موجود",   "موجودة", "الموجود",   "الموجودة", "3andkom", "3ndkom",
    "3andkum", "3andkon",  "hav"};
// Words that plainly ask for goods: selling, kinds, brands ("what kind of phones
// do you sell"). With one of them, a doubled question word or pictures of what is
// new ("नई साड़ियों की फोटो भेजो"), the one thing named is asked about as goods
// even where it is an entry's keyword too.
inline constexpr std::array<std::string_view, 22> SELL_WORDS{
    "sell",   "selling", "stock",  "kind",    "kinds", "type",   "types",  "بیچتے",
    "बेचते",    "تبيعون",  "تبيعوا", "بتبيعوا", "تبيع",  "brand",  "brands", "model",
    "models", "برانڈ",   "ब्रांड",   "ماركات",  "ماركة", "موديلات"};
// Of those, the words of selling itself: they name even two things as goods
// ("sirf mobile hain ya laptop bhi bechte ho"), where a kind or a model may be
// a place ("Model Town mein delivery").
inline constexpr std::array<std::string_view, 10> SELLING_WORDS{
    "sell", "selling", "stock", "بیچتے", "बेचते", "تبيعون", "تبيعوا", "بتبيعوا", "تبيع", "sells"};
inline constexpr std::array<std::string_view, 15> NEW_WORDS{
    "new", "latest", "nayi", "naye", "naya",   "نئی",     "نیا",  "نئے",
    "नई",  "नया",    "नए",   "جديد", "الجديد", "الجديدة", "جديدة"};
inline constexpr std::array<std::string_view, 15> PICTURE_WORDS{
    "photo",  "photos", "pic",  "pics",  "picture", "pictures", "تصویر", "تصویریں",
    "تصاویر", "फोटो",   "फ़ोटो", "तस्वीरें", "صور",     "صورة",     "الصور"};
// A message asks a price when it holds one of these, "how much", or "how
// many" before "of" ("kitne ka", "कितने की"): a price question that names
// nothing the shop has is answered with the menu. Compared in the matcher's
// Latin letters.
// "بكم" is as often "with you" ("الاتصال بكم") as "for how much": a price
// only as the first or the last word ("الشاورما بكم؟").
inline constexpr std::array<std::string_view, 72> PRICE_ASK_WORDS{
    "price",    "prices",  "pricing", "rate",    "rates", "cost",     "qeemat", "keemat",
    "qimat",    "kimat",   "fees",    "bkam",    "bikam", "قیمت",     "ریٹ",    "ریٹس",
    "فیس",      "قیمتیں",  "कीमत",    "दाम",     "रेट",    "फीस",      "بكام",   "سعر",
    "السعر",    "سعره",    "بقديش",   "قديش",    "پرائس", "प्राइस",    "भाव",    "بھاؤ",
    "bhao",     "bhaav",   "bhav",    "as3ar",   "s3r",   "وبكم",     "وبكام",  "أسعار",
    "اسعار",    "الأسعار", "الاسعار", "fee",     "رسوم",  "السوم",    "الثمن",  "ثمن",
    "prix",     "بشحال",   "kiraya",  "kiraaya", "کرایہ", "किराया",   "taman",  "2addeh",
    "cheapest", "se3r",    "si3r",    "s3er",    "sa3r",  "estimate", "andaza", "andaaza",
    "اندازہ",   "اندازاً",  "kharcha", "kharche", "خرچہ",  "الأثمنة",  "मूल्य",    "tariff"};
// How many, with the Punjabi "kinne", "کنی".
inline constexpr std::array<std::string_view, 16> HOW_MANY_WORDS{
    "kitne", "kitna", "kitni", "kitny", "کتنے",  "کتنا", "کتنی", "कितने",
    "कितना", "कितनी", "kinne", "kinna", "kinni", "کنے",  "کنا",  "کنی"};
// Words beside which an Arabic "كم" (how much, how many, how long) asks no
// price, with TIME_UNIT_WORDS: a span, a count or a verb of taking time ("كم
// يوم", "كم مرة", "كم ياخذ التوصيل"), a number ("كم رقمكم", the Gulf's "what
// is your number"), an hour or an end ("كم الساعة تفتحون", "لين كم"), or a
// way or a floor ("بعيد كم", "كم كيلو", "الدور كم"). Compared in the matcher's
// Latin letters.
inline constexpr std::array<std::string_view, 57> KAM_COUNT_WORDS{
    "دقيقه",  "اسبوع", "أسبوع",  "شهر",   "مرة",     "مره",     "شخص",    "واحد",   "حبة",
    "قطعة",   "رقم",   "رقمك",   "رقمكم", "الرقم",   "فرع",     "الساعة", "الساعه", "وقت",
    "الوقت",  "ياخذ",  "ياخد",   "بياخد", "بياخذ",   "تاخذ",    "تاخد",   "يستغرق", "تستغرق",
    "باقي",   "بقي",   "لين",    "للين",  "لحد",     "لغاية",   "لغايه",  "حتى",    "الى",
    "إلى",    "بعيد",  "بعيدين", "مسافة", "المسافة", "كيلومتر", "متر",    "الدور",  "دور",
    "الطابق", "طابق",  "المخرج", "مخرج",  "البوابة", "بوابة",   "الشارع", "شارع",   "المبنى",
    "مبنى",   "كيلو",  "كلم"};
inline constexpr std::array<std::string_view, 9> OF_WORDS{"ka", "ki", "ke", "کا", "کی",
                                                          "کے", "का", "की", "के"};
// Things hired and the spans they are hired for: beside a price word that an
// entry holds alone ("kiraya", the rider's fare), they ask the price of a stay
// or a hire ("kamre ka kiraya", "ek din ka kiraya"). Compared in the
// matcher's Latin letters.
inline constexpr std::array<std::string_view, 47> HIRE_WORDS{
    "room",  "rooms", "kamra", "kamre", "kamron", "flat",   "gari",  "gaari", "gadi",   "car",
    "night", "raat",  "din",   "day",   "mahina", "mahine", "month", "hafta", "week",   "کمرہ",
    "کمرے",  "کمرا",  "گاڑی",  "فلیٹ",  "رات",    "دن",     "مہینے", "مہینہ", "कमरा",   "कमरे",
    "रूम",    "गाड़ी",  "फ्लैट",   "रात",   "दिन",    "महीने",   "महीना", "غرفة",  "الغرفة", "شقة",
    "سيارة", "ليلة",  "يوم",   "شهر",   "hall",   "قاعة",   "القاعة"};
// Work done for the customer: beside a charge word that an entry holds alone
// (the delivery's "charges"), they ask what the work costs ("kaam ke charges
// kitne hain", "service charges?"), as the menu shows. Compared in the matcher's
// Latin letters.
inline constexpr std::array<std::string_view, 72> WORK_WORDS{
    "kaam",         "work",       "service",  "services",     "servis",      "labour",
    "labor",        "mazdoori",   "mehnat",   "repair",       "repairing",   "stitching",
    "silai",        "silayi",     "fitting",  "installation", "کام",         "سروس",
    "سروسز",        "مزدوری",     "محنت",     "سلائی",        "ریپیئر",      "काम",
    "सर्विस",        "सर्विसेज",     "मजदूरी",    "मज़दूरी",        "सिलाई",       "रिपेयर",
    "الخدمة",       "الخدمات",    "خدمة",     "خدمات",        "الشغل",       "شغل",
    "التصليح",      "تصليح",      "الصيانة",  "صيانة",        "replacement", "replace",
    "treatment",    "treatments", "cleaning", "washing",      "ironing",     "checkup",
    "consultation", "tuition",    "dhulai",   "istri",        "marammat",    "دھلائی",
    "استری",        "مرمت",       "धुलाई",     "इस्त्री",        "मरम्मत",       "الغسيل",
    "غسيل",         "الكوي",      "wash",     "clean",        "fix",         "printing",
    "chhapai",      "چھپائی",     "छपाई",     "chhapwane",    "چھپوانے",     "छपवाने"};
// Words of a charge, which an entry may hold alone as a price of its own.
inline constexpr std::array<std::string_view, 9> CHARGE_WORDS{
    "charges", "charge", "chargez", "چارجز", "چارج", "चार्ज", "चार्जेस", "चार्जेज", "चार्जेज़"};
// Arabic words of cost: unlike "كم", they never ask a span.
inline constexpr std::array<std::string_view, 10> ARABIC_COST_WORDS{
    "تكلفة", "تكلفه", "كلفة", "كلفه", "رسوم", "سعر", "أجرة", "اجرة", "اجره", "أجره"};
// Words of a delivery or a visit: named beside a charge, the charge is
// theirs ("charges for delivery", "charge for the technician's visit");
// without them a charge for a thing is the work's or the goods' ("what do you
// charge for a root canal"), which the menu prices.
// Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 37> CHARGED_DELIVERY_WORDS{
    "delivery", "deliver",    "delivering", "shipping",  "shipment", "courier",  "home",
    "area",     "areas",      "location",   "sector",    "block",    "phase",    "town",
    "city",     "km",         "kms",        "distance",  "rider",    "pickup",   "drop",
    "outside",  "out",        "each",       "ride",      "visit",    "visiting", "technician",
    "travel",   "travelling", "trip",       "transport", "fuel",     "petrol",   "doorstep",
    "house",    "coming"};
// The right, whole or new one asked after one told wrong ("the correct one",
// "sahi wala", "naya number bata do").
inline constexpr std::array<std::string_view, 34> RIGHT_ONE_WORDS{
    "correct", "right",  "sahi",  "sahih",   "सही",   "صحیح", "درست",    "صحيح",   "الصحيح",
    "الصح",    "actual", "asli",  "working", "chalu", "full", "poora",   "pura",   "پورا",
    "पूरा",     "new",    "naya",  "nya",     "نیا",   "नया",  "current", "موجودہ", "جديد",
    "الجديد",  "doosra", "dusra", "دوسرا",   "दूसरा",  "كامل", "الكامل"};
// Words of a thing told wrong or dead ("wrong", "galat", "band", "ما يشتغل").
inline constexpr std::array<std::string_view, 24> TOLD_WRONG_WORDS{
    "wrong", "galat", "ghalat",  "غلط",  "गलत",  "incorrect", "band", "بند",
    "बंद",    "not",   "working", "nahi", "نہیں", "नहीं",       "chal", "raha",
    "ما",    "يشتغل", "مش",      "شغال", "dead", "off",       "lag",  "lagta"};
// Words that request something of the shop: send, give, tell, need.
inline constexpr std::array<std::string_view, 48> REQUEST_WORDS{
    "send",    "give",    "share",  "need",  "want",   "tell",   "bhej",   "bhejo",
    "bhejein", "bhejen",  "bhejdo", "do",    "de",     "dein",   "dijiye", "dena",
    "dedo",    "chahiye", "bata",   "batao", "bataen", "बताओ",   "भेज",     "भेजो",
    "भेजें",      "भेजिए",    "दो",     "दें",     "दीजिए",  "चाहिए",  "بھیج",   "بھیجیں",
    "بھیجو",   "دیں",     "دو",     "چاہیے", "بتائیں", "ابي",    "أبي",    "ابغى",
    "أبغى",    "ارسل",    "أرسل",   "عطني",  "ابعت",   "ابعتلي", "بدي",    "ممكن"};
// Words beside a request for the menu that ask nothing more; from "بتاعكم" on,
// yours, about, now and exactly in the Arabic of several places. Compared in
// the matcher's Latin letters.
inline constexpr std::array<std::string_view, 469> MENU_ASK_FILLERS{
    "send",    "sent",     "share",    "give",     "see",      "view",      "check",    "get",
    "full",    "complete", "all",      "whole",    "your",     "ur",        "u",        "with",
    "and",     "latest",   "new",      "today",    "pic",      "pics",      "photo",    "picture",
    "image",   "pdf",      "card",     "wala",     "wali",     "hello",     "hey",      "hii",
    "salam",   "aoa",      "assalam",  "asalam",   "alaikum",  "alaykum",   "walaikum", "kindly",
    "dear",    "plzz",     "thanks",   "bhej",     "bhejo",    "bhejain",   "bhejein",  "bhejen",
    "bhejna",  "bhijwa",   "dikhayen", "dikhaein", "dijiye",   "dijye",     "sakta",    "sakte",
    "sakti",   "apna",     "apni",     "apne",     "aapka",    "aapki",     "dain",     "dy",
    "aaj",     "aj",       "current",  "bhejdo",   "bhejdein", "bhejiye",   "بھیج",     "بھیجیں",
    "بھیجو",   "دیں",      "دو",       "کریں",     "پلیز",     "مجھے",      "اپنا",     "اپنی",
    "تصویر",   "شیئر",     "دکھائیں",  "سلام",     "السلام",   "علیکم",     "پورا",     "مکمل",
    "کارڈ",    "ساتھ",     "اور",      "भेज",       "भेजो",      "भेजिए",      "भेजें",       "दिखाओ",
    "दिखाइए",  "दीजिए",    "दें",        "मुझे",       "अपना",     "फोटो",      "शेयर",      "की",
    "का",      "के",        "दो",       "करो",      "नमस्ते",     "पूरा",       "कार्ड",     "प्लीज",
    "أرسل",    "ارسل",     "ابي",      "أبي",      "ابغى",     "أبغى",      "ممكن",     "لو",
    "سمحت",    "شوف",      "أشوف",     "اشوف",     "صورة",     "عليكم",     "مرحبا",    "فضلك",
    "كامل",    "كاملة",    "مع",       "كم",       "بكم",      "what",      "how",      "much",
    "kitne",   "kitna",    "ابعت",     "ابعث",     "بليز",     "وش",        "شو",       "ايش",
    "ماذا",    "kya",      "kia",      "guys",     "kind",     "things",    "stuff",    "buy",
    "yahan",   "yahaan",   "paas",     "pas",      "hain",     "kon",       "kaun",     "si",
    "konsi",   "کون",      "سی",       "رکھتے",    "دکھا",     "آج",        "نامہ",     "कौन",
    "सी",      "रखते",      "आपके",      "पास",      "यहाँ",      "यहां",       "दिखा",     "إيش",
    "ابعتلي",  "وريني",    "اللي",     "هي",       "ما",       "الطعام",    "عندك",     "بدي",
    "s",       "bata",     "batao",    "bataen",   "batain",   "dein",      "do",       "بتا",
    "بتائیں",  "बता",      "बताओ",     "बताइए",    "النهارده", "اليوم",     "فيه",      "إيه",
    "ايه",     "sab",      "saari",    "saare",    "sare",     "tamam",     "kis",      "सब",
    "सारे",     "किस",      "سب",       "سارے",     "تمام",     "کس",        "کھانے",    "खाने",
    "khane",   "khanay",   "میں",      "nayi",     "nai",      "نئی",       "آمد",      "wht",
    "r",       "any",      "poora",    "pura",     "saath",    "sath",      "kr",       "el",
    "law",     "sama7t",   "لي",       "أريد",     "اريد",     "الاطلاع",   "على",      "عايز",
    "عاوز",    "بغيت",     "نبي",      "ارسلي",    "ارسلولي",  "ابعتولي",   "كل",       "جميع",
    "کتنے",    "کتنا",     "کتنی",     "چاہیے",    "कितने",     "कितना",     "कितनी",    "चाहिए",
    "doge",    "dogi",     "denge",    "dena",     "whats",    "wats",      "whts",     "on",
    "could",   "can",      "would",    "موجود",    "موجودة",   "الجديد",    "الجديدة",  "naya",
    "naye",    "نیا",      "नया",      "नए",       "أكل",      "اكل",       "الأكل",    "الاكل",
    "food",    "dishes",   "dish",     "dinner",   "lunch",    "breakfast", "brands",   "which",
    "of",      "for",      "shu",      "fi",       "بكل",      "in",        "الموجودة", "الموجود",
    "درکار",   "سینڈ",     "تصویریں",  "تصاویر",   "pictures", "photos",    "اعرض",     "علي",
    "chal",    "rahi",     "raha",     "چل",       "رہی",      "رہا",       "चल",       "रही",
    "रहा",     "koi",      "کوئی",     "कोई",      "रहे",       "رہے",       "rahe",     "مساء",
    "الخير",   "صباح",     "evening",  "morning",  "good",     "الطبق",     "ڈش",       "بنا",
    "बना",     "bana",     "थाली",     "الكارط",   "الماكلة",  "des",       "vous",     "avez",
    "une",     "tonight",  "people",   "persons",  "whatsapp", "واٹس",      "ایپ",      "लोगों",
    "व्हाट्सएप", "لوگوں",    "بالواتس",  "الواتس",   "اشخاص",    "أشخاص",     "raat",     "رات",
    "रात",     "only",     "also",     "sirf",     "bhi",      "صرف",       "بھی",      "सिर्फ",
    "भी",      "or",       "ya",       "یا",       "या",       "logon",     "log",      "logo",
    "afraad",  "افراد",    "عشا",      "عشاء",     "khana",    "کھانا",     "खाना",     "pe",
    "par",     "liye",     "lie",      "پر",       "लिए",      "पर",        "کے",       "لیے",
    "we",      "us",       "sari",     "ساری",     "ارسال",    "فرمائیں",   "सारी",     "कृपया",
    "भैया",     "bhaiya",   "بھائی",    "تقدمونها", "ترسلون",   "تزويدي",    "أرجو",     "o",
    "ارسلوا",  "أرسلوا",   "ارسلو",    "أو",       "او",       "شنو",       "قداش",     "شكد",
    "بيش",     "بكام",     "ch7al",    "chhal",    "9adech",   "فما",       "hadchi",   "متاعكم",
    "تاعكم",   "ديالكم",   "dyalkom",  "rs",       "pkr",      "aed",       "sar",      "inr",
    "usd",     "egp",      "kwd",      "qar",      "omr",      "bhd",       "dhs",      "dirham",
    "dirhams", "riyal",    "riyals",   "rupees",   "rupay",    "rupaye",    "درهم",     "ريال",
    "جنيه",    "دينار",    "روپے",     "روپیہ",    "रुपये",      "रुपए",       "under",    "below",
    "within",  "around",   "تحت",      "بتاعكم",   "بتاعتكم",  "حقكم",      "تبعكم",    "هالفترة",
    "يعني",    "تقريبا",   "امم",      "حاليا",    "المتاحة",  "متاحة",     "بالضبط",   "وكم",
    "يلي",     "بتقدموها", "تقدموها",  "الحين",    "هالايام"};

// Names of wallets, payment and pay-later apps and of cash on delivery ("cod"),
// one word each: a rule whose keyword hit holds one is what the message asks
// about, whatever words stand around the name ("phonepe kis number pe karun",
// "shehar se bahar bhi COD hai?"). Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 73> PAYMENT_NAMES{
    "jazzcash",  "jazcash",   "easypaisa", "easypesa", "easypaise",  "sadapay", "nayapay",
    "upaisa",    "upi",       "paytm",     "gpay",     "phonepe",    "bhim",    "mobikwik",
    "stcpay",    "urpay",     "fawry",     "instapay", "benefitpay", "جازکیش",  "جیزکیش",
    "ایزی",      "یوپیسہ",    "نیاپے",     "यूपीआई",    "पेटीएम",      "फोनपे",    "फ़ोनपे",
    "जीपे",       "मोबिक्विक",  "انستاباي",  "إنستاباي", "يورباي",     "بنفت",    "بينفت",
    "paypal",    "raast",     "cod",       "tabby",    "tamara",     "تابي",    "تمارا",
    "راست",      "صدا",       "wallet",    "wallets",  "ewallet",    "والٹ",    "वॉलेट",
    "محفظة",     "المحفظة",   "بمحفظة",    "mada",     "applepay",   "पेटीम",    "vodafone",
    "يوربي",     "googlepay", "ابلباي",    "أبلباي",   "آبلباي",     "فودافون", "بإنستاباي",
    "بانستاباي", "مدى",       "بمدى",      "cliq",     "كليك",       "بكليك",   "ایزیپیسہ",
    "ساداپے",    "بأبلباي",   "بابلباي"};

// A wish to order: a keyword hit of these words alone ("want to order",
// "mangwana hai", "ابي اطلب") yields to what the message asks beside it; beside
// a request for the menu they ask for nothing else ("menu card bhej dein, aaj
// raat mangwana hai"). Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 54> ORDER_WISH_WORDS{
    "order",   "orders",  "mangwana", "mangwani", "mangwane", "mangana", "mangani", "منگوانا",
    "منگوانی", "منگوانے", "منگانا",   "آرڈر",     "ऑर्डर",     "आर्डर",    "मंगाना",   "मंगवाना",
    "मंगानी",   "मंगवानी",  "اطلب",     "أطلب",     "نطلب",     "want",    "wanna",   "karna",
    "karni",   "کرنا",    "کرنی",     "करना",     "करनी",     "chahta",  "chahti",  "چاہتا",
    "چاہتی",   "चाहता",   "चाहती",    "चाहते",     "place",    "we",      "i",       "ابي",
    "أبي",     "ابغى",    "أبغى",     "بدي",      "عايز",     "نبي",     "بغيت",    "hai",
    "ہے",      "to",      "a",        "buy",      "purchase", "ordering"};

// An order named as a thing to be placed here: the order's word ("order",
// "آرڈر", "طلبي") beside a verb of giving or taking it ("order kiyan dewan",
// "order le loge?", "ऑर्डर कर दूं", "خذ طلبي"). Compared in the matcher's Latin
// letters.
inline constexpr std::array<std::string_view, 14> ORDER_NOUN_WORDS{
    "order", "aurder", "odr",   "آرڈر",  "ऑर्डर",    "आर्डर",  "طلب",
    "الطلب", "طلبي",   "طلبية", "اوردر", "الاوردر", "أوردر", "الأوردر"};
inline constexpr std::array<std::string_view, 46> ORDER_PLACING_WORDS{
    "de",   "dun",   "doon", "du",   "dewan", "deun",    "dena",   "den",    "le",     "lo",
    "loge", "lenge", "lete", "lein", "take",  "place",   "give",   "دے",     "دوں",    "دیں",
    "دینا", "لے",    "لیں",  "لوگے", "لیتے",  "दे",       "दूं",      "दूँ",      "दें",      "देना",
    "लो",   "लोगे",   "लेते",   "लेंगे",   "خذ",    "خذوا",    "تاخذون", "تاخذوا", "تاخدوا", "ارسل",
    "أرسل", "ابعت",  "أبعت", "نرسل", "ياخذ",  "تستقبلون"};

// The way to order asked: a word of the order or of ordering (narrower than
// ORDER_ACT_WORDS, whose "buy" or "join" beside an app asks other things) and
// the way it goes (a chat, an app, a call, here), asked ("الطلب يكون بالواتساب ولا
// بالموقع؟", "order app se hoga ya yahan?", "फोन पर बुकिंग हो जाएगी?").
// Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 37> ORDERING_WORDS{
    "order", "orders", "ordering", "aurder", "odr",   "booking", "book",   "آرڈر",  "بکنگ",  "ऑर्डर",
    "आर्डर",  "बुकिंग",   "طلب",      "الطلب",  "للطلب", "بالطلب",  "طلبي",   "أطلب",  "اطلب",  "نطلب",
    "يطلب",  "تطلب",   "atlob",    "a6lob",  "atlub", "natlob",  "حجز",    "الحجز", "للحجز", "أحجز",
    "احجز",  "نحجز",   "a7jiz",    "ahjiz",  "اوردر", "أوردر",   "الاوردر"};
inline constexpr std::array<std::string_view, 82> ORDER_WAY_WORDS{
    "whatsapp",  "watsapp", "whatsap",   "واتساب",   "الواتساب", "بالواتساب", "عالواتساب",
    "واتس",      "الواتس",  "بالواتس",   "واٹس",     "व्हाट्सएप",  "app",       "application",
    "ایپ",       "ऐप",      "التطبيق",   "بالتطبيق", "تطبيق",    "ابلكيشن",   "website",
    "site",      "web",     "ویب",       "वेबसाइट",   "بالموقع",  "online",    "آن",
    "ऑनलाइन",    "أونلاين", "اونلاين",   "link",     "لنک",      "लिंक",       "رابط",
    "لينك",      "form",    "فارم",      "फॉर्म",     "فورم",     "نموذج",     "call",
    "calling",   "phone",   "کال",       "فون",      "कॉल",      "फोन",       "بالتلفون",
    "تلفون",     "التلفون", "telephone", "بالهاتف",  "بالاتصال", "message",   "msg",
    "میسج",      "मैसेज",     "بالرسالة",  "رسالة",    "رسايل",    "voice",     "وائس",
    "वॉइस",      "فويس",    "فوكال",     "ريكورد",   "بصمة",     "here",      "yahan",
    "yahin",     "idhar",   "یہاں",      "यहाँ",      "यहां",      "هنا",       "hna",
    "instagram", "insta",   "انسٹا",     "انستا",    "facebook"};

// Asking to have something sent somewhere ("lahore bhej sakte ho?", "can u send
// to my hostel", "पुणे भेज सकते हो?"): a verb of sending, with a word that makes
// it a question of can or will rather than a command ("bhej do" orders). Compared
// in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 43> SEND_VERBS{
    "send",     "ship",    "deliver",  "bhej",      "bhejte",     "bhejtay",    "bhejty",
    "bhejti",   "bhejoge", "bhejogi",  "bhejenge",  "bhejengy",   "bhijwa",     "bhijwate",
    "bhejwa",   "pohncha", "pahuncha", "pohnchate", "pohnchaoge", "pahunchate", "pahunchaoge",
    "بھیج",     "بھیجتے",  "بھیجیں",   "بھجوا",     "بھجواتے",    "پہنچا",      "پہنچاتے",
    "भेज",       "भेजते",     "भेजोगे",     "भेजेंगे",       "भिजवा",      "भिजवाते",     "पहुँचा",
    "पहुंचा",     "पहुँचाते",   "पहुंचाते",    "بھیجوگے",   "bhejdo",     "bhejdoge",   "bhejdenge",
    "bhijwaoge"};
// Sending asked of the shop as will ("bhejoge", "पहुँचाओगे"), and the stems
// and endings that say it apart ("bhejo ge", "bhej doge", "بھیجیں گے").
inline constexpr std::array<std::string_view, 18> WILL_SEND_WORDS{
    "bhejoge",     "bhejogi",  "bhejenge",  "bhejengy",  "pohnchaoge", "pahunchaoge",
    "pohanchaoge", "bhejdoge", "bhejdenge", "bhijwaoge", "bhijwaenge", "भेजोगे",
    "भेजेंगे",         "पहुंचाओगे",   "पहुँचाओगे",    "पहुंचाएंगे",    "بھیجوگے",    "پہنچاؤگے"};
inline constexpr std::array<std::string_view, 12> SEND_STEM_WORDS{
    "bhejo",  "bhejen",   "pohnchao", "pohanchao", "pahunchao", "بھیجو",
    "پہنچاؤ", "پہنچائیں", "भेजो",      "भेजें",        "पहुंचाओ",     "पहुँचाओ"};
inline constexpr std::array<std::string_view, 15> WILL_OF_SENDING_WORDS{
    "doge", "dogi", "denge", "dengy", "ge", "gy", "gay", "gi",
    "دوگے", "گے",   "گی",    "दोगे",   "देंगे", "गे",  "गी"};
inline constexpr std::array<std::string_view, 42> SEND_ASK_WORDS{
    "sakte", "sakti",   "sakta",    "skte",  "skti", "skta",   "saktay", "sakty",   "saktey",
    "doge",  "dogi",    "denge",    "dengy", "ge",   "gy",     "gay",    "gi",      "can",
    "could", "will",    "would",    "سکتے",  "سکتی", "سکتا",   "گے",     "دوگے",    "سکو",
    "सकते",   "सकती",    "सकता",     "गे",     "दोगे",  "देंगे",     "bhejte", "bhejtay", "بھیجتے",
    "भेजते",   "bhejoge", "bhejenge", "भेजोगे",  "भेजेंगे",  "بھیجوگے"};
// What a chat or a bank sends rather than a rider, and the chat itself: "bill
// whatsapp pe bhej sakte ho" and "paise bhej sakta hun" ask for no delivery.
inline constexpr std::array<std::string_view, 62> SENT_BY_CHAT_WORDS{
    "whatsapp",   "watsapp", "whatsap",  "email",   "mail",   "inbox",    "dm",        "chat",
    "sms",        "msg",     "message",  "video",   "vid",    "pic",      "pics",      "photo",
    "photos",     "picture", "pictures", "image",   "images", "pdf",      "link",      "file",
    "details",    "detail",  "info",     "invoice", "bill",   "receipt",  "quotation", "quote",
    "screenshot", "ss",      "otp",      "code",    "واٹس",   "ویڈیو",    "تصویر",     "تفصیل",
    "تفصیلات",    "व्हाट्सएप", "वीडियो",   "फोटो",    "डिटेल",   "बिल",      "paise",     "paisay",
    "pese",       "payment", "rupay",    "rupees",  "amount", "transfer", "money",     "پیسے",
    "رقم",        "पैसे",      "पेमेंट",      "rtgs",    "neft",   "imps"};

// Words of a condition: "agar", "if", "إذا".
inline constexpr std::array<std::string_view, 9> IF_WORDS{"if",  "agar", "agr", "اگر", "अगर",
                                                          "إذا", "اذا",  "لو",  "iza"};
// The shop's sending of an order, not the customer's sending of money ("paise
// bhej dun"), and the days it may go on: "agar abhi pay kar dun to aaj
// dispatch kar doge?". Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 16> DISPATCH_WORDS{
    "dispatch", "ship",   "deliver", "روانہ",    "ڈسپیچ",   "डिस्पैच",  "रवाना",   "ترسلونه",
    "ترسلوه",   "ترسلون", "ترسلوها", "ترسلونها", "تشحنونه", "تشحنون", "توصلونه", "dispatched"};
inline constexpr std::array<std::string_view, 14> DISPATCH_DAY_WORDS{
    "today", "tomorrow", "tonight", "aaj",   "aj",   "kal",  "آج",
    "کل",    "आज",       "कल",      "اليوم", "بكرة", "بكره", "باكر"};

// The shop's people who come or serve, told of as doing something: "rider",
// "الفني"; "wale" only after a word of delivery ("delivery wale"). Compared in
// the matcher's Latin letters.
inline constexpr std::array<std::string_view, 46> WORKER_WORDS{
    "rider",    "raider",      "boy",     "guy",      "technician",   "mechanic",   "mistri",
    "plumber",  "electrician", "driver",  "cashier",  "receptionist", "salesman",   "waiter",
    "رائیڈر",   "مستری",       "ٹیکنیشن", "پلمبر",    "الیکٹریشن",    "ڈرائیور",    "کیشیئر",
    "ویٹر",     "राइडर",       "मिस्त्री",  "टेक्नीशियन", "प्लंबर",         "इलेक्ट्रीशियन", "ड्राइवर",
    "कैशियर",    "वेटर",         "المندوب", "مندوب",    "الفني",        "السباك",     "الكهربائي",
    "السواق",   "السائق",      "الكاشير", "الموظف",   "العامل",       "العمال",     "عمال",
    "الدليفري", "الديليفري",   "mandoob", "movers"};
// Said of one of them within a few words, a deed told done: the ergative
// "ne", a past verb, or one of going off or giving. Not "گئے" nor "گئی": in
// Latin letters they are the "ge" and "gi" of what will be ("bhejo ge").
inline constexpr std::array<std::string_view, 50> DEED_DONE_WORDS{
    "ne",       "نے",      "ने",       "gaya",    "gayi",       "gaye",    "diya",    "liya",
    "گیا",      "دیا",     "لیا",     "गया",     "दिया",       "लिया",    "किया",    "took",
    "left",     "broke",   "gave",    "didnt",   "didn't",     "threw",   "dropped", "refused",
    "kept",     "forgot",  "spilled", "damaged", "misbehaved", "shouted", "argued",  "asked",
    "demanded", "charged", "أخذ",     "اخذ",     "راح",        "كسر",     "كسروا",   "رمى",
    "ترك",      "خلى",     "خلاها",   "تركها",   "رماها",      "a5ad",    "akhad",   "tarak",
    "ramah",    "kasar"};

// A day named as when something is wanted, beside no verb: "same day", "aaj
// hi", "usi din". Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 27> DAY_TOLD_WORDS{
    "same", "day", "din", "aaj",   "aj",   "hi",   "next", "agle", "agla",
    "اسی",  "دن",  "آج",  "ہی",    "اگلے", "उसी",  "इसी",  "दिन",  "आज",
    "ही",   "अगले", "نفس", "اليوم", "يوم",  "بنفس", "ذات",  "isi",  "usi"};

// Words of a day or a span: "aaj bhej sakte ho?" asks when, not whether.
inline constexpr std::array<std::string_view, 38> SEND_WHEN_WORDS{
    "kab",   "kb",       "kal",     "aaj",       "aj",     "abhi", "jaldi",  "parson",
    "today", "tomorrow", "tonight", "now",       "when",   "time", "minute", "minutes",
    "mins",  "hour",     "hours",   "ghante",    "ghanta", "din",  "days",   "day",
    "کب",    "کل",       "آج",      "ابھی",      "جلدی",   "کتنی", "कब",     "कल",
    "आज",    "अभी",      "जल्दी",    "wednesday", "sunday", "week"};

// A deadline ("before Eid", "جمعے سے پہلے", "قبل الساعة ستة") beside a verb of
// arriving or sending asks by when the goods come, not whether they do. The
// Urdu and Hindi "pehle" counts after "se" only: alone it is "first".
inline constexpr std::array<std::string_view, 6> BEFORE_WORDS{"before", "قبل",   "قبلها",
                                                              "قبله",   "قبلهم", "qabl"};
inline constexpr std::array<std::string_view, 6> PEHLE_WORDS{"pehle", "pahle", "pehlay",
                                                             "pehly", "پہلے",  "पहले"};
// The hour a deadline names ("chhe baje se pehle", the Punjabi "vaje"): it
// names no other entry.
inline constexpr std::array<std::string_view, 12> HOUR_WORDS{
    "baje", "bje", "bajay", "بجے", "बजे", "الساعة", "الساعه", "pm", "am", "o'clock", "vaje", "وجے"};
// The hour asked: a word of WHICH_HOUR_WORDS or HOW_MANY_WORDS before one of
// HOUR_ASKED_WORDS or HOUR_WORDS ("what time", "kis waqt", "kitne baje").
inline constexpr std::array<std::string_view, 7> HOUR_ASKED_WORDS{"time", "tym", "waqt", "وقت",
                                                                  "वक्त",  "वक़्त", "समय"};
inline constexpr std::array<std::string_view, 6> WHICH_HOUR_WORDS{"kis", "kiss", "کس",
                                                                  "किस", "what", "wht"};
// Arabic asks the hour either way round: "الساعة كم", "كم الساعة".
inline constexpr std::array<std::string_view, 6> WHICH_HOUR_ARABIC_WORDS{"كم", "قديش", "كام",
                                                                         "أي", "اي",   "ايش"};
inline constexpr std::array<std::string_view, 4> HOUR_ARABIC_WORDS{"الساعة", "الساعه", "ساعة",
                                                                   "ساعه"};
// "By" after an hour: "5 baje tak mil jayega?" names a deadline too.
inline constexpr std::array<std::string_view, 4> TAK_WORDS{"tak", "tk", "تک", "तक"};
// Words of the shop opening or closing: a deadline beside them asks the hours
// ("kal 9 baje tak khul jaye gi?").
inline constexpr std::array<std::string_view, 27> OPENING_WORDS{
    "khul",   "khula",  "khuli", "khule", "khulay", "open",   "opens",  "opening", "close",
    "closes", "closed", "band",  "کھل",   "کھلا",   "کھلی",   "کھلے",   "بند",     "खुल",
    "खुला",    "खुली",    "खुले",    "बंद",    "تفتح",   "تفتحون", "khulde", "khulda",  "khuldi"};
// A day to come or a span beside the delivery alone asks when it comes:
// "tomorrow delivery?", "delivery kab?", "التوصيل بكرة؟". Not "today": "r u
// delivering to Gulshan today" asks whether.
inline constexpr std::array<std::string_view, 51> DELIVERY_WHEN_WORDS{
    "tomorrow", "tonight", "when", "kab",  "kb",    "minutes", "mins",  "hours", "hrs",
    "ghante",   "ghanta",  "soon", "کب",   "گھنٹے", "منٹ",     "कब",    "घंटे",    "मिनट",
    "بكرة",     "بكره",    "متى",  "امتى", "إمتى",  "ساعة",    "ساعات", "دقيقة", "غدوة",
    "بسرعة",    "متي",     "امتي", "إمتي", "ايمتى", "إيمتى",   "شوكت",  "وقتاش", "فوقاش",
    "emta",     "imta",    "emte", "امته", "أسبوع", "اسبوع",   "whn",   "امتين", "إمتين",
    "date",     "يمته",    "يمتا", "tmrw", "tmrow", "tomorow"};
// Time as a span and its taking ("time lagta hai", "kitni der lagegi").
inline constexpr std::array<std::string_view, 13> SPAN_TIME_WORDS{
    "time", "tym",  "der",   "waqt", "دیر",  "देर",  "समय",
    "टाइम", "ٹائم", "jaldi", "jldi", "جلدی", "जल्दी"};
inline constexpr std::array<std::string_view, 16> TIME_TAKEN_WORDS{
    "lagta", "lagti", "lagega", "lagegi", "lage", "lgta", "lgega", "takes",
    "take",  "لگتا",  "لگے",    "لگےگا",  "لگتی", "लगता", "लगेगा",  "लगेगी"};
// Words of a day or a part of it, and verbs of the goods arriving: beside
// each other they ask when ("ينفع يوصل النهارده؟", "غدا فالصباح يوصل",
// "aaj aa jayega?"). Alone, "today" may ask whether a place is served.
inline constexpr std::array<std::string_view, 24> DAY_PART_WORDS{
    "today",  "aaj",   "آج",      "आज",      "اليوم", "النهارده", "النهاردة", "الليلة",
    "الليله", "الصبح", "الصباح",  "فالصباح", "المسا", "المساء",   "بالليل",   "غدا",
    "باجر",   "بكرا",  "morning", "evening", "subah", "shaam",    "सुबह",      "शाम"};
inline constexpr std::array<std::string_view, 30> ARRIVES_WORDS{
    "يوصل",  "بيوصل",  "هيوصل",  "حيوصل",  "يصل",    "سيصل",    "يجي",    "بيجي",
    "هيجي",  "حيجي",   "يوصلني", "يجيني",  "arrive", "arrives", "reach",  "aayega",
    "ayega", "jayega", "milega", "aayegi", "ayegi",  "jayegi",  "milegi", "मिलेगा",
    "मिलेगी", "आएगा",   "आएगी",   "पहुंचेगा",  "آئے",    "ملے"};
// Arabic words of "how much", and verbs of taking time: beside each other they
// ask how long ("التوصيل ياخذ كم؟", "بياخد قديش", "بياخد قد إيه"); "قد" and
// "أد" stand for "قد إيه".
inline constexpr std::array<std::string_view, 13> HOW_MUCH_TIME_WORDS{
    "كم",     "كام",     "قديش",    "شكد",   "قد",     "أد", "اد",
    "addesh", "2addesh", "9addesh", "adesh", "2adesh", "2ad"};
// "تاخذ" and "بتاخد" are as often "you take": "كم تاخذ توصيل" asks the charge.
inline constexpr std::array<std::string_view, 14> TAKING_TIME_WORDS{
    "ياخذ",    "ياخد",    "بياخد",  "بياخذ",  "يستغرق",  "تستغرق", "ياخذه",
    "بياخدها", "byekhod", "bey5od", "bya5od", "byakhod", "byi5od", "byekhd"};
// Taking, said of a price: "كم تاخذون على التوصيل", "شحال كتاخدو على".
inline constexpr std::array<std::string_view, 18> TAKE_FOR_WORDS{
    "ياخذ",   "ياخد",  "تاخذ",  "تاخد",  "تاخذون", "تاخدون", "تاخذو",  "تاخدو",   "ياخذون",
    "كتاخدو", "كياخد", "كتاخد", "بياخد", "بياخذ",  "بتاخد",  "بتاخدو", "بتاخذون", "تأخذون"};
// Taking long, asked of the delivery ("يوم الجمعة يتأخر التوصيل؟").
inline constexpr std::array<std::string_view, 21> TAKES_LONG_WORDS{
    "يتأخر",     "بيتأخر",    "تتأخر",   "بتتأخر",    "يتاخر",     "بيتاخر",    "تتاخر",
    "يطول",      "بيطول",     "تطول",    "byt2akhar", "bit2akhar", "yit2akhar", "byet2akhar",
    "bet2akhar", "yet2akhar", "ytawwil", "ytawel",    "ytawil",    "bitawwil",  "bitawel"};
// Needing time: "شكد يحتاج وقت حتى يوصل".
inline constexpr std::array<std::string_view, 6> NEEDS_TIME_WORDS{"يحتاج",  "تحتاج", "بيحتاج",
                                                                  "بتحتاج", "يبيله", "يبغاله"};
// The customer's own giving, as a question ("bas address bhej dun?", "نام پتہ
// سب بتا دوں؟", "बस पता भेज दूँ?"), and the Arabic "you need" asked of it
// ("شو بتحتاجوا مني"): an address so given is the customer's.
inline constexpr std::array<std::string_view, 32> OFFER_WORDS{
    "dun",   "doon",   "bhejun", "bhejoon", "bataun", "bataon",  "likhun",  "likhoon",
    "دوں",   "بھیجوں", "بتاؤں",  "لکھوں",   "दूँ",      "दूं",       "भेजूँ",      "भेजूं",
    "बताऊँ",  "बताऊं",   "लिखूँ",    "लिखूं",     "ابعتلك", "ابعثلك",  "ابعتلكم", "ابعثلكم",
    "اعطيك", "نبعتلك", "نرسلك",  "ارسلك",   "نعطيك",  "تحتاجوا", "تحتاجون", "بتحتاجوا"};
// Words that name an address itself, not ask where ("kahan", "أين").
inline constexpr std::array<std::string_view, 18> ADDRESS_NOUNS{
    "address", "adress", "addres", "adres", "addrs", "location", "pata",  "پتہ",    "پتا",
    "ایڈریس",  "لوکیشن", "पता",    "एड्रेस",  "लोकेशन", "العنوان",  "عنوان", "عنواني", "لوكيشن"};
// Words of nearness: beside a word of which they ask what the shop is near
// ("kis hospital ke paas hai", "قريبة من أي مستشفى؟"), its address.
inline constexpr std::array<std::string_view, 20> NEAR_WORDS{
    "near", "nearby", "paas",  "nazdeek", "nazdik", "qareeb", "kareeb", "پاس", "نزدیک", "قریب",
    "पास",  "नज़दीक",  "नजदीक", "करीब",    "قريب",   "قريبة",  "قريبين", "جنب", "جمب",   "بجانب"};
// Words of people or an event coming, and of a need: either makes a span
// told in a clause of its own the reason of another clause's ask ("mehmaan 1
// ghante mein aa rahe hain", "ایک گھنٹے میں چاہیے", "بدي اجي قبل الإفطار").
// Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 37> EVENT_WORDS{
    "guests",  "guest",  "function", "party",  "wedding", "shaadi",  "shadi",  "event",
    "flight",  "exam",   "meeting",  "iftar",  "sehri",   "mehmaan", "mehman", "مہمان",
    "فنکشن",   "شادی",   "افطار",    "سحری",   "मेहमान",   "फंक्शन",    "शादी",   "इफ्तार",
    "ضيوف",    "الضيوف", "الضياف",   "عرس",    "العرس",   "حفلة",    "الحفلة", "الإفطار",
    "الافطار", "الفطور", "السحور",   "امتحان", "رحلة"};
inline constexpr std::array<std::string_view, 11> NEED_WORDS{
    "need",  "needed", "chahiye", "chahye", "chaiye", "چاہیے",
    "चाहिए", "أحتاجه", "احتاجه",  "محتاجه", "بدي"};
// Words of only and of or: "or only" before a way of paying makes it the
// alternative of the one asked ("cash on delivery hai ya sirf jazzcash?").
inline constexpr std::array<std::string_view, 8> ONLY_WORDS{"sirf", "only", "bas", "بس",
                                                            "فقط",  "सिर्फ", "صرف", "bs"};
inline constexpr std::array<std::string_view, 8> EITHER_WORDS{"ya",  "or", "یا", "या",
                                                              "ولا", "او", "أو", "wala"};
// Words of a bank transfer or of paying online: set aside beside cash ("ما
// عندي تحويل، كاش أوكي؟"), or a bank named as a landmark. Compared in the
// matcher's Latin letters.
inline constexpr std::array<std::string_view, 29> TRANSFER_WORDS{
    "bank",     "transfer",  "online",    "account", "بینک",   "ٹرانسفر", "آنلائن",  "لائن",
    "اکاؤنٹ",   "اکاونٹ",    "बैंक",        "ट्रांसफर",  "ऑनलाइन", "अकाउंट",   "تحويل",   "التحويل",
    "بالتحويل", "بنك",       "البنك",     "بنكي",    "حوالة",  "اونلاين", "أونلاين", "الكتروني",
    "إلكتروني", "إلكترونيا", "الكترونيا", "حساب",    "الحساب"};
// Places a shop is found by, and words of facing or standing beside one:
// a bank named among them ("koi bank ya school", "kis bank ke samne ho",
// "جنب أي بنك") is a landmark.
inline constexpr std::array<std::string_view, 37> LANDMARK_WORDS{
    "school", "pharmacy", "hospital", "mosque",   "masjid", "mall",   "petrol",   "chowk",
    "مدرسة",  "المدرسة",  "صيدلية",   "الصيدلية", "مسجد",   "المسجد", "مستشفى",   "المستشفى",
    "معلم",   "اسکول",    "سکول",     "ہسپتال",   "مندر",   "پٹرول",  "پیٹرول",   "स्कूल",
    "अस्पताल", "मस्जिद",    "मंदिर",     "पेट्रोल",    "samne",  "saamne", "opposite", "سامنے",
    "सामने",   "قدام",     "next",     "beside",   "behind"};
// Words of a bank's own details, or of cash put in at a bank ("account
// number de dein", "cash deposit", "ATM se"): the bank is asked, neither a
// landmark nor set aside for cash.
inline constexpr std::array<std::string_view, 24> BANK_DETAIL_WORDS{
    "number", "iban", "details", "detail", "title", "نمبر",   "تفصیل",  "ٹائٹل",
    "नंबर",    "डिटेल", "رقم",     "ايبان",  "آيبان", "بيانات", "تفاصيل", "deposit",
    "atm",    "jama", "जमा",     "جمع",    "ڈپازٹ", "ایداع",  "إيداع",  "ايداع"};
// Words naming the person one asks for: "owner kahan hai" asks for them.
inline constexpr std::array<std::string_view, 20> PERSON_WORDS{
    "owner", "malik",   "manager", "boss",  "seth",   "مالک",  "مینیجر",
    "منیجر", "मालिक",   "मैनेजर",    "सेठ",    "المدير", "مدير",  "المالك",
    "صاحب",  "المسؤول", "المسئول", "مسؤول", "الريس",  "المعلم"};
// What the shop needs, asked beside what or you: "kya chahiye, address aur
// number?", "what do you need", "وش تحتاجون", "ايش المطلوب".
inline constexpr std::array<std::string_view, 16> NEEDED_WORDS{
    "chahiye",   "chahye",   "chaiye",    "چاہیے",   "चाहिए",  "need",    "تحتاج",    "تحتاجون",
    "تحتاجونها", "تحتاجوها", "بتحتاجوها", "تحتاجوه", "تحتاجو", "محتاجين", "المطلوبة", "مطلوب"};
// Units of time, and words of lateness: beside each other they tell how late
// the goods came ("2 hours late", "do ghante late", "متأخر ساعة").
inline constexpr std::array<std::string_view, 34> TIME_UNIT_WORDS{
    "hours",  "hour",   "hrs",     "hr",    "minutes", "minute", "mins",  "min",   "days",
    "ghante", "ghanta", "ghantay", "gante", "din",     "گھنٹے",  "گھنٹہ", "گھنٹا", "منٹ",
    "دن",     "घंटे",     "घंटा",     "मिनट",  "दिन",     "ساعة",   "ساعه",  "ساعات", "ساعتين",
    "دقيقة",  "دقايق",  "دقائق",   "يوم",   "أيام",    "ايام",   "يومين"};
// Units longer than TIME_UNIT_WORDS, and their plurals of many ("ghanton"):
// so many of them asked as a span.
inline constexpr std::array<std::string_view, 19> LONGER_UNIT_WORDS{
    "day",  "week", "weeks", "hafta", "hafte", "haftay", "ghanton", "ghanto",  "گھنٹوں", "घंटों",
    "हफ्ता", "हफ्ते",  "हफ़्ता",  "ہفتہ",  "ہفتے",  "أسبوع",  "اسبوع",   "أسبوعين", "اسبوعين"};
// Small counts written as words, before a unit of a span ("teen din").
inline constexpr std::array<std::string_view, 18> SMALL_COUNT_WORDS{
    "ek",  "teen", "char", "chaar", "paanch", "panch", "एक",  "तीन",   "चार",
    "पांच", "पाँच",  "ایک",  "تین",   "چار",    "پانچ",  "two", "three", "four"};
inline constexpr std::array<std::string_view, 18> LATE_WORDS{
    "late",   "laet", "لیٹ",   "लेट",      "متأخر", "متاخر",  "متأخرة", "متاخرة", "متأخره",
    "متاخره", "تأخر", "تأخرت", "تأخرتوا", "اتأخر", "اتأخرت", "تاخر",   "تاخرت",  "تاخرتوا"};
// Words of waiting: beside a unit of time, with nothing asked, they tell how
// long the customer waited ("still waiting 2 hrs", "انتظرت 45 دقيقة").
inline constexpr std::array<std::string_view, 22> WAITED_WORDS{
    "waiting", "waited",  "intezar", "intizar", "intezaar", "intzar", "انتظار",  "इंतज़ार",
    "इंतजार",   "انتظرت",  "وانتظرت", "انتظرنا", "وانتظرنا", "استنيت", "واستنيت", "مستني",
    "مستنية",  "مستنيين", "بستنى",   "نستنى",   "قاعد",     "ننتظر"};
// After "ho" and a unit of time, the span told gone by: "2 ghante ho gaye",
// "ایک گھنٹہ ہو گیا", "दो घंटे हो गए". Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 14> SPAN_GONE_WORDS{
    "gaya", "gaye", "gae", "gya", "gye", "gayi", "gyi",
    "gai",  "گیا",  "گئے", "گئی", "गया", "गए",   "गई"};
// Words that ask when, and no span: "2 ghante ho gaye" tells how late.
inline constexpr std::array<std::string_view, 25> WHEN_ASKED_WORDS{
    "when", "whn",  "kab",  "kb",    "کب",    "कब",   "متى",   "امتى",  "إمتى",
    "متي",  "امتي", "إمتي", "ايمتى", "إيمتى", "شوكت", "وقتاش", "فوقاش", "emta",
    "imta", "emte", "امته", "eta",   "امتا",  "يمته", "يمتا"};
// Words of time in the delivery time's keywords: beside the delivery's own
// keyword they say what of it is asked.
inline constexpr std::array<std::string_view, 70> DELIVERY_TIME_WORDS{
    "time",  "timing", "timings", "waqt",   "wqt",      "soon",    "fast",  "quick", "quickly",
    "jaldi", "jldi",   "long",    "der",    "same",     "minutes", "mins",  "hours", "hrs",
    "days",  "din",    "ghante",  "ghanta", "tomorrow", "tonight", "when",  "kab",   "kb",
    "وقت",   "ٹائم",   "جلدی",    "دیر",    "دن",       "گھنٹے",   "منٹ",   "کب",    "टाइम",
    "समय",   "जल्दी",   "देर",      "दिन",    "घंटे",       "मिनट",    "कब",    "متى",   "امتى",
    "إمتى",  "ساعة",   "ساعات",   "دقيقة",  "سريع",     "سريعة",   "بسرعة", "بنفس",  "مدة",
    "المدة", "اديش",   "قديش",    "بكرة",   "بكره",     "متي",     "امتي",  "إمتي",  "ايمتى",
    "إيمتى", "شوكت",   "وقتاش",   "فوقاش",  "emta",     "imta",    "امته"};
// Words of a delivery given free; then of a charge waived or made, and of one
// beyond the price. All three name money beside a delivery.
inline constexpr std::array<std::string_view, 10> FREE_WORDS{
    "free", "فری", "مفت", "फ्री", "मुफ्त", "مجاني", "مجانا", "مجانية", "ببلاش", "مجانًا"};
inline constexpr std::array<std::string_view, 2> CHARGED_WORDS{"waive", "charged"};
inline constexpr std::array<std::string_view, 4> EXTRA_WORDS{"extra", "ایکسٹرا", "एक्स्ट्रा", "زيادة"};
// Paying before the goods come asks no delivery's time: "can I pay before it
// arrives?".
inline constexpr std::array<std::string_view, 18> PAY_WORDS{
    "pay", "paid", "payment", "paying",  "paise", "paisay", "pese", "ادفع",  "الدفع",
    "دفع", "ندفع", "پیسے",    "ادائیگی", "پیمنٹ", "पैसे",     "पेमेंट",  "भुगतान", "advance"};
// The delivery or the goods received, and the words that put a payment at
// that time: "delivery ke waqt", "وقت التوصيل", "عند الاستلام". Not the
// English "on" or "at": "pay on delivery" is the cash rule's own keyword.
inline constexpr std::array<std::string_view, 11> HANDOVER_WORDS{
    "delivery", "deliver", "receiving", "التوصيل", "الاستلام", "استلام",
    "توصيل",    "ڈیلیوری", "डिलीवरी",   "delivry", "dilivery"};
inline constexpr std::array<std::string_view, 10> AT_HANDOVER_WORDS{
    "waqt", "time", "وقت", "عند", "pe", "par", "پر", "समय", "टाइम", "वक्त"};
// Cash by its names: beside the delivery alone it asks to pay when the goods
// come ("rokda delivery wakhte?").
inline constexpr std::array<std::string_view, 15> CASH_WORDS{
    "cash", "kash", "naqad", "naqd",  "نقد",   "نقدا", "نقداً", "كاش",
    "کیش",  "नकद",  "कैश",    "rokda", "रोकडा", "cod",  "सीओडी"};
// Words of the goods come, as a complaint's keyword says they have not ("abhi
// tak nahi aya", "still not here", "لسه ما وصل"): asked when, the order is
// late and its time is asked.
inline constexpr std::array<std::string_view, 44> COME_WORDS{
    "aya",  "aaya", "ayi",     "aayi",  "aai",      "aaye",      "pohncha", "pohnchi", "pahuncha",
    "mila", "mili", "arrived", "here",  "received", "delivered", "came",    "reached", "آیا",
    "آئی",  "آئے",  "پہنچا",   "پہنچی", "ملا",      "ملی",       "आया",     "आई",      "आयी",
    "आए",   "पहुँचा", "पहुंचा",    "मिला",  "मिली",     "وصل",       "وصلت",    "وصلني",   "يوصل",
    "يصل",  "وصلش", "موصلش",   "واصل",  "وصلنيش",   "wesel",     "wsel",    "wasal"};
// Goods the customer ordered or paid for, said after the fact ("talabt",
// "mangwaye", "मंगवाया", "طلبت", "دفعت"), and what came instead ("wesel",
// "aaya", "आया", "وجاني"): told one beside the other, what came was not what
// was ordered.
inline constexpr std::array<std::string_view, 34> ORDERED_WORDS{
    "ordered", "paid",    "mangwaya", "mangwaye", "mangwayi", "mangwai", "mangaya",
    "mangaye", "mangai",  "منگوایا",  "منگوائے",  "منگوائی",  "منگایا",  "मंगवाया",
    "मंगवाए",   "मंगवाई",   "मंगाया",    "मंगाए",     "मंगाई",     "طلبت",    "وطلبت",
    "طلبته",   "طلبتها",  "طلبناه",   "دفعت",     "ودفعت",    "talabt",  "talabet",
    "talabto", "talabtu", "talabna",  "dafa3t",   "طالب",     "طالبة"};
inline constexpr std::array<std::string_view, 58> CAME_INSTEAD_WORDS{
    "got",   "received", "came",   "arrived", "delivered", "aaya",    "aya",    "aayi",  "ayi",
    "aaye",  "aye",      "mila",   "mili",    "mile",      "آیا",     "آئی",    "آئے",   "ملا",
    "ملی",   "ملے",      "आया",    "आई",      "आए",        "मिला",    "मिली",   "मिले",   "ووصل",
    "ووصلت", "ووصلني",   "وجاني",  "وجاتني",  "وجات",      "واستلمت", "استلمت", "وجاء",  "وجا",
    "جاني",  "جاتني",    "جات",    "wesel",   "wasal",     "diya",    "diye",   "دیا",   "دیے",
    "दिया",  "दिए",      "bheja",  "bheji",   "bheje",     "بھیجا",   "بھیجی",  "بھیجے", "भेजा",
    "भेजी",   "भेजे",       "وجابوا", "جابوا"};
// Money cut, and twice: beside each other they tell of a double charge ("paise
// do dafa kate", "UPI से दो बार पैसा कट गया", "انخصم مني مرتين").
inline constexpr std::array<std::string_view, 22> CUT_WORDS{
    "kate",   "kat",   "katay",    "kaate",   "کٹ",      "کٹے", "کاٹے",  "कट",
    "कटे",     "काटे",   "deducted", "debited", "charged", "cut", "انخصم", "اتخصم",
    "خصمتوا", "انسحب", "اتسحب",    "سحبتوا",  "ينخصم",   "katt"};
inline constexpr std::array<std::string_view, 5> TWICE_WORDS{"twice", "double", "مرتين", "مرتان",
                                                             "دبل"};
inline constexpr std::array<std::string_view, 6> TIMES_WORDS{"dafa", "dfa",   "baar",
                                                             "bar",  "times", "martaba"};
inline constexpr std::array<std::string_view, 7> TWO_WORDS{"do", "2", "two", "दो", "دو", "٢", "۲"};
// Goods, and short of what was due: "items are short", "چیزیں کم ہیں",
// "parcel mein cheez kam hai", "الطلب ناقص".
inline constexpr std::array<std::string_view, 30> GOODS_WORDS{
    "items",  "item",  "cheez",    "cheezen", "cheezein", "cheezain", "saman",   "samaan",
    "سامان",  "چیزیں", "چیز",      "चीज़ें",     "चीज़",      "सामान",    "parcel",  "order",
    "آرڈر",   "ऑर्डर",  "الطلب",    "الطلبية", "اغراض",    "الاغراض",  "الأغراض", "الحاجات",
    "pieces", "pcs",   "quantity", "مقدار",   "मात्रा",    "weight"};
inline constexpr std::array<std::string_view, 17> SHORT_WORDS{
    "short", "missing", "less",       "kam",     "کم",     "कम",     "ناقص", "ناقصة", "ناقصه",
    "نقص",   "ناقصين",  "incomplete", "adhoora", "adhura", "ادھورا", "अधूरा", "ادھورو"};
// The verbs after "kam" (less) that tell the goods short: "kam hai", "کم
// آیا", "कम निकला".
inline constexpr std::array<std::string_view, 44> SHORT_TOLD_WORDS{
    "hai",  "hain",  "he",    "hy",   "tha",  "thi",  "the",  "aaya", "aya",  "aayi", "ayi",
    "aaye", "nikla", "nikli", "diya", "diye", "mila", "mili", "ہے",   "ہیں",  "تھا",  "تھی",
    "تھے",  "آیا",   "آئی",   "آئے",  "دیا",  "دیے",  "ملا",  "ملی",  "نکلا", "है",    "हैं",
    "था",   "थी",    "थे",     "आया",  "आई",   "आए",   "दिया", "दिए",  "मिला", "मिली", "निकला"};
// A repair or the one who came to do it ("your repair", "plumber", "السباك",
// "الصيانة"), and words of fixing that need a verb of doing after them ("theek
// kiya", "ٹھیک کروایا": "theek hai" is only OK). Compared in the matcher's
// Latin letters.
inline constexpr std::array<std::string_view, 55> REPAIR_WORDS{
    "repaired", "repair",      "fixed",      "servicing", "serviced",   "technician", "plumber",
    "mechanic", "electrician", "mistri",     "mistry",    "مستری",      "پلمبر",      "الیکٹریشن",
    "مرمت",     "ریپئر",       "ریپیئر",     "मिस्त्री",    "प्लंबर",       "इलेक्ट्रीशियन", "मैकेनिक",
    "मरम्मत",    "रिपेयर",       "टेक्नीशियन",   "صلحتوه",    "صلحتوها",    "صلحتو",      "صلحتوا",
    "صلحت",     "صلحوه",       "صلحوها",     "صلحه",      "صلحها",      "التصليح",    "تصليح",
    "الصيانة",  "الصيانه",     "صيانة",      "بالصيانة",  "السباك",     "سباك",       "الفني",
    "فني",      "الكهربائي",   "الميكانيكي", "السنكري",   "السمكري",    "الحداد",     "النجار",
    "sabbak",   "fanni",       "technicien", "plombier",  "reparation", "تصلیح"};
inline constexpr std::array<std::string_view, 8> FIXING_WORDS{"theek", "thik", "theak", "ٹھیک",
                                                              "ठीक",   "ठिक",  "tik",   "teek"};
inline constexpr std::array<std::string_view, 24> FIXING_DONE_WORDS{
    "kiya",  "kia",  "ki",  "kar", "kari",   "karwaya", "karwai", "karvaya",
    "karne", "kiye", "کیا", "کی",  "کر",     "کروایا",  "کروائی", "کرنے",
    "کیے",   "किया", "की",  "कर",  "करवाया", "करवाई",   "करने",    "किए"};
// The fault back after the repair: again, still, the same, worse ("leaking
// again", "phir se tapak raha", "لسا بتنقط", "نفس المشكلة", "ما زال"), or the
// work left undone ("راح بدون ما يصلحه"). Compared in the matcher's Latin
// letters.
inline constexpr std::array<std::string_view, 37> FAULT_AGAIN_WORDS{
    "again", "still",  "worse", "phir",  "phr",    "fir", "dobara", "dubara", "wohi", "wahi",
    "پھر",   "دوبارہ", "وہی",   "फिर",   "दोबारा", "वही", "रिपीट",  "رجع",    "رجعت", "ورجع",
    "ورجعت", "ثانية",  "تانية", "لسه",   "لسا",    "لسة", "للحين",  "لساتها", "لسّه",  "نفس",
    "عاود",  "عاودت",  "وعاود", "مازال", "زال",    "ما",  "لازال",
};

// Goods told come or got back spoiled ("the flowers came wilted", "cake pichka
// hua aaya", "الورد وصل ذبلان", "السيارة رجعت وفيها خدش"): a word of a
// spoiled state near a word of the goods come (COME_WORDS, CAME_INSTEAD_WORDS)
// or given back, goods or money. Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 151> SPOILED_WORDS{
    "wilted",   "squashed", "crushed", "smashed", "leaking", "leaked",   "scratched", "scratches",
    "torn",     "ripped",   "burnt",   "burned",  "melted",  "soggy",    "stained",   "dented",
    "spilled",  "spilt",    "smelly",  "mouldy",  "moldy",   "murjhaye", "murjhaya",  "murjhai",
    "murjhayi", "pichka",   "pichki",  "pichke",  "phata",   "phati",    "phate",     "kharoch",
    "kharonch", "pighla",   "pighli",  "pighle",  "daagh",   "ganda",    "gandi",     "مرجھائے",
    "مرجھایا",  "مرجھائی",  "پچکا",    "پچکی",    "پچکے",    "پھٹا",     "پھٹی",      "پھٹے",
    "خراش",     "پگھلا",    "پگھلی",   "پگھلے",   "داغ",     "گندا",     "گندی",      "मुरझाए",
    "मुरझाया",   "मुरझाई",    "पिचका",   "पिचकी",   "पिचके",    "फटा",      "फटी",       "फटे",
    "खरोंच",     "पिघला",    "पिघली",   "पिघले",    "दाग",     "गंदा",      "गंदी",       "ذبلان",
    "ذبلانة",   "ذابل",     "ذابلة",   "ذبلانه",  "دبلان",   "مكسر",     "مكسرة",     "متكسر",
    "متكسرة",   "مكسورة",   "مضغوط",   "مضغوطة",  "مهروس",   "مهروسة",   "مفعوص",     "مفعوصة",
    "تسرب",     "يسرب",     "بتسرب",   "بيسرب",   "بتنقط",   "بينقط",    "خدش",       "خدوش",
    "مخدوش",    "مخدوشة",   "مشقوق",   "مشقوقة",  "مفتوق",   "مفتوقة",   "انفتق",     "حرق",
    "ساقع",     "ساقعة",    "ذايب",    "ذايبة",   "سايح",    "سايحة",    "معفن",      "عفن",
    "وسخ",      "وسخة",     "متسخ",    "متسخة",   "بقعة",    "منتهية",   "تالفة",     "dablan",
    "maksour",  "maksoura", "m7arou2", "ma7rou2", "broken",  "damaged",  "expired",   "stale",
    "rotten",   "spoiled",  "spoilt",  "toota",   "tuta",    "tooti",    "tuti",      "toote",
    "kharab",   "ٹوٹا",     "ٹوٹی",    "ٹوٹے",    "खराब",    "टूटा",      "टूटी",       "टूटे",
    "مكسور",    "تالف",     "منتهي",   "محروق",   "محروقة",  "خربان",    "خربانة"};
// States of goods as a complaint tells them were, beside SPOILED_WORDS:
// "milk was sour", "دہی کھٹا تھا", "चिकन कच्चा था", "الأكل كان بارد".
inline constexpr std::array<std::string_view, 61> BAD_STATE_WORDS{
    "sour",      "raw",       "cold",    "undercooked", "uncooked", "khatta", "khatti", "khatte",
    "kacha",     "kachcha",   "kaccha",  "kachi",       "thanda",   "thandi", "thande", "badboodar",
    "کھٹا",      "کھٹی",      "کھٹے",    "کچا",         "کچی",      "کچے",    "ٹھنڈا",  "ٹھنڈی",
    "ٹھنڈے",     "بدبودار",   "खट्टा",    "खट्टी",        "खट्टे",      "कच्चा",   "कच्ची",   "कच्चे",
    "ठंडा",       "ठंडी",       "ठंडे",      "बदबूदार",      "حامض",     "حامضة",  "بارد",   "باردة",
    "نيء",       "نية",       "خربان",   "مخرب",        "ريحته",    "ريحتها", "خايس",   "خايسة",
    "فاسد",      "فاسدة",     "بايت",    "barda",       "bared",    "fungus", "mould",  "mold",
    "phaphoond", "phaphundi", "پھپھوند", "फफूंद",         "عفنة"};
// Words of was (and the English is): told after a state in Urdu and Hindi
// ("kharab tha", "ٹوٹے ہوئے تھے"), before it in English and Arabic ("was
// sour", "is stale", "كان بارد"). The matcher reads "تھے" as the English "the"
// and "كان" as "can", so each side is looked for apart, and the Arabic ones as
// written.
inline constexpr std::array<std::string_view, 12> WAS_AFTER_WORDS{
    "tha", "thi", "the", "था", "थी", "थे", "थीं", "تھا", "تھی", "تھے", "تھیں", "thin"};
inline constexpr std::array<std::string_view, 5> WAS_BEFORE_WORDS{"was", "were", "is", "are",
                                                                  "kanet"};
inline constexpr std::array<std::string_view, 6> ARABIC_WAS_WORDS{"كان",   "كانت", "وكان",
                                                                  "وكانت", "كانو", "كانوا"};
inline constexpr std::array<std::string_view, 36> GIVEN_BACK_WORDS{
    "back",  "returned", "wapas",   "واپس",     "वापस",   "رجعت",   "رجع",    "ورجعت", "ورجع",
    "رجعلي", "رجعتلي",   "استلمته", "استلمتها", "وصلتني", "جاني",   "جاتني",  "جه",    "جت",
    "جات",   "raga3et",  "rege3",   "reje3",    "wsolet", "jani",   "jatni",  "wapis", "ترجع",
    "يرجع",  "رجعتولي",  "رجعتوا",  "رجعوا",    "رجعولي", "ترجعوا", "يرجعوا", "raja3", "rja3"};
// Words of wrong: "galat aaya", "نمبر غلط لگایا".
inline constexpr std::array<std::string_view, 6> WRONG_WORDS{"galat", "ghalat", "wrong",
                                                             "غلط",   "गलत",    "ग़लत"};
// Verbs of the goods come or sent, told after "wrong": "galat aaya", "غلط
// بھیجا", "गलत दे दिया".
inline constexpr std::array<std::string_view, 30> CAME_WRONG_WORDS{
    "aaya",  "aya", "aayi", "ayi",  "aaye", "mila", "mili", "diya", "diye",  "bheja",
    "bheji", "آیا", "آئی",  "آئے",  "ملا",  "ملی",  "دیا",  "دیے",  "بھیجا", "بھیجی",
    "आया",   "आई",  "आए",   "मिला", "मिली", "दिया", "दिए",  "भेजा",  "भेजी",   "came"};
// Turned out: "khatta nikla", "بال نکلا", "एक्सपायर निकली".
inline constexpr std::array<std::string_view, 9> TURNED_OUT_WORDS{
    "nikla", "nikli", "nikle", "نکلا", "نکلی", "نکلے", "निकला", "निकली", "निकले"};
// Words of other than, and of which, before what was ordered: "rang alag
// hai jo mangwaya tha", "اللون غير اللي طلبته", "not what I ordered".
inline constexpr std::array<std::string_view, 15> OTHER_THAN_WORDS{
    "different", "wrong", "not", "alag", "galat", "غلط",  "الگ", "अलग",
    "गलत",       "ग़लत",   "غير", "مش",   "مو",    "mesh", "mish"};
inline constexpr std::array<std::string_view, 11> WHICH_ORDERED_WORDS{
    "what", "than", "jo", "जो", "جو", "اللي", "الي", "اللى", "elli", "illi", "li"};
// Money and a verb of giving or taking it, one after the other: paid
// ("paise diye"), or the shop took it ("paise liye").
inline constexpr std::array<std::string_view, 5> MONEY_WORDS{"paise", "pese", "پیسے", "पैसे", "فلوس"};
inline constexpr std::array<std::string_view, 8> MONEY_GIVEN_WORDS{"diye", "liye", "دیے", "لیے",
                                                                   "दिए",  "लिए",  "dye", "lye"};
// Instead of, and what came: "paneer ki jagah chicken bhej diya".
inline constexpr std::array<std::string_view, 8> INSTEAD_WORDS{
    "instead", "jagah", "جگہ", "जगह", "بدل", "bajaye", "بجائے", "बजाय"};
// Money taken from the customer, said after the fact: "charged", "le liye",
// "أخذتوا", "حاسبتوني". A verb of TAKE_VERBS before an ending of TAKEN_ENDINGS
// is one too ("le liye", "laga diye", "₹40 जोड़ दिए"). Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 38> TAKEN_WORDS{
    "charged",  "took",      "taken",   "maange",   "mange",  "mangay", "मांगे",    "माँगे",
    "مانگے",    "خذيتوا",    "أخذتوا",  "اخذتوا",   "خذتوا",  "خذيتو",  "أخذتو",  "اخذتو",
    "وأخذتوا",  "واخذتوا",   "وخذيتوا", "أخذوا",    "اخذوا",  "خدتوا",  "اخدتوا", "وخدتوا",
    "حاسبتوني", "وحاسبتوني", "حاسبوني", "وحاسبوني", "حسبتوا", "وخذوا",  "خذوا",   "خدوا",
    "وخدوا",    "5adtoo",    "5adto",   "5adtu",    "a5adto", "akhadtu"};
inline constexpr std::array<std::string_view, 24> TAKE_VERBS{
    "le",  "ले",   "لے",   "laga", "lga", "लगा", "لگا", "kaat", "काट",  "کاٹ",  "jod",   "jor",
    "जोड़", "جوڑ", "daal", "डाल",  "أخذ", "اخذ", "أخد", "اخد",  "وأخذ", "واخذ", "2a5ad", "a5ad"};
inline constexpr std::array<std::string_view, 21> TAKEN_ENDINGS{
    "liye", "liya", "lie", "लिए", "लिया", "ली", "لیے", "لیا", "لی",   "diye", "diya",
    "दिए",  "दिया", "دیے", "دیا", "दी",   "دی", "مني", "منّي", "meni", "mni"};
// More than was due, with EXTRA_WORDS: beside money taken or a bill ("200
// extra maange", "bill rate se zyada aya", "الفاتورة أعلى من السعر").
// Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 37> MORE_DUE_WORDS{
    "zyada",  "ziada",   "zyda",    "zaida", "jyada",       "ज़्यादा",  "ज्यादा", "زیادہ",
    "زياده",  "الزيادة", "الزياده", "اضافی", "اضافي",       "إضافي",  "more",  "higher",
    "أعلى",   "اعلى",    "أكثر",    "اكثر",  "overcharged", "أغلى",   "اغلى",  "ضعف",
    "الضعف",  "زايدة",   "زايد",    "a3la",  "d3f",         "double", "dugna", "dogna",
    "doguna", "दुगना",    "दोगुना",   "دگنا",  "دوگنا"};
inline constexpr std::array<std::string_view, 6> BILL_WORDS{"bill",   "بل",       "बिल",
                                                            "فاتورة", "الفاتورة", "fatura"};
// A call and its cutting ("phone kaat diya", "کال کاٹ دی", "cut the call",
// "قفل الخط").
inline constexpr std::array<std::string_view, 13> CALL_NOUN_WORDS{
    "phone", "call", "fon",   "فون",     "کال",    "फोन",  "फ़ोन",
    "कॉल",   "الخط", "السكة", "التلفون", "الهاتف", "بوجهي"};
inline constexpr std::array<std::string_view, 14> CALL_CUT_WORDS{
    "kaat", "kat", "kaati", "کاٹ",   "काट",   "काटा", "cut",
    "سكر",  "سكّر", "قفل",   "قفلوا", "سكروا", "قفلت", "سكرت"};
inline constexpr std::array<std::string_view, 8> CUT_DONE_WORDS{"diya", "dia",  "di", "دیا",
                                                                "دی",   "दिया", "दी", "dii"};
// Asked for by the one who came or billed ("50 extra asked", "ज़्यादा माँगा");
// not "manga", as often the customer's own ordering.
inline constexpr std::array<std::string_view, 9> ASKED_FOR_WORDS{
    "asked", "demanded", "maanga", "माँगा", "मांगा", "माँगे", "मांगे", "مانگا", "مانگے"};
// A sum told or shown before the bill ("phone pe 800 bataya", "website par
// 1299 dikhaya").
inline constexpr std::array<std::string_view, 22> QUOTED_WORDS{
    "bataya", "btaya",  "batayi", "batai", "بتایا", "बताया",  "बताई", "dikhaya",
    "दिखाया", "دکھایا", "likha",  "لکھا",  "लिखा",  "quoted", "told", "said",
    "showed", "shown",  "قال",    "قالوا", "مكتوب", "كاتبين"};
// A time before the one asked about: "last time u charged 200, same now?".
inline constexpr std::array<std::string_view, 14> BEFORE_NOW_WORDS{
    "last",  "previous", "pichli",  "pichle", "pichhli", "پچھلی",   "پچھلے",
    "पिछली", "पिछले",     "الماضية", "الماضي", "فاتت",    "الفايتة", "الفاتت"};
// What a bill is more than: "rate se zyada", "more than the price".
inline constexpr std::array<std::string_view, 6> THAN_WORDS{"than", "se", "से", "سے", "من", "mn"};
// Words of a phone number ("رقم" alone is also the Urdu "amount"); the
// things numbered otherwise beside them are NUMBERED_THINGS.
inline constexpr std::array<std::string_view, 13> PHONE_NUMBER_WORDS{
    "number", "nmbr", "numbr", "nambar", "numbar", "contact", "نمبر",
    "नंबर",    "नम्बर", "الرقم", "رقمه",   "رقمكم",  "رقمو"};
// A call told unanswered ("called twice, no answer", "koi phone nahi uthata",
// "اتصلت وما حد رد", "phone nahi lag raha") is the story around the ask, or the
// complaint itself: words of calling,
inline constexpr std::array<std::string_view, 26> CALL_WORDS{
    "call",   "called", "calls", "calling", "phone",   "phoned",   "fone",  "tel",   "telephone",
    "کال",    "کالز",   "فون",   "कॉल",     "कॉल्स",    "फोन",      "फ़ोन",   "اتصلت", "اتصل",
    "اتصلنا", "اتصلتو", "اتصال", "اتصالات", "التلفون", "التليفون", "تلفون", "الجوال"};
// of someone answering it ("received" is left out: "not received" is said of
// the goods),
inline constexpr std::array<std::string_view, 40> ANSWER_WORDS{
    "pick",   "picks",  "picked", "picking", "answer", "answers", "answered", "answering",
    "uthaya", "uthata", "uthate", "uthati",  "uthai",  "utha",    "uthaaya",  "اٹھایا",
    "اٹھاتا", "اٹھاتے", "اٹھائی", "اٹھا",    "उठाया",  "उठाता",   "उठाते",     "उठाई",
    "उठा",    "رد",     "يرد",    "ترد",     "ردوا",   "ردو",     "يردون",    "تردون",
    "بيرد",   "بيردوا", "أرد",    "ارد",     "yrd",    "yrod",    "ird",      "rad"};
// of getting through,
inline constexpr std::array<std::string_view, 20> THROUGH_WORDS{
    "lag", "lagta", "lagti", "lagi", "laga", "lgta", "connect", "connecting", "reachable", "busy",
    "لگ",  "لگتا",  "لگی",   "लग",   "लगता", "लगी",  "लगा",     "بزی",        "बिजी",      "مشغول"};
// and of no one or not (with NOT_WORDS). A word of calling beside a word of
// answering or getting through, with one of these up to three words before it
// or two after, tells the story; "missed" beside a call does too.
inline constexpr std::array<std::string_view, 22> NO_ONE_WORDS{
    "nobody", "noone", "missed", "na",   "koi",  "kisi", "کوئی", "کسی", "कोई",   "किसी", "محد",
    "ومحد",   "وماحد", "ماحد",   "محدش", "محدا", "حد",   "حدا",  "ولا", "ma7ad", "m7ad", "لحقت"};
// Who of the shop a call may be asked of ("can the manager call me?", "koi
// call kar de", "स्टाफ का कोई कॉल कर दे"), and the words of a call asked back
// ("wapas call", "call back"). Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 66> CALLER_WORDS{
    "someone",  "somebody",    "anyone",  "manager", "owner",  "staff",   "koi",
    "malik",    "team",        "member",  "کوئی",    "مینیجر", "مالک",    "اسٹاف",
    "عملے",     "ٹیم",         "کوئ",     "कोई",     "मैनेजर",   "मालिक",   "स्टाफ",
    "टीम",      "व्यक्ति",       "فرد",     "doctor",  "ڈاکٹر",  "डॉक्टर",   "المدير",
    "مدير",     "المسؤول",     "الدكتور", "أحد",     "احد",    "حد",      "pharmacist",
    "salesman", "technician",  "mistri",  "rider",   "aap",    "ap",      "آپ",
    "kisi",     "کسی",         "किसी",    "आप",      "bhai",   "بھائی",   "भैया",
    "भाई",      "coordinator", "officer", "trainer", "tutor",  "teacher", "instructor",
    "agent",    "ٹرینر",       "ٹیوٹر",   "ٹیچر",    "ایجنٹ",  "ट्रेनर",    "ट्यूटर",
    "टीचर",     "एजेंट",         "المدرب"};
// Words of changing a thing ("اغير", "تعديل", "change"): an order's, or the
// customer's own thing the shop works on.
inline constexpr std::array<std::string_view, 12> CHANGE_WORDS{
    "تغيير", "اغير", "أغير", "نغير",   "غير",     "بغير",
    "تعديل", "اعدل", "أعدل", "change", "badalna", "बदलना"};
// Words of having paid ("paid", "bheje the", "दिए", "ودفعت"): a wallet named
// beside them was used already.
inline constexpr std::array<std::string_view, 29> PAID_WORDS{
    "paid",   "payed", "transferred", "bheje", "bheja", "bheji", "diye", "diya", "kardi", "kardiya",
    "kardia", "दिए",   "भेजे",          "भेजा",   "भेजी",   "दिये",   "دیے",  "دیئے", "بھیجے", "بھیجا",
    "بھیجی",  "دفعت",  "ودفعت",       "دفعنا", "حولت",  "وحولت", "حوّلت", "سددت", "دافع"};
// Banks named, or the bank written otherwise, as a way of paying ("Meezan
// se bheje"), beside BANK_NAME_WORDS.
inline constexpr std::array<std::string_view, 13> BANK_BRAND_WORDS{
    "banks", "بالبنك", "meezan", "میزان",   "hbl",     "ubl",   "mcb",
    "sbi",   "hdfc",   "icici",  "alrajhi", "الراجحي", "الأهلي"};
// Paying told as to come ("will pay", "cash dunga", "بندفع كاش"): PAY_PLANNED_WORDS
// and PAY_MAYBE_TO_COME_WORDS. The second are as often asked ("de dun?",
// "bata dein") or another word ("راح" went).
inline constexpr std::array<std::string_view, 28> PAY_PLANNED_WORDS{
    "will", "shall", "dunga", "dungi", "denge", "dengay", "dainge", "karenge", "karunga", "karungi",
    "करेंगे",  "करूंगा",  "करूँगा",  "दूंगा",   "दूँगा",   "दूँगी",    "दूंगी",    "देंगे",      "دونگا",   "بندفع",
    "بدفع", "ندفع",  "هندفع", "هدفع",  "حندفع", "حدفع",   "بادفع",  "بأدفع"};
inline constexpr std::array<std::string_view, 3> PAY_MAYBE_TO_COME_WORDS{"دوں", "دیں", "راح"};
// Change for a note ("khula", "छुट्टे", "فكة", "صرف").
inline constexpr std::array<std::string_view, 24> CHANGE_MONEY_WORDS{
    "khula",  "khulla", "khuley", "khulay", "khule", "chutta", "chutte", "chhutta",
    "change", "note",   "نوٹ",    "नोट",    "کھلے",  "کھلا",   "کھلی",   "ریزگاری",
    "छुट्टे",    "खुले",     "فكة",    "فكه",    "صرف",   "خردة",   "فراطة",  "فراطه"};
// Someone asked to be there ("بيكون فيه أحد؟", "koi hoga?", "will someone be
// there"): the words of someone, of being there (two words either side),
inline constexpr std::array<std::string_view, 11> SOMEONE_WORDS{
    "koi", "کوئی", "कोई", "someone", "anyone", "somebody", "anybody", "حد", "أحد", "احد", "حدا"};
inline constexpr std::array<std::string_view, 30> SOMEONE_THERE_WORDS{
    "hoga", "hogi",  "hoge",  "ہوگا",  "ہوگی",  "होगा",   "होगी",   "there", "be",    "available",
    "فيه",  "في",    "اكو",   "أكو",   "بيكون", "يكون",   "موجود",  "ألگى",  "الگى",  "ألقى",
    "القى", "الاقي", "ألاقي", "بلاقي", "بلقى",  "milega", "milegi", "ملے",   "मिलेगा", "मिलेगी"};
// the customer's coming or an hour or a place of the shop, one of which
// must be named,
inline constexpr std::array<std::string_view, 59> SOMEONE_WHEN_WORDS{
    "تجي",      "اجي",    "أجي",     "بجي",    "نجي",   "بنجي",    "جيت",    "جينا",   "نمر",
    "aayen",    "aaen",   "aaun",    "aaon",   "aaoon", "aana",    "aaunga", "aaungi", "aayenge",
    "come",     "coming", "visit",   "आऊं",     "आऊँ",    "आएं",      "आना",    "आऊंगा",   "آؤں",
    "آئیں",     "آنا",    "العشاء",  "المغرب", "العصر", "الظهر",   "الفجر",  "الجمعة", "صلاة",
    "الصلاة",   "isha",   "maghrib", "asr",    "zuhr",  "juma",    "jumma",  "namaz",  "نماز",
    "नमाज़",     "raat",   "رات",     "रात",    "night", "tonight", "بالمحل", "المحل",  "بالصالون",
    "بالعيادة", "shop",   "dukan",   "دکان",   "दुकान"};
// and of talking, answering or a bot, any of which asks for a person instead.
inline constexpr std::array<std::string_view, 42> SOMEONE_TALK_WORDS{
    "baat",  "بات",   "बात",   "talk",   "speak",   "chat",   "اكلم",   "أكلم",    "اكلمه",
    "أكلمه", "اتكلم", "أتكلم", "يكلمني", "كلم",     "تواصل",  "يساعد",  "يساعدني", "help",
    "حقيقي", "بشري",  "بشر",   "انسان",  "إنسان",   "human",  "real",   "bot",     "بوت",
    "آلي",   "الآلي", "آلية",  "روبوت",  "الروبوت", "برنامج", "online", "أونلاين", "اونلاين",
    "موظف",  "staff", "يقرأ",  "يقرا",   "reply",   "جواب"};
// Words of a hurry told, no time asked ("jaldi", "بسرعة", "URGENT").
inline constexpr std::array<std::string_view, 20> HURRY_WORDS{
    "jaldi",   "jldi",  "جلدی",   "जल्दी",     "بسرعة",  "بسرعه",  "مستعجل",
    "مستعجلة", "ضروري", "urgent", "urgently", "asap",   "fauran", "foran",
    "فوراً",    "فورا",  "फ़ौरन",   "फौरन",     "turant", "तुरंत"};
inline constexpr std::array<std::string_view, 8> CALL_BACK_WORDS{
    "back", "wapas", "واپس", "वापस", "رجعولي", "رجعلي", "ارجعلي", "ارجعولي"};
// Words of making the call after a word of calling ("call kar de", "فون کرے",
// "कॉल कर दे"), and Arabic's verbs of calling, which need none.
inline constexpr std::array<std::string_view, 16> CALL_DOING_WORDS{
    "kar", "kare", "karo", "karen", "karein", "kr", "kro", "کر",
    "کرے", "کریں", "کرو",  "कर",    "करे",     "करें", "करो", "kijiye"};
inline constexpr std::array<std::string_view, 8> ARABIC_CALL_VERBS{
    "يتصل", "تتصل", "يتصلون", "تتصلون", "اتصلوا", "يكلمني", "تكلمني", "كلموني"};
// Counts of tries told in that story ("twice", "do dafa", "مرتين"): no complaint
// of their own there.
inline constexpr std::array<std::string_view, 19> CALL_COUNT_WORDS{
    "twice", "thrice", "times", "baar", "bar",   "dafa", "dafaa", "martaba", "مرتین", "بار",
    "دفعہ",  "دفعه",   "बार",   "दफा",  "مرتين", "مرة",  "مره",   "مرات",    "كذا"};
// Verbs of the goods coming, beside a deadline ("aa jayen ge", "توصلونه").
inline constexpr std::array<std::string_view, 110> ARRIVAL_WORDS{
    "arrive",      "arrives",    "reach",     "reaches",   "delivered", "deliver",     "jayega",
    "jaega",       "jayegi",     "jaegi",     "jayenge",   "jaenge",    "jayen",       "jaye",
    "jaayega",     "milega",     "milegi",    "milenge",   "pohnchega", "pohanchega",  "pahunchega",
    "pohnchegi",   "pahunchegi", "pohncha",   "pahuncha",  "pohnchado", "جائے",        "جائیں",
    "جائےگا",      "جائیگا",     "پہنچے",     "پہنچا",     "پہنچےگا",   "जाएगा",       "जायेगा",
    "जाएगी",       "जाएंगे",       "जाएँगे",      "मिलेगा",     "मिलेगी",     "पहुँचेगा",       "पहुंचेगा",
    "पहुँचा",        "पहुंचा",       "يوصل",      "توصل",      "توصلون",    "توصلونه",     "توصلوه",
    "توصلوها",     "توصلولي",    "توصلوني",   "يوصلني",    "يصل",       "تصل",         "يجي",
    "توصلونها",    "توصلوا",     "تجيبون",    "يجيني",     "توصلوله",   "يوصلك",       "ayega",
    "aayega",      "aaega",      "aega",      "ayegi",     "aayegi",    "aaegi",       "ayenge",
    "aayenge",     "pohnche",    "pohanche",  "pouhnche",  "pahunche",  "pohanchegi",  "pouhnchega",
    "आएगा",        "आएगी",       "आयेगा",      "आयेगी",      "jayengi",   "jaengi",      "jayein",
    "jaein",       "पहुँचेंगे",       "पहुंचेंगे",      "पहुँचेगी",     "पहुंचेगी",     "pohanchenge", "pohnchenge",
    "pahunchenge", "aati",       "आती",       "آتی",       "jauga",     "jaugi",       "jaoga",
    "pohanchti",   "pohnchti",   "pahunchti", "pohanchta", "pohnchta",  "pahunchta",   "पहुंचती",
    "पहुँचती",       "पहुंचता",      "पहुँचता",     "پہنچتی",    "پہنچتا"};
// Their stems before a future ending written apart ("aaye ga", "پہنچیں گے").
inline constexpr std::array<std::string_view, 18> ARRIVAL_STEM_WORDS{
    "aaye", "aye",  "aae",    "aayen", "aayein", "ayein", "pohnchen", "pohanchen", "pahunchen",
    "آئے",  "آئیں", "پہنچیں", "پہنچے", "आए",     "आएँ",    "आएं",       "पहुँचें",       "पहुंचें"};
// Goods told not to work ("kaam hi nahi karta", "not working", "ما يشتغل").
inline constexpr std::array<std::string_view, 12> NOT_WORKING_WORDS{
    "not working", "stopped working", "doesnt work", "dont work", "isnt working", "kaam karna band",
    "काम करना बंद", "کام کرنا بند",    "ما يشتغل",    "ما تشتغل",  "مش شغال",      "مش شغالة"};
// A thing got or fixed before it failed: the shop's goods or work.
inline constexpr std::array<std::string_view, 54> GOT_OR_FIXED_WORDS{
    "liya",   "kharida", "kharidi", "khareeda",  "mangwaya", "mangwayi", "mangwai",  "badli",
    "badla",  "lagwaya", "lagwayi", "lagaya",    "lagai",    "bought",   "ordered",  "purchased",
    "sold",   "bechi",   "becha",   "installed", "replaced", "fixed",    "repaired", "repair",
    "لیا",    "خریدا",   "خریدی",   "منگوایا",   "بدلی",     "بدلا",     "لگوایا",   "مرمت",
    "लिया",   "ली",      "खरीदा",   "खरीदी",     "मंगवाया",   "बदली",     "बदला",     "लगवाया",
    "रिपेयर",  "اشتريت",  "اشتريته", "اشتريتها",  "صلحت",     "صلحتوا",   "صلحتوه",   "غيرتوا",
    "ركبتوا", "ركبتوها", "شريت",    "بعتوا",     "بعتوه",    "جبته"};
// The shop's ways of reaching or paying it, which failing asks another way.
inline constexpr std::array<std::string_view, 29> CHANNEL_WORDS{
    "number",   "numbr",  "whatsapp", "website", "site",     "link",  "app",   "tracking",
    "card",     "upi",    "bot",      "net",     "internet", "نمبر",  "واٹس",  "ایپ",
    "کارڈ",     "ٹریکنگ", "नंबर",      "कार्ड",    "ऐप",       "ट्रैकिंग", "الرقم", "رقم",
    "الواتساب", "الواتس", "البطاقة",  "البطاقه", "التتبع"};
// "se" (from, than) before "pehle" or between "jaldi" and "jaldi".
inline constexpr std::array<std::string_view, 4> SE_WORDS{"se", "say", "سے", "से"};
// "I am" after a verb: the customer's own act ("aa sakta hoon").
inline constexpr std::array<std::string_view, 6> I_AM_WORDS{"hun", "hoon", "hu", "ہوں", "हूँ", "हूं"};
// A bank named as such.
inline constexpr std::array<std::string_view, 5> BANK_NAME_WORDS{"bank", "بینک", "बैंक", "بنك",
                                                                 "البنك"};
// Being as a habit ("band hota hai"): told, not asked.
inline constexpr std::array<std::string_view, 9> HABIT_WORDS{"hota", "hoti", "hote", "होता", "होती",
                                                             "होते",  "ہوتا", "ہوتی", "ہوتے"};
// Verbs of reaching and of the shop's bringing, as asks_if_it_reaches_a_place
// reads them.
inline constexpr std::array<std::string_view, 8> REACH_STEM_WORDS{
    "pohanch", "pahunch", "pohnch", "pahonch", "puhanch", "پہنچ", "पहुँच", "पहुंच"};
inline constexpr std::array<std::string_view, 16> REACH_WILL_WORDS{
    "jayega", "jaye",   "jaega", "jayegi", "jaegi", "jaiga", "jaayega", "جائے",
    "جائےگا", "جائیگا", "جائیں", "जाएगा",  "जायेगा", "जाएगी", "जाएंगे",    "जाएँगे"};
inline constexpr std::array<std::string_view, 6> BRING_STEM_WORDS{"pohancha", "pohncha", "pahuncha",
                                                                  "پہنچا",    "पहुँचा",    "पहुंचा"};
inline constexpr std::array<std::string_view, 21> BRING_HELPER_WORDS{
    "dete", "doge", "do",  "sakte", "dein", "denge", "dain", "دیتے",   "دو",       "دیں", "دینگے",
    "سکتے", "देते",   "दोगे", "दो",    "दें",    "देंगे",    "सकते",  "dijiye", "dijiyega", "dogi"};
inline constexpr std::array<std::string_view, 12> BRINGING_WORDS{
    "pohanchate", "pohanchaate", "pohnchate", "pahunchate", "pohanchati", "pohnchati",
    "پہنچاتے",    "پہنچاتی",     "पहुँचाते",     "पहुंचाते",      "पहुँचाती",     "पहुंचाती"};

// The noun of bringing: "pahunchane ke kitne".
inline constexpr std::array<std::string_view, 9> BRINGING_NOUN_WORDS{
    "pohanchane", "pohnchane", "pahunchane", "pohanchaane", "پہنچانے",
    "पहुँचाने",      "पहुंचाने",     "pahuchane",  "पहुचाने"};
// Can and may beside a verb of coming ("aa sakta", "पहुँच सकता").
inline constexpr std::array<std::string_view, 12> CAN_COME_WORDS{
    "aa", "آ", "आ", "sakta", "sakti", "sakte", "سکتا", "سکتی", "سکتے", "सकता", "सकती", "सकते"};
inline constexpr std::array<std::string_view, 12> FUTURE_ENDING_WORDS{
    "ga", "gi", "ge", "gay", "gy", "گا", "گی", "گے", "गा", "गी", "गे", "गें"};

// Words that ask how, or for the way to do something ("kaise", "tareeqa",
// "كيف"): beside a word of ORDER_ACT_WORDS they ask how to order.
inline constexpr std::array<std::string_view, 40> HOW_WORDS{
    "how",     "kaise",     "kese",   "kaisay", "kaisy",   "kesay", "kesy",    "kaese",
    "kaesy",   "kasy",      "کیسے",   "کیسی",   "कैसे",      "कइसे",   "कैसें",      "كيف",
    "ازاي",    "إزاي",      "شلون",   "كيفاش",  "kif",     "keef",  "ezay",    "izay",
    "tareeqa", "tareeka",   "tarika", "tariqa", "طریقہ",   "तरीका", "तरीक़ा",   "طريقة",
    "process", "procedure", "پروسیس", "प्रोसेस",  "प्रक्रिया", "خطوات", "الخطوات", "steps"};
// Words of ordering, booking or joining: how asked beside one, or what is
// needed, asks how to order ("How do I join the gym?", "टेबल बुक कैसे",
// "order ke liye kya chahiye"); "how are you" asks nothing of the kind.
inline constexpr std::array<std::string_view, 112> ORDER_ACT_WORDS{
    "order",     "ordering",    "book",     "booking",   "appointment", "apointment", "appointmnt",
    "reserve",   "reservation", "join",     "enroll",    "enrol",       "admission",  "slot",
    "confirm",   "purchase",    "buy",      "start",     "register",    "subscribe",  "stitched",
    "stitching", "mangwana",    "mangwani", "mangwane",  "mangwaun",    "mangwaon",   "mangwayen",
    "mangwau",   "mangwaen",    "mangana",  "mangani",   "kharidna",    "kharidun",   "khareedna",
    "khareedun", "silwane",     "silwana",  "silai",     "shuru",       "dakhla",     "dakhil",
    "آرڈر",      "بک",          "بکنگ",     "منگوانا",   "منگوانی",     "منگوانے",    "منگواؤں",
    "منگانا",    "خریدنا",      "خریدوں",   "اپائنٹمنٹ", "اپوائنٹمنٹ",  "سلوانے",     "سلائی",
    "داخلہ",     "جوائن",       "ریزرو",    "ریزرویشن",  "کنفرم",       "شروع",       "ऑर्डर",
    "आर्डर",      "आडर",         "ओडर",      "बुक",        "बुकिंग",        "मंगाना",      "मँगाना",
    "मंगवाना",    "मँगवाना",      "मंगवाऊं",    "मँगवाऊँ",     "मंगाऊं",        "खरीदना",     "खरीदूं",
    "अपॉइंटमेंट",   "सिलवाना",     "सिलवाने",   "सिलाई",     "एडमिशन",      "जॉइन",       "रिज़र्व",
    "रिजर्व",     "कन्फर्म",       "शुरू",       "स्टार्ट",     "اطلب",        "أطلب",       "نطلب",
    "الطلب",     "طلب",         "احجز",     "أحجز",      "الحجز",       "حجز",        "نحجز",
    "موعد",      "اشتري",       "أشتري",    "اوردر",     "أوردر",       "اسجل",       "أسجل",
    "بسجل",      "اشترك",       "أشترك",    "atlob",     "للطلب",       "لطلب",       "للحجز"};

// Where or through what an order is placed, and "can": beside ordering alone
// they ask whether and how to order so ("yahan se order kar sakte hain?",
// "order link?", "app ya link hai order karne ke liye", "momken atlob mn
// hon?"), as do "or", "any" and the verb of doing between them. So do the
// order taken, written, sent or new, and what must be done or told for it
// ("mera order le lo", "order yahin likh dun", "naya order", "order ke liye
// kya karna parega"); not "mera" ("mera order kab"), which asks after an
// order placed. Compared in the matcher's Latin letters.
inline constexpr std::array<std::string_view, 131> ORDER_PLACE_WORDS{
    "here",     "yahan",     "yahaan",  "yahin",     "yaheen",  "idhar",  "یہاں",     "یہیں",
    "ادھر",     "यहाँ",       "यहां",     "यहीं",       "इधर",     "هنا",    "can",      "could",
    "sakte",    "sakta",     "sakti",   "skte",      "skta",    "سکتے",   "سکتا",     "सकते",
    "सकता",     "ممكن",      "اقدر",    "أقدر",      "app",     "link",   "website",  "online",
    "whatsapp", "chat",      "ایپ",     "لنک",       "ऐप",      "लिंक",    "वेबसाइट",   "ऑनलाइन",
    "تطبيق",    "رابط",      "لينك",    "liye",      "لیے",     "लिए",    "for",      "any",
    "or",       "ya",        "karne",   "karna",     "krne",    "करने",    "करना",     "کرنے",
    "کرنا",     "hon",       "hena",    "hna",       "momken",  "mumkin", "koee",     "کوئی",
    "कोई",      "parega",    "padega",  "prega",     "pdega",   "parta",  "padta",    "prta",
    "پڑے",      "پڑےگا",     "پڑتا",    "पड़ेगा",      "पड़ता",    "le",     "lelo",     "لے",
    "ले",        "likh",      "likhun",  "likhu",     "لکھ",     "लिख",    "dun",      "du",
    "doon",     "دوں",       "दूँ",       "दूं",         "naya",    "new",    "نیا",      "नया",
    "batana",   "bataun",    "بتانا",   "बताना",     "bheju",   "bhejun", "bhejna",   "بھیجوں",
    "بھیجنا",   "भेजूँ",        "भेजूं",      "भेजना",      "ارسل",    "أرسل",   "ابعت",     "أبعت",
    "لكم",      "لك",        "بالواتس", "بالواتساب", "الواتس",  "واتس",   "بالرسائل", "رسالة",
    "كرسالة",   "يكون",      "ولا",     "بالتطبيق",  "التطبيق", "خذ",     "خذوا",     "ينفع",
    "بالتلفون", "بالتليفون", "بالاتصال"};

// Words typed without their vowels or cut short ("kb tk pohnchega", "DEL HAI?",
// "whr r u"), each with the word it stands for, sorted for lookup. Read so only
// when the message as written is understood as nothing, or only as a choice.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 115> TEXTSPEAK{
    {{"acc", "account"},
     {"acct", "account"},
     {"acnt", "account"},
     {"addr", "address"},
     {"adrs", "address"},
     {"ap", "aap"},
     {"apka", "aapka"},
     {"apke", "aapke"},
     {"apki", "aapki"},
     {"apko", "aapko"},
     {"apntmnt", "appointment"},
     {"appointmnt", "appointment"},
     {"appt", "appointment"},
     {"avail", "available"},
     {"b4", "before"},
     {"bhejdo", "bhej do"},
     {"bhj", "bhej"},
     {"bhjdo", "bhej do"},
     {"bhjo", "bhejo"},
     {"bnd", "band"},
     {"bnda", "banda"},
     {"bnde", "bande"},
     {"bndy", "bande"},
     {"bta", "bata"},
     {"btado", "bata do"},
     {"btaen", "batain"},
     {"btain", "batain"},
     {"btao", "batao"},
     {"cancl", "cancel"},
     {"chrg", "charge"},
     {"chrges", "charges"},
     {"chrgs", "charges"},
     {"cncl", "cancel"},
     {"cust", "customer"},
     {"dc", "delivery charges"},
     {"del", "delivery"},
     {"dlvr", "deliver"},
     {"dlvry", "delivery"},
     {"fone", "phone"},
     {"h", "hai"},
     {"hen", "hain"},
     {"hn", "hain"},
     {"hw", "how"},
     {"hy", "hai"},
     {"kahn", "kahan"},
     {"kb", "kab"},
     {"kch", "kuch"},
     {"kdhr", "kidhar"},
     {"kdr", "kidhar"},
     {"khla", "khula"},
     {"khli", "khuli"},
     {"khn", "kahan"},
     {"kidhr", "kidhar"},
     {"kitny", "kitne"},
     {"kr", "kar"},
     {"krain", "karain"},
     {"krdein", "kar dein"},
     {"krden", "kar dein"},
     {"krdo", "kar do"},
     {"krein", "karein"},
     {"kren", "karen"},
     {"krna", "karna"},
     {"krne", "karne"},
     {"krni", "karni"},
     {"kro", "karo"},
     {"krta", "karta"},
     {"krte", "karte"},
     {"krti", "karti"},
     {"krty", "karte"},
     {"krwana", "karwana"},
     {"ktna", "kitna"},
     {"ktne", "kitne"},
     {"ktni", "kitni"},
     {"ktny", "kitne"},
     {"lgega", "lagega"},
     {"lgenge", "lagenge"},
     {"lgta", "lagta"},
     {"lgy", "lage"},
     {"loc", "location"},
     {"mch", "much"},
     {"mlega", "milega"},
     {"mlegi", "milegi"},
     {"mlta", "milta"},
     {"mn", "main"},
     {"nae", "nahi"},
     {"nai", "nahi"},
     {"nbr", "number"},
     {"nhi", "nahi"},
     {"ni", "nahi"},
     {"nmbar", "number"},
     {"nmbr", "number"},
     {"num", "number"},
     {"numbr", "number"},
     {"opn", "open"},
     {"ordr", "order"},
     {"ph", "phone"},
     {"pmt", "payment"},
     {"pr", "par"},
     {"pta", "pata"},
     {"py", "pe"},
     {"pymnt", "payment"},
     {"rply", "reply"},
     {"sy", "se"},
     {"timng", "timing"},
     {"tk", "tak"},
     {"tmng", "timing"},
     {"tym", "time"},
     {"wat", "what"},
     {"wen", "when"},
     {"wer", "where"},
     {"whn", "when"},
     {"whr", "where"},
     {"wht", "what"},
     {"whtsp", "whatsapp"},
     {"wtsp", "whatsapp"}}};

// The matcher's answer. `kind` is one of "none", "open" (with `faq`), "token" (with
// `token`), "complaint", "complaint_detail", "ask" (with 1 to 5 `options`), "menu"
// (the main menu).
struct Understanding {
  std::string kind = "none";
  Json faq;
  std::string token;
  std::vector<Json> options;

  // {"kind": ...} plus the one key its kind carries.
  Json to_json() const;
};

// What the customer's current menu shows: the caller fills it from the menu of
// level `ctx` (menu_items) and the account's switches.
struct MenuView {
  std::string ctx;                  // id of the current level; empty at the top level
  std::vector<std::string> tokens;  // control token of each numbered entry, in order
  bool orders_on = false;           // ordering is on
  bool complaints_on = false;       // the complaint box is open
};

// Reads one message at the current menu level. `d` is the account document (its
// `faqs` are ranked); `level` the rules of the current level in sibling order.
Understanding understand(const Json& d, std::string_view text,
                         const std::vector<const Json*>& level, const MenuView& menu);

}  // namespace qv
