#include "records/settings_table.hpp"

#include <algorithm>

namespace qv {

const Json& default_settings_table() {
  static const Json table = Json{
      {"welcome_msg", "👋 *Welcome! Please select an option number or type your question:*\n\n"},
      {"menu_footer_msg", "\n_(Type *menu* anytime to view options)_"},
      {"otp_request_msg",
       "Assalam-o-Alaikum! Aapka WhatsApp number direct verify nahi ho saka. Meharbani kar ke apna "
       "asal mobile number country code ke sath yahan likhein (Misal ke tor par: +923001234567)."},
      {"otp_sent_msg",
       "Aapka OTP verification code yeh hai: *{otp}*\n\nApna number verify karne ke liye yeh "
       "4-digit code us chat mein reply karein jahan se aapne number bheja tha."},
      {"otp_notice_msg",
       "✅ Humne aapke number *{phone}* par WhatsApp ke zariye 4-digit code bhej diya hai. Woh code "
       "yahan reply karein."},
      {"otp_not_on_whatsapp_msg",
       "❌ Number *{phone}* WhatsApp par mojood nahi hai. Meharbani kar ke apna WhatsApp wala "
       "number country code ke sath dobara bhejein."},
      {"otp_success_msg",
       "Mubarak ho! Aapka mobile number successfully verify aur register ho gaya hai. Ab aap apne "
       "sawal pooch sakte hain! Menu dekhne ke liye *menu* likhein."},
      {"otp_wrong_msg",
       "Ghalat OTP code! Meharbani kar ke theek code dobara enter karein jo aapko bheja gaya tha. "
       "(Baqi koshishen: {attempts_left})"},
      {"otp_reset_msg",
       "⏳ Aapka code expire ho gaya ya koshishen khatam ho gayin. Meharbani kar ke apna mobile "
       "number dobara bhejein."},
      {"invalid_phone_msg",
       "Ghalat number format! Meharbani kar ke apna mukammal mobile number country code ke sath "
       "dobara bhejein (jaise +923001234567)."},
      {"not_found_msg",
       "❌ Maazrat, yeh sawal samajh nahi aya. Tamam options dekhne ke liye *'menu'* ya *'hi'* "
       "likhein."},
      {"input_prompt_msg",
       "🔍 *{question}*\n\nBarah-e-karam apna number / value yahan type kar ke bhejein:"},
      {"api_error_msg",
       "⚠️ Abhi live data hasil nahi ho saka. Thori dair baad dobara koshish karein."},
      {"menu_keywords", "hi,hello,menu,start,0,salam,assalam o alaikum"},
      {"otp_enabled", true},
      {"bot_enabled", true},
      {"default_country_code", "92"},
      {"otp_expiry_minutes", 10},
      {"otp_max_attempts", 5},
      {"auto_start_bot", true},
      {"auto_restart_engine", true},
      {"mark_as_read", true},
      {"minimize_to_tray", true},
      {"start_with_os", true},
      {"ui_language", "en"},
      {"customer_prefix", "Customer"},
      {"sync_contacts", true},
      {"bc_delay_min", 8},
      {"bc_delay_max", 15},
      {"bc_batch_size", 20},
      {"bc_batch_pause", 60},
      {"bc_daily_limit", 150},
      {"bc_monthly_quota", 35},
      {"bc_list_max", 256},
      {"auto_lock_minutes", 0},
      {"lock_on_start", true},
      {"ui_theme", "midnight_gold"},
      {"time_zone", "auto"},
      {"bot_name", ""},
      {"bot_name_style", "✨ *{bot_name}* ✨"},
      {"bot_logo", ""},
      {"menu_with_logo", true},
      {"menu_poll", false},
      {"voice_menu_max_seconds", 15},
      {"voice_complaint_max_seconds", 60},
      {"long_voice_msg",
       "🎤 Aap ne bahut lambi voice bheji hai ({seconds} second). Menu ka intekhab sahi ho, is liye "
       "{max} second tak ki chhoti voice bhejein.\n\nMain ne ye suna: _{heard}_"},
      {"pick_option_msg",
       "🤔 Aap ki baat ek se zyada options se milti hai, is liye main khud se koi option nahi "
       "khol raha. Shayad aap in mein se koi chahte hain:\n\n{options}\n\nNumber likh kar ya bol "
       "kar bataein, jaise *menu number 4*."},
      {"no_option_msg",
       "❌ Aisa koi option nahi mila. Asal options ye hain:\n\n{options}\n\nNumber likh kar ya bol "
       "kar bataein, jaise *menu number 2*."},
      {"submenu_nav_msg", "_0 ya *back* = pichla menu · *menu* = main menu_"},
      {"poll_title_msg", "👇 Apna option chunein (tap karein):"},
      {"complaints_enabled", false},
      {"complaint_menu_label", "Complaint / Shikayat darj karein"},
      {"complaint_prompt_msg",
       "📝 Apni shikayat tafseel se likh kar ya voice message bhej kar batayein."},
      {"complaint_received_msg",
       "✅ Aapki shikayat darj ho gayi hai. Shikayat number: *{id}*\nHum jald aap se rabta "
       "karenge."},
      {"ai_enabled", false},
      {"ai_engine", "builtin"},
      {"gemini_key", ""},
      {"gemini_model", "gemini-2.5-flash"},
      {"ai_suggest_msg",
       "🤔 Kya aap in mein se kuch poochna chahte hain?\n\n{options}\n\n_Number likh kar "
       "bhejein._"},
      {"thanks_msg", "😊 Shukriya! Kuch aur chahiye ho to *menu* likhein."},
      {"voice_enabled", false},
      {"voice_engine", "offline"},
      {"voice_model", "small"},
      {"voice_language", "ur"},
      {"voice_error_msg",
       "🎤 Maazrat, aapka voice message samajh nahi aya. Meharbani kar ke likh kar bhejein ya "
       "*menu* likhein."},
      {"mysql_enabled", false},
      {"mysql_host", "127.0.0.1"},
      {"mysql_port", 3306},
      {"mysql_user", "root"},
      {"mysql_password", ""},
      {"credits_enabled", false},
      {"subs_enabled", false},
      {"orders_enabled", false},
      {"order_ask_msg", "🛒 *{item}* order mein add karna hai? *yes* likhein (ya *no*)."},
      {"price_line_msg", "💰 Qeemat: *{price}*"},
      {"remove_ask_msg", "🗑️ Kaunsa item hatana hai? Number likhein:\n{items}\n\n_0 = wapas_"},
      {"item_removed_msg", "🗑️ *{item}* aap ke order se hata diya gaya."},
      {"qty_ask_msg", "🔢 *{item}* kitni chahiye? Number likhein (1 - {max})."},
      {"qty_max_msg",
       "Maazrat, *{item}* zyada se zyada *{max}* mil sakte hain. 1 se {max} tak number likhein."},
      {"order_note_msg",
       "📝 Kuch aur batana ho (tadaad / pata / waqt) to likhein, warna *skip* likhein ya tap "
       "karein."},
      {"delivery_ask_msg",
       "🚚 Order kaise lena hai?\n1. *Delivery (rider)* - aap ki location par\n2. *Self service* - "
       "aap khud aa kar le jayenge\n\nNumber likhein ya tap karein."},
      {"delivery_rider_label", "🚚 Delivery (rider)"},
      {"delivery_pickup_label", "🏪 Self service (khud le jayenge)"},
      {"order_ask_delivery", true},
      {"order_done_msg",
       "✅ Aap ka order *{id}* confirm ho gaya: {item}.\nTotal: *{total}*\nStatus: ⏳ Pending. Menu "
       "mein *Mere orders* se haal dekh sakte hain."},
      {"order_completed_msg", "✅ Aap ka order *{id}* ({item}) complete ho gaya. Shukriya!"},
      {"order_cancelled_msg",
       "❌ Maazrat, aap ka order *{id}* ({item}) cancel kar diya gaya hai. Kisi sawal ke liye "
       "humein message karein."},
      {"complaint_progress_msg",
       "🛠️ Aap ki shikayat *{id}* par kaam shuru ho gaya hai. Hal hone par hum aap ko bata "
       "denge."},
      {"complaint_resolved_msg",
       "✅ Aap ki shikayat *{id}* hal kar di gayi hai. Shukriya! Koi aur masla ho to *menu* "
       "likhein."},
      {"order_cancel_msg", "Theek hai, order nahi kiya gaya."},
      {"order_added_msg",
       "✅ *{item}* aap ke order mein shamil ho gaya.\n🛒 Order mein: {count} item, "
       "{subtotal}\n\nAur kuch add karna ho to *menu* likh kar item chunein.\nOrder book karne ke "
       "liye *confirm* likhein, koi item hatana ho to *hatao*, sab khatam karne ke liye *cancel*."},
      {"order_summary_msg",
       "🧾 *Aap ka order:*\n{items}\n\nItems: {subtotal}\nDelivery: {delivery}\n*Total: "
       "{total}*\n\nKya order confirm kar doon? *yes* / *no*\n_Koi item hatana ho to *hatao* "
       "likhein._"},
      {"order_keep_msg",
       "Theek hai, order abhi book nahi hua. Aur item add karein, ya *confirm* likh kar book "
       "karein (*cancel* = order khatam)."},
      {"order_empty_msg",
       "🛒 Aap ke order mein abhi koi item nahi. Menu se item chun kar add karein."},
      {"cart_menu_label", "🛒 Order confirm karein"},
      {"order_currency", ""},
      {"delivery_charge", 0},
      {"seen_delay_mode", "random"},
      {"seen_delay_fixed", 5},
      {"seen_delay_min", 1},
      {"seen_delay_max", 5},
      {"business_topic", ""},
      {"shop_country", ""},
      {"closure_on", false},
      {"closure_wa", true},
      {"closure_web", true},
      {"closure_from", ""},
      {"closure_to", ""},
      {"closure_tz", ""},
      {"closure_msg",
       "⚠️ Maazrat! Kuch masle ki wajah se hum abhi band hain.\nHum *{until}* dobara hazir "
       "honge. Shukriya!"},
      {"order_closed_msg",
       "⏰ Maazrat, is waqt order nahi le sakte.\nOrder timing: *{hours}*\nAap *{next}* se order "
       "kar sakte hain."},
      {"shop_closed_msg",
       "🕒 Hamari timing: *{hours}*\nIs waqt hum band hain. *{next}* se dobara hazir honge. "
       "Shukriya!"},
      {"order_hours_on", false},
      {"order_hours_from", "17:00"},
      {"order_hours_to", "02:00"},
      {"order_hours_days", "0123456"},
      {"order_hours_tz", ""},
      {"wa_hours_on", false},
      {"wa_hours_from", "09:00"},
      {"wa_hours_to", "22:00"},
      {"wa_hours_days", "0123456"},
      {"wa_hours_tz", ""},
      {"web_hours_on", false},
      {"web_hours_from", "09:00"},
      {"web_hours_to", "22:00"},
      {"web_hours_days", "0123456"},
      {"web_hours_tz", ""},
      {"my_orders_label", "🧾 Mere orders"},
      {"no_orders_msg", "🧾 Abhi aap ka koi order nahi."},
      {"subs_zero_credits", false},
      {"subs_start_days", 0},
      {"subs_menu_style", "📅 *Subscription:* {date} ({days} din baqi)"},
      {"subs_expired_style", "⛔ *Subscription khatam* ({date})"},
      {"subs_expired_msg",
       "⛔ Aap ki subscription khatam ho gayi hai ({date}). Dobara subscribe karne ke liye admin se "
       "rabta karein."},
      {"credit_word", "Credit"},
      {"credit_start", 0},
      {"credit_menu_style", "💳 *{label}: {credits}*"},
      {"credit_low_msg",
       "⚠️ Is option ke liye *{cost} {label}* chahiye, aap ke paas *{credits} {label}* hain. "
       "Recharge ke liye rabta karein."},
      {"credit_used_msg", "_{cost} {label} istemal hue. Baqi: {credits} {label}_"},
      {"http_no_match_msg",
       "❌ Is ke liye koi nateeja nahi mila. Meharbani kar ke dobara check kar ke bhejein."},
      {"sticky_hint_msg",
       "_Aap isi option mein hain: agla number / value seedha bhejte rahein. Wapas jane ke liye "
       "*menu* likhein._"},
      {"mysql_error_msg",
       "⚠️ Abhi record check nahi ho saka. Thori dair baad dobara koshish karein."},
      {"mysql_not_found_msg",
       "❌ *{value}* ka koi record nahi mila. Meharbani kar ke dobara check kar ke bhejein."},
      {"web_enabled", false},
      {"web_port", 8765},
      {"web_chat_keep_days", 30},
      {"web_admin_enabled", false},
      {"web_allow_new", true},
      {"web_business_name", ""},
      {"web_theme", "auto"},
      {"web_otp_msg",
       "🔐 Aapka website login code: *{otp}*\n\nYeh code kisi ko na batayein. 10 minute mein expire "
       "ho jayega."},
      {"web_autostart_tunnel", false},
      {"web_domain", ""},
      {"web_sub_host", ""},
      {"web_sub_token", ""},
  };
  return table;
}

bool is_global_key(std::string_view key) {
  return std::find(GLOBAL_KEYS.begin(), GLOBAL_KEYS.end(), key) != GLOBAL_KEYS.end();
}

bool is_dialog_key(std::string_view key) {
  return std::find(DIALOG_KEYS.begin(), DIALOG_KEYS.end(), key) != DIALOG_KEYS.end();
}

std::string_view dialog_tags(std::string_view key) {
  for (const auto& [k, tags] : DIALOG_TAGS)
    if (k == key) return tags;
  return {};
}

}  // namespace qv
