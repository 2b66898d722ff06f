// The member index answers as a walk of every record does.
#include "store/store_fixture.hpp"

namespace {

using namespace store_test;

// Member lookups through the store's index answer exactly as a walk of every
// record does, whatever a transaction did to the list before asking.
TEST_F(Store, MemberLookupsAgreeWithAFullWalkAfterAnyChange) {
  Database db(doc());
  std::mt19937 rng(5);
  auto id = [&](int n) { return "9230" + std::to_string(n) + "@s.whatsapp.net"; };
  auto lid = [&](int n) { return std::to_string(n) + "@lid"; };
  db.tx([&](Json& d) {
    for (int i = 0; i < 300; ++i)
      d["registered_users"].push_back({{"jid", id(i)}, {"lid", i % 3 ? "" : lid(i)}});
  });
  auto check = [&](const Json& d, const char* when) {
    for (int n = 0; n < 40; ++n) {
      int k = static_cast<int>(rng() % 330);
      for (const std::string& key : {id(k), lid(k)})
        for (bool exact : {true, false})
          ASSERT_EQ(qv::member_position(d, key, exact), Database::find_member_scan(d, key, exact))
              << when << " " << key << " exact " << exact;
    }
  };
  for (int round = 0; round < 120; ++round) {
    int kind = static_cast<int>(rng() % 7);
    auto change = [&](Json& d) {
      Json& users = d["registered_users"];
      std::size_t pick = rng() % users.size();
      int k = static_cast<int>(rng() % 330);
      switch (kind) {
        case 0:
          users[pick]["jid"] = id(k);  // an id moves to another record
          break;
        case 1:
          users.push_back({{"jid", id(k)}});
          break;
        case 2:
          users.erase(users.begin() + static_cast<std::ptrdiff_t>(pick));
          break;
        case 3:
          users[pick] = Json{{"jid", id(k)}, {"lid", lid(k)}};
          break;
        case 4:
          std::swap(users[pick], users[rng() % users.size()]);
          break;
        case 5:
          qv::member_of(d, id(k)) ? (void)((*qv::member_of(d, id(k)))["lid"] = lid(k + 1))
                                  : (void)0;
          break;
        default:
          users.insert(users.begin(), Json{{"jid", id(k)}});
          break;
      }
    };
    db.tx([&](Json& d) {
      change(d);
      check(d, "inside the transaction");
    });
    db.read([&](const Json& d) { check(d, "after it"); });
  }
}

// Records changed through member_of alone leave the list itself unreached: the
// save looks at their places only. Whatever was done through the pointers (a
// field set, the id moved, the whole record replaced, inside a nested
// transaction, a block that threw), the saved text, the journal and the lookups
// must stay those of the live document.
TEST_F(Store, RecordsChangedThroughMemberOfAloneAreSavedAndFound) {
  Database::set_journal_bounds(std::size_t{1} << 30, 1u << 20);
  Database db(doc());
  std::mt19937 rng(58);
  auto id = [&](int n) { return "9230" + std::to_string(n) + "@s.whatsapp.net"; };
  db.tx([&](Json& d) {
    for (int i = 0; i < 600; ++i) d["registered_users"].push_back({{"jid", id(i)}, {"credits", 0}});
  });
  int next_id = 600;
  auto check = [&](const Json& d, int round, const char* when) {
    for (int n = 0; n < 12; ++n) {
      const std::string key = id(static_cast<int>(rng() % static_cast<unsigned>(next_id + 5)));
      ASSERT_EQ(qv::member_position(d, key, true), Database::find_member_scan(d, key, true))
          << when << " round " << round << " " << key;
    }
  };
  auto any_member = [&](Json& d) -> Json* {
    for (int tries = 0; tries < 50; ++tries)
      if (Json* m = qv::member_of(d, id(static_cast<int>(rng() % static_cast<unsigned>(next_id)))))
        return m;
    return nullptr;
  };
  for (int round = 0; round < 240; ++round) {
    const int kind = static_cast<int>(rng() % 7);
    Json old_record;
    try {
      db.tx([&](Json& d) {
        Json* m = any_member(d);
        if (!m) return;
        switch (kind) {
          case 0:
            (*m)["credits"] = round;
            break;
          case 1: {
            const std::string moved = id(next_id++);
            (*m)["jid"] = moved;  // the id moves: found under the new one at once
            ASSERT_EQ(qv::member_position(d, moved, true),
                      Database::find_member_scan(d, moved, true));
            break;
          }
          case 2: {
            // A new map in the place, the old one never reached for writing.
            std::string jid;
            {
              qv::JsonQuietReads quiet;
              jid = (*m)["jid"].get<std::string>();
            }
            Json fresh = Json{{"jid", jid}, {"credits", round}, {"whole", true}};
            std::swap(*m, fresh);
            old_record = std::move(fresh);  // freed after the save: never looked into here
            break;
          }
          case 3: {
            // A nested transaction saves meanwhile; the outer one writes after it.
            db.tx([&](Json& inner) {
              if (Json* other = any_member(inner)) (*other)["credits"] = -round;
            });
            (*m)["after_inner"] = round;
            break;
          }
          case 4:
            (*m)["credits"] = 1000 + round;
            throw std::runtime_error("taken back");
          case 5:
            if (Json* other = any_member(d))
              (*other)["note"] = "two at once " + std::to_string(round);
            m->erase("credits");
            break;
          default:
            // More records than are handed out one by one: the list counts as reached.
            for (int n = 0; n < 80; ++n)
              if (Json* r = any_member(d)) (*r)["credits"] = round * 100 + n;
            (*m)["note"] = "many";
            break;
        }
        check(d, round, "inside the transaction");
      });
    } catch (const std::runtime_error&) {
    }
    db.read([&](const Json& d) { check(d, round, "after it"); });
    if (round % 20 == 0) {
      ASSERT_EQ(saved(), db.snapshot()) << "round " << round;
    }
  }
  ASSERT_EQ(saved(), db.snapshot());
  expect_text_matches(db);
  Database::set_journal_bounds(8u << 20, 5000);
}

}  // namespace
