// The navigation footer added to finished replies.
#include "bot/menu/menu_footer.hpp"

#include "base/context.hpp"
#include "bot/chain/polls.hpp"
#include "bot/menu/menu_nav.hpp"
#include "menu_fixture.hpp"

namespace {

using namespace menutest;
using qv::Json;

// Fixture that hands finished replies straight to with_nav(), without sending a message through
// the brain. The settings come from d, so set() takes effect at once, while the menu level comes
// from the context kept in the brain.
class FooterTest : public BotWorld {
 protected:
  qv::ReplyResult reply(qv::Actions actions, std::optional<std::string> note = std::nullopt) {
    qv::ReplyResult r;
    r.mark_read = true;
    r.actions = std::move(actions);
    r.note = std::move(note);
    return r;
  }
  qv::ReplyResult text_reply(const std::string& text = "Answer") {
    return reply({qv::send_action(kJid, text, 5)});
  }
  qv::ReplyResult nav(qv::ReplyResult r) { return qv::with_nav(brain, d, kJid, std::move(r)); }
  // No rule in d has the id parent01. The footer tests need just the context record, not a real
  // sub-menu behind it.
  void in_submenu() { qv::set_menu_ctx(brain, kJid, "parent01"); }

  // The labels are taken from the code under test by position, back first and main menu second, so
  // new wording does not break these tests.
  const std::string back = qv::nav_values()[0];
  const std::string main = qv::nav_values()[1];
};

TEST_F(FooterTest, MenusPollsNoticesAndEmptyRepliesStayAsTheyAre) {
  // A sub-menu with tap menus on is where an ordinary reply would get both the text and a poll, so
  // a reply that comes back unchanged was really passed over.
  in_submenu();
  set("menu_poll", true);
  Json menu = qv::send_action(kJid, "Menu", 5);
  menu["menu"] = true;
  // Each entry has its own reason to be left alone: nothing to send, a menu, a poll already there,
  // or a note that marks the reply as a notice.
  std::vector<qv::ReplyResult> untouched{
      reply({}),
      reply({menu}),
      reply({qv::send_action(kJid, "a", 5), qv::poll_action(kJid, "P", {"x", "y"}, {"b", "menu"})}),
      reply({qv::send_action(kJid, "a", 5)}, "Temporary closure, told"),
      reply({qv::send_action(kJid, "a", 5)}, "Closed (timing), told"),
      reply({qv::send_action(kJid, "a", 5)}, "WhatsApp admin"),
      reply({}, "Spam ignored"),
  };
  for (const qv::ReplyResult& r : untouched) {
    qv::ReplyResult out = nav(r);
    // Compared as whole JSON, so a change to the note or the read mark would show as well as one
    // to the actions.
    EXPECT_EQ(out.to_json(), r.to_json());
  }
}

TEST_F(FooterTest, NavigationTextInsideASubMenu) {
  // WhatsApp without tap menus: the text is the only navigation.
  EXPECT_EQ(nav(text_reply()).to_json(), text_reply().to_json()) << "top level: unchanged";
  in_submenu();
  qv::ReplyResult out = nav(text_reply());
  ASSERT_EQ(out.actions.size(), 1u);
  EXPECT_EQ(out.actions[0]["text"], "Answer\n\n_0 = back_");
  // A text that already ends with the navigation line, as when a reply passes through here again,
  // keeps just the one.
  EXPECT_EQ(nav(text_reply("Answer\n\n_0 = back_")).actions[0]["text"], "Answer\n\n_0 = back_")
      << "not added twice";

  // A caption takes it only while both stay below 1000 characters.
  const std::string nav_text = "_0 = back_";
  // The navigation text has 10 characters, so the captions are 989 and 990 long. 989 + 10 = 999
  // takes it and 990 + 10 = 1000 does not. The blank line between them is not counted: the caption
  // that goes out has 1001 characters.
  for (std::size_t total : {999u, 1000u}) {
    const std::string caption(total - nav_text.size(), 'c');
    qv::ReplyResult r = reply({qv::image_action(kJid, "/p.png", caption, 5)});
    out = nav(r);
    EXPECT_EQ(out.actions[0]["caption"], total == 999 ? caption + "\n\n" + nav_text : caption)
        << total;
  }

  // An action that is neither a text nor a picture gets nothing.
  Json otp{{"type", "otp"}, {"jid", kJid}, {"text", "code"}};
  EXPECT_EQ(nav(reply({otp})).actions[0], otp);
}

TEST_F(FooterTest, OwnButtonsKeepTheTextButGetNoChoices) {
  in_submenu();
  set("menu_poll", true);
  Json ask = qv::send_action(kJid, "Order?", 5);
  ask["buttons"] = Json::array({Json{{"label", "Yes"}, {"send", "#y"}}});
  qv::ReplyResult out = nav(reply({ask}));
  // Tap menus are on, so the message's own buttons are what keeps the poll away. Two sets of
  // choices would compete for one answer.
  ASSERT_EQ(out.actions.size(), 1u) << "no poll";
  EXPECT_EQ(out.actions[0]["text"], "Order?\n\n_0 = back_");
  EXPECT_EQ(out.actions[0]["buttons"].size(), 1u);
}

TEST_F(FooterTest, ChoicesByChannelLevelAndOrdering) {
  struct Case {
    bool web, sub, orders;
    std::vector<std::string> labels, sends;
  };
  // On the website the sent values start with #, except "menu". Back leads inside a sub-menu. On
  // WhatsApp's main level it follows the main menu only when ordering is off, so that the poll has
  // two choices and not one.
  const std::vector<Case> cases{
      {true, false, false, {main}, {"menu"}},
      {true, true, true, {back, main, "My orders"}, {"#b", "menu", "#o"}},
      {false, false, false, {main, back}, {"menu", "b"}},
      {false, false, true, {main, "My orders"}, {"menu", "o"}},
      {false, true, true, {back, main, "My orders"}, {"b", "menu", "o"}},
  };
  set("menu_poll", true);
  for (const Case& c : cases) {
    set("orders_enabled", c.orders);
    // The brain is shared by all cases, so the level is written each time. An empty level removes
    // the record a case before may have left.
    qv::set_menu_ctx(brain, kJid, c.sub ? "parent01" : "");
    // Holds for this round of the loop and ends with it, so one case's channel does not reach the
    // next.
    qv::scoped_channel channel(c.web ? "web" : "whatsapp");
    qv::ReplyResult out =
        nav(reply({qv::send_action(kJid, "one", 5), qv::send_action(kJid, "two", 5)}));
    std::vector<std::string> labels, sends;
    if (c.web) {
      ASSERT_EQ(out.actions.size(), 2u);
      EXPECT_FALSE(out.actions[0].contains("buttons")) << "buttons go on the last message";
      for (const Json& b : out.actions[1]["buttons"]) {
        labels.push_back(b["label"]);
        sends.push_back(b["send"]);
      }
    } else {
      // Both messages and then the poll, as a separate third action.
      ASSERT_EQ(out.actions.size(), 3u);
      const Json& poll = out.actions[2];
      EXPECT_EQ(poll["type"], "poll") << "the poll follows every action";
      EXPECT_EQ(poll["name"], "Choose");
      EXPECT_EQ(poll["typing"], 0);
      EXPECT_EQ(poll["fallback"], "");
      labels = poll["values"].get<std::vector<std::string>>();
      sends = poll["numbers"].get<std::vector<std::string>>();
    }
    // The three flags print as digits, so 101 names the website case outside a sub-menu with
    // ordering on.
    EXPECT_EQ(labels, c.labels) << c.web << c.sub << c.orders;
    EXPECT_EQ(sends, c.sends) << c.web << c.sub << c.orders;
  }
  // WhatsApp without tap menus gets no choices.
  set("menu_poll", false);
  EXPECT_EQ(nav(text_reply()).actions.size(), 1u);
}

TEST_F(FooterTest, UnverifiedSendersGetNoChoices) {
  set("otp_enabled", true);
  // On the website choices are buttons on the message itself, so the first action shows whether
  // they were given.
  qv::scoped_channel channel("web");
  EXPECT_FALSE(nav(text_reply()).actions[0].contains("buttons"));
  // A record with the sender's jid is enough to count as a member, and the same reply then gets
  // its buttons.
  d["registered_users"].push_back(Json{{"jid", kJid}});
  EXPECT_TRUE(nav(text_reply()).actions[0].contains("buttons"));
}

TEST_F(FooterTest, LongLabelsAndTitlesAreCut) {
  set("menu_poll", true);
  set("orders_enabled", true);
  set("my_orders_label", std::string(150, 'o'));
  set("poll_title_msg", std::string(300, 't'));
  qv::ReplyResult out = nav(text_reply());
  // On the main level with ordering on the poll holds the main menu and then the orders label, so
  // index 1 is the long one. It is cut from 150 to 100 characters, and the title from 300 to 250.
  EXPECT_EQ(out.actions[1]["values"][1], std::string(100, 'o'));
  EXPECT_EQ(out.actions[1]["name"], std::string(250, 't'));
}

}  // namespace
