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

}  // namespace
