// Change tracking: whatever path a change takes, the saved text is the document.
#include "store/store_fixture.hpp"

namespace {

using namespace store_test;

// The saved text reuses what no transaction reached; whatever path a change
// takes, the file must still be exactly the document.
TEST_F(Store, SavedTextFollowsEveryKindOfChange) {
  // Small bounds: the journal is folded in the background now and then as well.
  Database::set_journal_bounds(4096, 20);
  Database db(doc());
  std::mt19937 rng(11);
  auto key = [&] { return "k" + std::to_string(rng() % 6); };
  for (int round = 0; round < 300; ++round) {
    int kind = static_cast<int>(rng() % 17);
    auto block = [&](Json& d) {
      Json& users = d["registered_users"];
      const std::size_t pick = users.empty() ? 0 : rng() % users.size();
      switch (kind) {
        case 0:
          d[key()] = round;
          break;
        case 1:
          d.erase(key());
          break;
        case 2:
          d["settings"]["bot_name"] = std::to_string(round);
          break;
        case 3: {
          auto it = d.find("registered_users");
          it->push_back({{"jid", std::to_string(round)}});
          break;
        }
        case 4:
          for (auto& [k, v] : d.items())
            if (k == "stats") v["d" + std::to_string(round % 70)] = Json::object();
          break;
        case 5:
          d.at("app")["customer_seq"] = round;
          break;
        case 6: {
          Json& users = d["registered_users"];
          db.tx([&](Json& inner) { inner["delay_seconds"] = round % 9; });
          users.push_back({{"jid", "n" + std::to_string(round)}});
          break;
        }
        case 7:
          d.update(Json{{key(), Json::array({round})}});
          break;
        case 8:
          d.front() = Json::array({round});
          break;  // faqs
        case 9: {
          Json copy = d;
          copy["spam_delay"] = round;
          d = std::move(copy);
          break;
        }
        case 10:
          std::swap(d["orders"], d["complaints"]);
          break;
        case 12:  // one field of one member, as a message does
          if (!users.empty()) users[pick]["credits"] = round;
          break;
        case 13:  // a member leaves from the middle
          if (!users.empty()) users.erase(users.begin() + static_cast<std::ptrdiff_t>(pick));
          break;
        case 14: {  // map entries removed and added again (they move to the end)
          Json& alias = d["jid_alias"];
          alias["a" + std::to_string(round % 7)] = round;
          if (alias.size() > 3) alias.erase(alias.begin());
          break;
        }
        case 15:  // a block that fails after changing things
          users.push_back({{"jid", "gone"}});
          if (!users.empty()) users[pick]["credits"] = -1;
          d["stats"]["x"] = 1;
          throw std::runtime_error("boom");
        default:
          d["/web_chats/x"_json_pointer].push_back(round);
          break;
      }
    };
    try {
      db.tx(block);
    } catch (const std::runtime_error&) {
    }
    ASSERT_EQ(saved(), db.snapshot()) << "round " << round << " kind " << kind;
    if (round % 50 == 49) expect_text_matches(db);
  }
  Database::set_journal_bounds(8u << 20, 5000);
}

}  // namespace
