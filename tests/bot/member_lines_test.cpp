// The admin chat's member lines, brought up to the store's saved text after each
// change: whatever layout the change left the saved list in, they are the lines a
// walk of the document makes, and a record the change did not reach keeps its
// line as it was (the same object), so a look costs what changed.
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "bot/admin/wa_admin_members.hpp"
#include "support/bot_account_test.hpp"

namespace {

using qv::Json;

Json member(int i) {
  return {{"jid", "92300" + std::to_string(1000000 + i) + "@s.whatsapp.net"},
          {"mobile_number", "+92300" + std::to_string(1000000 + i)},
          {"name", "Member " + std::to_string(i)},
          {"credits", i % 9}};
}

class MemberLines : public qvtest::BotAccountTest {};

TEST_F(MemberLines, LinesAfterEveryLayoutAreThoseAWalkMakesAndUnreachedOnesAreKept) {
  edit([](Json& d) {
    d["registered_users"] = Json::array();
    for (int i = 0; i < 900; ++i) d["registered_users"].push_back(member(i));
  });
  qv::MemberLineCache cache;
  qv::MemberLinesPtr last = cache.bring_up(qv::SavedState(acc->db()));
  struct Case {
    const char* what;
    std::function<void(Json& users, int round)> change;
    std::size_t made_at_most;  // lines the look may make anew (the others kept)
  };
  auto head = [](int n, int cut) {
    return [n, cut](Json& u, int round) {
      for (int i = 0; i < n; ++i) u.insert(u.begin(), member(10000 * round + i));
      for (int i = 0; i < cut; ++i) u.erase(u.end() - 1);
    };
  };
  const std::vector<Case> cases = {
      {"one at the head", head(1, 0), 1},
      {"three at the head, three cut", head(3, 3), 3},
      {"31 at the head", head(31, 0), 31},
      {"33 at the head, 40 cut", head(33, 40), 33},
      {"64 at the head", head(64, 0), 64},
      {"100 at the head", head(100, 0), 100},
      {"one renamed in the head block", [](Json& u, int) { u[2]["name"] = "Renamed"; }, 1},
      {"one in a block of odd size", [](Json& u, int) { u[70]["credits"] = 77; }, 1},
      {"one removed in the middle", [](Json& u, int) { u.erase(u.begin() + 400); }, 0},
      {"two swapped", [](Json& u, int) { std::swap(u[5], u[800]); }, 0},
      {"the last to the head",
       [](Json& u, int) {
         Json m = u.back();
         u.erase(u.end() - 1);
         u.insert(u.begin(), m);
       },
       1},
      {"appended", [](Json& u, int round) { u.push_back(member(10000 * round)); }, 1},
      {"records that are no maps", [](Json& u, int) { u.insert(u.begin(), "stray"); }, 1},
      {"every record replaced",
       [](Json& u, int round) {
         const std::size_t n = u.size();
         u = Json::array();
         for (std::size_t i = 0; i < n; ++i)
           u.push_back(member(10000 * round + static_cast<int>(i)));
       },
       SIZE_MAX},
      {"two at the head of the new list", head(2, 2), 2},
  };
  int round = 1;
  for (const Case& c : cases) {
    edit([&](Json& d) { c.change(d["registered_users"], round); });
    ++round;
    const qv::MemberLinesPtr now = cache.bring_up(qv::SavedState(acc->db()));
    const qv::MemberLinesPtr walked = qv::member_lines_of(doc());
    ASSERT_EQ(now->size(), walked->size()) << c.what;
    for (std::size_t i = 0; i < now->size(); ++i)
      ASSERT_EQ(*(*now)[i], *(*walked)[i]) << c.what << ": member " << i;
    std::unordered_set<const qv::MemberLine*> had;
    for (const auto& l : *last) had.insert(l.get());
    std::size_t made = 0;
    for (const auto& l : *now) made += had.count(l.get()) ? 0 : 1;
    EXPECT_LE(made, c.made_at_most) << c.what;
    // Nothing changed: the same lines.
    EXPECT_EQ(cache.bring_up(qv::SavedState(acc->db())), now) << c.what;
    last = now;
  }
}

}  // namespace
